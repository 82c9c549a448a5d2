#include "platform/chart/solid_runs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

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

// Builds the polyline less its pieces inside the skipped part of their
// column, piece by piece.
class CutPath {
public:
    CutPath(QPointF start, qsizetype pieces) : position_(start) {
        path_.reserve(static_cast<int>(pieces) + 16);
        path_.moveTo(start);
    }

    // A piece lying within one column, less what lies between top and bottom.
    void AddPiece(QPointF from, QPointF to, Skipped cut) {
        const double upper = std::min(from.y(), to.y()), lower = std::max(from.y(), to.y());
        if (cut.IsEmpty() || lower <= cut.Top || upper >= cut.Bottom) {
            LineTo(from, to);
            return;
        }
        // The parts of the piece above and below the skipped part, in order.
        const auto at = [&](double y) {
            const double t = (y - from.y()) / (to.y() - from.y());
            return QPointF(from.x() + t * (to.x() - from.x()), y);
        };
        const bool down = to.y() > from.y();
        const double enter = down ? cut.Top : cut.Bottom, leave = down ? cut.Bottom : cut.Top;
        if (down ? from.y() < cut.Top : from.y() > cut.Bottom) LineTo(from, at(enter));
        if (down ? to.y() > cut.Bottom : to.y() < cut.Top) LineTo(at(leave), to);
    }

    void LineTo(QPointF from, QPointF to) {
        // The position is kept here: asking the path for it costs as much as
        // adding to it.
        if (position_ != from) path_.moveTo(from);
        if (from != to) path_.lineTo(to);
        position_ = to;
    }

    QPainterPath Take() { return std::move(path_); }

private:
    QPainterPath path_;
    QPointF position_;
};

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
    // Both in one pass over the polyline. A piece that crosses into a
    // neighbouring column is kept whole.
    CutPath strokes(polyline.front(), polyline.size()), outlineStrokes(polyline.front(), polyline.size());
    for (qsizetype i = 0; i + 1 < polyline.size(); ++i) {
        const QPointF from = polyline[i], to = polyline[i + 1];
        const long long column = static_cast<long long>(std::floor(from.x()));
        if (std::floor(to.x()) != column) {
            strokes.LineTo(from, to);
            outlineStrokes.LineTo(from, to);
            continue;
        }
        strokes.AddPiece(from, to, line[column - firstColumn]);
        outlineStrokes.AddPiece(from, to, outline[column - firstColumn]);
    }
    result.Strokes = strokes.Take();
    result.Outline = outlineStrokes.Take();
    return result;
}

}  // namespace kestova::chart
