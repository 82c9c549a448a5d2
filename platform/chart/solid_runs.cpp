#include "platform/chart/solid_runs.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestova::chart {

namespace {

// How far a cut stroke reaches into its solid run: its end, cap and partial
// coverage of the last row stay under the fill.
constexpr double kOverlap = 2.0;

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

}  // namespace

SolidRunsOfCurve SolidRuns(const QVector<QPointF>& polyline, int slicesPerPixel) {
    SolidRunsOfCurve result;
    if (polyline.size() < 2) {
        if (!polyline.isEmpty()) result.Strokes.moveTo(polyline.front());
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

    // A column's solid rows: those every slice of it runs through in full.
    const long long firstColumn = static_cast<long long>(std::floor(polyline.front().x()));
    const long long lastColumn = static_cast<long long>(std::floor(polyline.back().x()));
    QVector<Rows> columns(static_cast<qsizetype>(lastColumn - firstColumn + 1));
    for (long long column = firstColumn; column <= lastColumn; ++column) {
        Span common{-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
        bool complete = true;
        for (int part = 0; part < slicesPerPixel && complete; ++part) {
            const long long slice = column * slicesPerPixel + part - firstSlice;
            if (slice < 0 || slice >= slices.size() || slices[slice].Top > slices[slice].Bottom) {
                complete = false;
                break;
            }
            common.Top = std::max(common.Top, slices[slice].Top);
            common.Bottom = std::min(common.Bottom, slices[slice].Bottom);
        }
        if (!complete) continue;
        Rows rows{static_cast<int>(std::ceil(common.Top)) + 1,
                  static_cast<int>(std::floor(common.Bottom)) - 2};
        if (rows.IsEmpty()) continue;
        columns[column - firstColumn] = rows;
        result.Runs.append(QRect(static_cast<int>(column), rows.First, 1, rows.Last - rows.First + 1));
    }

    // The strokes, less what lies deep enough inside a run.
    QPainterPath& strokes = result.Strokes;
    strokes.reserve(static_cast<int>(polyline.size()) + 16);
    strokes.moveTo(polyline.front());
    const auto lineTo = [&](QPointF from, QPointF to) {
        if (strokes.currentPosition() != from) strokes.moveTo(from);
        if (from != to) strokes.lineTo(to);
    };
    for (qsizetype i = 0; i + 1 < polyline.size(); ++i) {
        const QPointF from = polyline[i], to = polyline[i + 1];
        const long long column = static_cast<long long>(std::floor(from.x()));
        // A stroke near a column's edge colours the next column too: it may
        // only go where the columns on both sides are solid as well.
        Rows rows = columns[column - firstColumn];
        for (long long side : {column - 1, column + 1}) {
            const Rows next = side < firstColumn || side > lastColumn ? Rows{} : columns[side - firstColumn];
            rows = {std::max(rows.First, next.First), std::min(rows.Last, next.Last)};
        }
        const double top = rows.First + kOverlap, bottom = rows.Last + 1 - kOverlap;
        const double upper = std::min(from.y(), to.y()), lower = std::max(from.y(), to.y());
        if (rows.IsEmpty() || std::floor(to.x()) != column || top >= bottom || lower <= top ||
            upper >= bottom) {
            lineTo(from, to);
            continue;
        }
        // The parts of the piece above and below the run's inside, in order.
        const auto at = [&](double y) {
            const double t = (y - from.y()) / (to.y() - from.y());
            return QPointF(from.x() + t * (to.x() - from.x()), y);
        };
        const bool down = to.y() > from.y();
        const double enter = down ? top : bottom, leave = down ? bottom : top;
        if (down ? from.y() < top : from.y() > bottom) lineTo(from, at(enter));
        if (down ? to.y() > bottom : to.y() < top) lineTo(at(leave), to);
    }
    return result;
}

}  // namespace kestova::chart
