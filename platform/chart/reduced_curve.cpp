// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/chart/reduced_curve.h"

#include "platform/chart/cardinal_spline.h"

#include <QtGlobal>
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace kestova::chart {

namespace {

// Whether a 1 px stroke of the segment is its chord: both control points
// within a quarter of the chord's length (across plus along) from it, the
// flatness Qt's stroker asks of a piece before drawing it straight. A steep
// segment a hundredth of a pixel wide passes: its swing along the chord
// never shows, and must not show here either.
bool DrawnStraight(const BezierSegment& s) {
    const double dx = s.Start.x() - s.End.x(), dy = s.Start.y() - s.End.y();
    const double length = 0.25 * (std::abs(dx) + std::abs(dy));
    const auto across = [&](QPointF control) {
        return std::abs(dx * (s.End.y() - control.y()) - dy * (s.End.x() - control.x()));
    };
    return across(s.First) < length && across(s.Second) < length;
}

// The segment's halves at t = 1/2 (de Casteljau).
std::pair<BezierSegment, BezierSegment> Halves(const BezierSegment& s) {
    const QPointF a = (s.Start + s.First) * 0.5, b = (s.First + s.Second) * 0.5, c = (s.Second + s.End) * 0.5;
    const QPointF d = (a + b) * 0.5, e = (b + c) * 0.5, middle = (d + e) * 0.5;
    return {{s.Start, a, d, middle}, {middle, e, c, s.End}};
}

// The ends of the straight pieces the segment is drawn with, after its
// start, in order: halved until each piece is straight, at most six times.
template <typename Add>
void AddPieces(const BezierSegment& segment, int halvings, const Add& add) {
    if (halvings == 0 || DrawnStraight(segment)) {
        add(segment.End);
        return;
    }
    const auto [first, second] = Halves(segment);
    AddPieces(first, halvings - 1, add);
    AddPieces(second, halvings - 1, add);
}

// One slice's course as it comes: its entry, its lowest and highest point
// on the screen (the largest and the smallest y), which of them came first,
// where it is now, and how many pieces ended in it.
struct Slice {
    double Index = 0;  // floor(x * slices per unit) of its pieces' starts
    QPointF Entry, Lowest, Highest, Last;
    bool LowestFirst = false;  // the lowest point came before the highest one
    int Pieces = 0;

    void Begin(double index, QPointF entry) {
        Index = index;
        Entry = Lowest = Highest = Last = entry;
        LowestFirst = false;
        Pieces = 0;
    }
    void Add(QPointF point) {
        // The last one of the two set is the later.
        if (point.y() > Lowest.y()) {
            Lowest = point;
            LowestFirst = false;
        }
        if (point.y() < Highest.y()) {
            Highest = point;
            LowestFirst = true;
        }
        Last = point;
        ++Pieces;
    }
};

void Keep(QPointF point, std::vector<QPointF>& polyline) {
    if (polyline.empty() || polyline.back() != point) polyline.push_back(point);
}

std::vector<Slice> SlicesOf(const DevicePoints& points, double slicesPerUnit) {
    const qsizetype n = points.size();
    std::vector<Slice> slices;
    slices.reserve(static_cast<size_t>(n / 4 + 16));
    Slice slice;
    QPointF last = points[0];  // where the next piece starts
    slice.Begin(std::floor(last.x() * slicesPerUnit), last);
    // A piece belongs to the slice it starts in: on a dense day a few
    // hundredths of a pixel wide, it hardly reaches into the next.
    const auto addPiece = [&](QPointF end) {
        const double at = last.x() * slicesPerUnit;
        // Compared before flooring: nearly every piece starts in the slice
        // of the one before.
        if (!(at >= slice.Index && at < slice.Index + 1)) {
            slices.push_back(slice);
            slice.Begin(std::floor(at), last);
        }
        slice.Add(end);
        last = end;
    };
    QPointF before = points[0], start = points[0], end = points[1];
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const QPointF after = points[std::min(i + 2, n - 1)];
        const BezierSegment segment = SplineSegmentBetween(before, start, end, after);
        // A segment narrower than a slice whose control points lie between
        // its ends' heights stays between them too, so only its end counts.
        // Nearly every segment of a dense day is one.
        const double low = std::min(start.y(), end.y()), high = std::max(start.y(), end.y());
        if ((end.x() - start.x()) * slicesPerUnit < 1 &&
            std::min(segment.First.y(), segment.Second.y()) >= low &&
            std::max(segment.First.y(), segment.Second.y()) <= high)
            addPiece(end);
        else
            AddPieces(segment, 6, addPiece);
        before = start;
        start = end;
        end = after;
    }
    slices.push_back(slice);
    return slices;
}

void AppendSlice(const Slice& slice, std::vector<QPointF>& polyline) {
    Keep(slice.Entry, polyline);
    Keep(slice.LowestFirst ? slice.Lowest : slice.Highest, polyline);
    Keep(slice.LowestFirst ? slice.Highest : slice.Lowest, polyline);
    Keep(slice.Last, polyline);
}

// The slices of one pixel column, and the whole rows (device y from Top to
// Bottom) that all but kSlicesBesideCover of them run across from one edge
// to the other: their strokes, one over another at places spread over the
// column, leave the line's own colour there. None where a slice is missing
// or holds a single piece.
struct Column {
    const Slice* Begin = nullptr;
    const Slice* End = nullptr;
    double Index = 0;
    int Top = 0, Bottom = 0;
};

Column ColumnOf(const Slice* begin, const Slice* end, double slicesPerUnit) {
    Column column{begin, end, std::floor(begin->Index / slicesPerUnit)};
    const qsizetype count = end - begin;
    std::array<double, 64> tops, bottoms;
    if (count != static_cast<qsizetype>(slicesPerUnit) || count <= kSlicesBesideCover ||
        count > static_cast<qsizetype>(tops.size()))
        return column;
    for (qsizetype i = 0; i < count; ++i) {
        if (begin[i].Pieces < 2) return column;
        tops[static_cast<size_t>(i)] = begin[i].Highest.y();
        bottoms[static_cast<size_t>(i)] = begin[i].Lowest.y();
    }
    std::sort(tops.begin(), tops.begin() + count);
    std::sort(bottoms.begin(), bottoms.begin() + count);
    column.Top = static_cast<int>(std::ceil(tops[static_cast<size_t>(count - 1 - kSlicesBesideCover)]));
    column.Bottom = std::max(column.Top, static_cast<int>(std::floor(bottoms[kSlicesBesideCover])));
    return column;
}

std::vector<Column> ColumnsOf(const std::vector<Slice>& slices, double slicesPerUnit) {
    std::vector<Column> columns;
    const Slice* const last = slices.data() + slices.size();
    for (const Slice *begin = slices.data(), *end = begin; begin != last; begin = end) {
        const double index = std::floor(begin->Index / slicesPerUnit);
        while (end != last && std::floor(end->Index / slicesPerUnit) == index) ++end;
        columns.push_back(ColumnOf(begin, end, slicesPerUnit));
    }
    return columns;
}

// Adds the course from `from` to `to` but for its part between the heights
// top and bottom, which covered rows hide; a gap starts a new polyline.
void AddOutside(ReducedCurve& curve, QPointF from, QPointF to, double top, double bottom, bool& drawing) {
    const auto at = [&](double y) {
        const double t = (y - from.y()) / (to.y() - from.y());
        return QPointF(from.x() + t * (to.x() - from.x()), y);
    };
    const auto lineTo = [&](QPointF start, QPointF end) {
        if (!drawing) {
            curve.Starts.append(static_cast<int>(curve.Points.size()));
            curve.Points.append(start);
        }
        curve.Points.append(end);
        drawing = true;
    };
    if (top >= bottom || std::max(from.y(), to.y()) <= top || std::min(from.y(), to.y()) >= bottom) {
        lineTo(from, to);
        return;
    }
    const bool down = to.y() > from.y();
    if (down ? from.y() < top : from.y() > bottom) lineTo(from, at(down ? top : bottom));
    drawing = false;
    if (down ? to.y() > bottom : to.y() < top) lineTo(at(down ? bottom : top), to);
}

ReducedCurve CurveOf(const DevicePoints& points, double slicesPerUnit) {
    const std::vector<Slice> slices = SlicesOf(points, slicesPerUnit);
    const std::vector<Column> columns = ColumnsOf(slices, slicesPerUnit);
    ReducedCurve curve;
    curve.Points.reserve(static_cast<qsizetype>(slices.size()) * 4);
    std::vector<QPointF> course;
    bool drawing = false;
    QPointF at = slices.front().Entry;
    for (size_t i = 0; i < columns.size(); ++i) {
        const Column& column = columns[i];
        if (column.Bottom > column.Top)
            curve.Covered.append(
                QRect(static_cast<int>(column.Index), column.Top, 1, column.Bottom - column.Top));
        // The strokes of this column reach into the columns on either side:
        // they are hidden only in the rows covered there too. Before the
        // first column, i - 1 wraps past the end: no neighbour, no cut.
        int top = column.Top, bottom = column.Bottom;
        for (size_t j : {i - 1, i + 1}) {
            if (j >= columns.size() || std::abs(columns[j].Index - column.Index) != 1) {
                top = bottom = 0;
                break;
            }
            top = std::max(top, columns[j].Top);
            bottom = std::min(bottom, columns[j].Bottom);
        }
        course.clear();
        for (const Slice* slice = column.Begin; slice != column.End; ++slice) AppendSlice(*slice, course);
        for (QPointF point : course) {
            if (point == at) continue;
            AddOutside(curve, at, point, top, bottom, drawing);
            at = point;
        }
    }
    return curve;
}

}  // namespace

ReducedCurve ReduceCurve(const DevicePoints& points, double slicesPerUnit) {
    if (points.size() < 2) return {};
    return CurveOf(points, slicesPerUnit);
}

}  // namespace kestova::chart
