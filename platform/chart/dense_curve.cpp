#include "platform/chart/dense_curve.h"

#include "platform/chart/cardinal_spline.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kestova::chart {

namespace {

// A slice's course: the ends of the straight pieces through it as one
// polyline, its entry first, and where in it the highest and the lowest
// point lie (the first of each) and the end of the steepest piece (the
// first of the steepest).
struct SliceCourse {
    const QPointF* Points;
    qsizetype Last;
    qsizetype Highest, Lowest, Steepest;
};

// Appends the slice's entry, its exit, the highest and the lowest point each
// with its neighbours, and the ends of the steepest piece, in their order,
// each once, and none equal to the point before it. These keep the long
// steep pieces where they are: joined straight to the entry, a drop would
// slant across the slice and move its antialiased edge.
[[gnu::noinline]] void AppendSlice(const SliceCourse& slice, QVector<QPointF>& polyline) {
    // The runs [from, to] sorted by their starts; the points kept are their
    // union with the entry and the exit, in order.
    qsizetype from[3] = {slice.Highest - 1, slice.Lowest - 1, slice.Steepest - 1};
    qsizetype to[3] = {slice.Highest + 1, slice.Lowest + 1, slice.Steepest};
    const auto order = [&](int a, int b) {
        if (from[a] > from[b]) std::swap(from[a], from[b]), std::swap(to[a], to[b]);
    };
    order(0, 1);
    order(1, 2);
    order(0, 1);
    const auto keep = [&](qsizetype index) {
        const QPointF point = slice.Points[index];
        if (polyline.isEmpty() || polyline.back() != point) polyline.append(point);
    };
    keep(0);
    qsizetype appended = 0;  // the last index kept
    for (int run = 0; run < 3; ++run) {
        const qsizetype first = std::max(from[run], appended + 1), end = std::min(to[run], slice.Last);
        for (qsizetype index = first; index <= end; ++index) keep(index);
        if (first <= end) appended = end;
    }
    if (appended < slice.Last) keep(slice.Last);
}

constexpr int kFlatteningDepth = 10;

// The ends of the straight pieces the stroke draws the segment with, after
// its start, in order, written from `out` on; returns the end of them. At
// most 2^depth. A steep segment a hundredth of a pixel wide counts as
// straight, so its overshoot along the chord never shows, and must not show
// here either.
QPointF* Flatten(const BezierSegment& segment, int depth, QPointF* out) {
    if (depth == 0 || IsStraightEnough(segment)) {
        *out = segment.End;
        return out + 1;
    }
    const auto [first, second] = Halves(segment);
    return Flatten(second, depth - 1, Flatten(first, depth - 1, out));
}

// Where the points come from, a run at a time: the points before, in and
// after segments [from, to), that is points from - 1 to to + 1, the first
// and the last point standing in for those beyond the ends. An array gives
// its own points where it has them all; device points are worked out into
// the buffer, from a copy of the run's scales that stays in registers.
struct PointArray {
    const QPointF* Data;
    qsizetype Count;
    qsizetype size() const { return Count; }
    QPointF First() const { return Data[0]; }
    const QPointF* Window(qsizetype from, qsizetype to, QPointF* buffer) const {
        if (from >= 1 && to + 1 < Count) return Data + from - 1;
        for (qsizetype i = from - 1; i <= to + 1; ++i) *buffer++ = Data[std::clamp(i, qsizetype{0}, Count - 1)];
        return buffer - (to - from + 3);
    }
};

struct DeviceRun {
    DevicePoints Points;
    qsizetype size() const { return Points.size(); }
    QPointF First() const { return Points[0]; }
    const QPointF* Window(qsizetype from, qsizetype to, QPointF* buffer) const {
        const qsizetype last = Points.size() - 1;
        QPointF* out = buffer;
        if (from == 0) *out++ = Points[0];
        for (qsizetype i = std::max(from - 1, qsizetype{0}), end = std::min(to + 1, last); i <= end; ++i)
            *out++ = Points[i];
        if (to + 1 > last) *out++ = Points[last];
        return buffer;
    }
};

// Whether the segment SplineSegmentBetween makes from window[1] to
// window[2], between window[0] and window[3], is one straight piece to
// IsStraightEnough. With SSE2 a point is one register, x low and y high, and
// both control points are tested at once: each sum is the same, coordinate
// by coordinate, as the scalar one.
[[gnu::always_inline]] inline bool IsStraightBetween(const QPointF* window) {
#ifdef __SSE2__
    const auto load = [](const QPointF& point) { return _mm_loadu_pd(reinterpret_cast<const double*>(&point)); };
    const __m128d before = load(window[0]), start = load(window[1]), end = load(window[2]), after = load(window[3]);
    const __m128d factor = _mm_set1_pd(kSeriesTension / 3.0);
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    const __m128d first = _mm_add_pd(start, _mm_mul_pd(_mm_sub_pd(end, before), factor));
    const __m128d second = _mm_sub_pd(end, _mm_mul_pd(_mm_sub_pd(after, start), factor));
    // (dx, dy) times (end.y - control.y, end.x - control.x), low minus high.
    const __m128d chord = _mm_sub_pd(start, end);
    const __m128d sides = _mm_and_pd(chord, magnitude);
    const __m128d length = _mm_mul_sd(_mm_set_sd(0.25), _mm_add_sd(sides, _mm_unpackhi_pd(sides, sides)));
    const __m128d toFirst = _mm_sub_pd(end, first), toSecond = _mm_sub_pd(end, second);
    const __m128d byFirst = _mm_mul_pd(chord, _mm_shuffle_pd(toFirst, toFirst, 1));
    const __m128d bySecond = _mm_mul_pd(chord, _mm_shuffle_pd(toSecond, toSecond, 1));
    const __m128d across =
        _mm_and_pd(_mm_sub_pd(_mm_unpacklo_pd(byFirst, bySecond), _mm_unpackhi_pd(byFirst, bySecond)), magnitude);
    return _mm_movemask_pd(_mm_cmplt_pd(across, _mm_unpacklo_pd(length, length))) == 3;
#else
    return IsStraightEnough(SplineSegmentBetween(window[0], window[1], window[2], window[3]));
#endif
}

template <typename Source>
QVector<QPointF> PolylineOf(const Source source, int slicesPerPixel) {
    const qsizetype n = source.size();
    QVector<QPointF> polyline;
    polyline.reserve(n / 4 + 16);
    // The slice's points, in a buffer reused from slice to slice: a day has
    // thousands of them. What AppendSlice keeps is tracked as they come, in
    // plain locals that stay in registers.
    std::vector<QPointF> storage(64);
    QPointF* slice = storage.data();
    qsizetype capacity = static_cast<qsizetype>(storage.size()), count = 0;
    qsizetype highest = 0, lowest = 0, steepest = 1;
    double highestY = 0, lowestY = 0, previousY = 0, steepestRise = 0;
    const auto begin = [&](QPointF entry) {
        slice[0] = entry, count = 1;
        highest = lowest = 0, steepest = 1;
        highestY = lowestY = previousY = entry.y(), steepestRise = 0;
    };
    // The end of a straight piece: the first highest and lowest point count,
    // and the first of the steepest pieces.
    const auto add = [&](QPointF point) {
        const double y = point.y();
        if (y < highestY) highestY = y, highest = count;
        if (y > lowestY) lowestY = y, lowest = count;
        if (const double rise = std::abs(y - previousY); rise > steepestRise) steepestRise = rise, steepest = count;
        previousY = y;
        if (count == capacity) [[unlikely]] {
            storage.resize(2 * storage.size());
            slice = storage.data(), capacity = static_cast<qsizetype>(storage.size());
        }
        slice[count++] = point;
    };
    // A curved segment's pieces.
    std::vector<QPointF> pieces(size_t{1} << kFlatteningDepth);

    const double perPixel = slicesPerPixel;
    const QPointF first = source.First();
    begin(first);
    // A segment belongs to the slice it starts in: at a few hundredths of a
    // pixel wide it hardly reaches into the next. The slice is the same while
    // x * slicesPerPixel stays in [currentSlice, currentSlice + 1), which is
    // compared first: flooring 86,400 starts costs more than the rest of the
    // loop.
    double currentSlice = std::floor(first.x() * perPixel), nextSlice = currentSlice + 1;
    constexpr qsizetype kRun = 256;
    QPointF buffer[kRun + 3];
    for (qsizetype from = 0; from < n - 1; from += kRun) {
        const qsizetype to = std::min(from + kRun, n - 1);
        const QPointF* window = source.Window(from, to, buffer);
        for (const QPointF* const windowEnd = window + (to - from); window != windowEnd; ++window) {
            const double at = window[1].x() * perPixel;
            if (!(at >= currentSlice && at < nextSlice)) [[unlikely]] {
                AppendSlice({slice, count - 1, highest, lowest, steepest}, polyline);
                begin(window[1]);
                currentSlice = std::floor(at), nextSlice = currentSlice + 1;
            }
            // Nearly every segment of a dense day is one straight piece.
            if (IsStraightBetween(window)) [[likely]] {
                add(window[2]);
            } else {
                const QPointF* const end =
                    Flatten(SplineSegmentBetween(window[0], window[1], window[2], window[3]), kFlatteningDepth,
                            pieces.data());
                for (const QPointF* piece = pieces.data(); piece != end; ++piece) add(*piece);
            }
        }
    }
    AppendSlice({slice, count - 1, highest, lowest, steepest}, polyline);
    return polyline;
}

}  // namespace

QVector<QPointF> DenseCurvePolyline(const QVector<QPointF>& points, int slicesPerPixel) {
    if (points.size() < 2) return points;
    return PolylineOf(PointArray{points.constData(), points.size()}, slicesPerPixel);
}

QVector<QPointF> DenseCurvePolyline(const DevicePoints& points, int slicesPerPixel) {
    if (points.size() < 2) {
        QVector<QPointF> polyline;
        if (points.size() == 1) polyline.append(points[0]);
        return polyline;
    }
    return PolylineOf(DeviceRun{points}, slicesPerPixel);
}

}  // namespace kestova::chart
