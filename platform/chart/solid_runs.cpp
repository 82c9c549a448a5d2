#include "platform/chart/solid_runs.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestova::chart {

namespace {

// How far a cut stroke reaches into its solid run: its end, cap and partial
// coverage of the last row stay under the fill.
constexpr double kOverlap = 2.0;

// How far inside the rows that every slice of a column (and of both its
// neighbours) runs through the outline may stop. Under the line's strokes
// across those rows, four per column, the outline no longer shows.
constexpr double kOutlineMargin = 1.0;

struct Span {
    double Top = std::numeric_limits<double>::infinity();
    double Bottom = -std::numeric_limits<double>::infinity();
    void Add(double y) {
        Top = std::min(Top, y);
        Bottom = std::max(Bottom, y);
    }
};

// The rows [first, last] of a column that are solid.
struct Rows {
    int First = 1;
    int Last = 0;
    bool IsEmpty() const { return Last < First; }
};

// What of a column's course the strokes of one colour may leave out: the
// pieces between Top and Bottom.
struct Skipped {
    double Top = 0;
    double Bottom = 0;
    bool IsEmpty() const { return Bottom <= Top; }
};

// The polyline less its pieces inside the skipped part of their column. A
// piece that crosses into a neighbouring column is kept whole.
QPainterPath CutPolyline(const QVector<QPointF>& polyline, long long firstColumn,
                         const QVector<Skipped>& skipped) {
    QPainterPath strokes;
    strokes.reserve(static_cast<int>(polyline.size()) + 16);
    strokes.moveTo(polyline.front());
    const auto lineTo = [&](QPointF from, QPointF to) {
        if (strokes.currentPosition() != from) strokes.moveTo(from);
        if (from != to) strokes.lineTo(to);
    };
    for (qsizetype i = 0; i + 1 < polyline.size(); ++i) {
        const QPointF from = polyline[i], to = polyline[i + 1];
        const long long column = static_cast<long long>(std::floor(from.x()));
        const Skipped cut = skipped[column - firstColumn];
        const double top = cut.Top, bottom = cut.Bottom;
        const double upper = std::min(from.y(), to.y()), lower = std::max(from.y(), to.y());
        if (cut.IsEmpty() || std::floor(to.x()) != column || lower <= top || upper >= bottom) {
            lineTo(from, to);
            continue;
        }
        // The parts of the piece above and below the skipped part, in order.
        const auto at = [&](double y) {
            const double t = (y - from.y()) / (to.y() - from.y());
            return QPointF(from.x() + t * (to.x() - from.x()), y);
        };
        const bool down = to.y() > from.y();
        const double enter = down ? top : bottom, leave = down ? bottom : top;
        if (down ? from.y() < top : from.y() > bottom) lineTo(from, at(enter));
        if (down ? to.y() > bottom : to.y() < top) lineTo(at(leave), to);
    }
    return strokes;
}

}  // namespace

SolidRunsOfCurve SolidRuns(const QVector<QPointF>& polyline, int slicesPerPixel) {
    SolidRunsOfCurve result;
    if (polyline.size() < 2) {
        if (!polyline.isEmpty()) {
            result.Strokes.moveTo(polyline.front());
            result.Outline.moveTo(polyline.front());
        }
        return result;
    }
    // The course through each slice, first to last.
    const auto sliceOf = [&](double x) { return static_cast<long long>(std::floor(x * slicesPerPixel)); };
    const long long firstSlice = sliceOf(polyline.front().x());
    const long long lastSlice = sliceOf(polyline.back().x());
    QVector<Span> slices(static_cast<qsizetype>(lastSlice - firstSlice + 1));
    for (QPointF point : polyline) {
        const long long slice = sliceOf(point.x()) - firstSlice;
        if (slice >= 0 && slice < slices.size()) slices[slice].Add(point.y());
    }

    // A column's common course, the rows every slice of it runs through in
    // full, and of those its solid rows.
    const long long firstColumn = static_cast<long long>(std::floor(polyline.front().x()));
    const long long lastColumn = static_cast<long long>(std::floor(polyline.back().x()));
    const qsizetype columnCount = static_cast<qsizetype>(lastColumn - firstColumn + 1);
    QVector<Rows> columns(columnCount);
    QVector<Skipped> common(columnCount);
    for (long long column = firstColumn; column <= lastColumn; ++column) {
        Span shared{-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
        bool complete = true;
        for (int part = 0; part < slicesPerPixel && complete; ++part) {
            const long long slice = column * slicesPerPixel + part - firstSlice;
            if (slice < 0 || slice >= slices.size() || slices[slice].Top > slices[slice].Bottom) {
                complete = false;
                break;
            }
            shared.Top = std::max(shared.Top, slices[slice].Top);
            shared.Bottom = std::min(shared.Bottom, slices[slice].Bottom);
        }
        if (!complete || shared.Bottom <= shared.Top) continue;
        common[column - firstColumn] = {shared.Top, shared.Bottom};
        Rows rows{static_cast<int>(std::ceil(shared.Top)) + 1,
                  static_cast<int>(std::floor(shared.Bottom)) - 2};
        if (rows.IsEmpty()) continue;
        columns[column - firstColumn] = rows;
        result.Runs.append(QRect(static_cast<int>(column), rows.First, 1, rows.Last - rows.First + 1));
    }

    // A stroke near a column's edge colours the next column too: it may only
    // be left out where the columns on both sides allow it as well.
    QVector<Skipped> line(columnCount), outline(columnCount);
    for (qsizetype c = 0; c < columnCount; ++c) {
        Rows rows = columns[c];
        Skipped shared = common[c];
        for (qsizetype side : {c - 1, c + 1}) {
            const bool inside = side >= 0 && side < columnCount;
            const Rows next = inside ? columns[side] : Rows{};
            const Skipped nextShared = inside ? common[side] : Skipped{};
            rows = {std::max(rows.First, next.First), std::min(rows.Last, next.Last)};
            shared = {std::max(shared.Top, nextShared.Top), std::min(shared.Bottom, nextShared.Bottom)};
        }
        if (!rows.IsEmpty()) line[c] = {rows.First + kOverlap, rows.Last + 1 - kOverlap};
        if (!shared.IsEmpty()) outline[c] = {shared.Top + kOutlineMargin, shared.Bottom - kOutlineMargin};
    }
    result.Strokes = CutPolyline(polyline, firstColumn, line);
    result.Outline = CutPolyline(polyline, firstColumn, outline);
    return result;
}

}  // namespace kestova::chart
