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
[[gnu::noinline]] void AppendSlice(const SliceCourse& slice, std::vector<QPointF>& polyline) {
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
        if (polyline.empty() || polyline.back() != point) polyline.push_back(point);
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
        for (qsizetype i = from - 1; i <= to + 1; ++i)
            *buffer++ = Data[std::clamp(i, qsizetype{0}, Count - 1)];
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
        qsizetype i = std::max(from - 1, qsizetype{0});
        const qsizetype end = std::min(to + 1, last);
#ifdef __SSE2__
        // Two points at once, each sum as DevicePoints makes it.
        const DevicePoints& p = Points;
        const __m128d firstIndex = _mm_set1_pd(p.FirstIndex), bottomMinimum = _mm_set1_pd(p.BottomMinimum);
        const __m128d xScale = _mm_set1_pd(p.XScale), left = _mm_set1_pd(p.Left);
        const __m128d leftMinimum = _mm_set1_pd(p.LeftMinimum), yScale = _mm_set1_pd(p.YScale);
        const __m128d bottom = _mm_set1_pd(p.Bottom);
        for (; i + 1 <= end; i += 2, out += 2) {
            const __m128d index =
                _mm_add_pd(_mm_set_pd(static_cast<double>(i + 1), static_cast<double>(i)), firstIndex);
            const __m128d x = _mm_add_pd(left, _mm_mul_pd(_mm_sub_pd(index, bottomMinimum), xScale));
            const __m128d y =
                _mm_sub_pd(bottom, _mm_mul_pd(_mm_sub_pd(_mm_loadu_pd(p.Values + i), leftMinimum), yScale));
            _mm_storeu_pd(reinterpret_cast<double*>(out), _mm_unpacklo_pd(x, y));
            _mm_storeu_pd(reinterpret_cast<double*>(out + 1), _mm_unpackhi_pd(x, y));
        }
#endif
        for (; i <= end; ++i) *out++ = Points[i];
        if (to + 1 > last) *out++ = Points[last];
        return buffer;
    }
};

#ifdef __SSE2__
// A point as one register, x low and y high: each sum below is the same,
// coordinate by coordinate, as the scalar one.
[[gnu::always_inline]] inline __m128d PairOf(const QPointF& point) {
    return _mm_loadu_pd(reinterpret_cast<const double*>(&point));
}

// (next - previous) * tension / 3: SplineSegmentBetween's offset of the
// control point at a point from its neighbours. Segment i's second control
// point and segment i + 1's first use the same, p[i + 2] - p[i].
[[gnu::always_inline]] inline __m128d OffsetBetween(const QPointF& previous, const QPointF& next) {
    return _mm_mul_pd(_mm_sub_pd(PairOf(next), PairOf(previous)), _mm_set1_pd(kSeriesTension / 3.0));
}

// Whether IsStraightEnough takes the segment from start to end, with
// control points start + startOffset and end - endOffset, for straight,
// both control points tested at once.
[[gnu::always_inline]] inline bool IsStraight(__m128d start, __m128d end, __m128d startOffset,
                                              __m128d endOffset) {
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    const __m128d first = _mm_add_pd(start, startOffset), second = _mm_sub_pd(end, endOffset);
    // (dx, dy) times (end.y - control.y, end.x - control.x), low minus high.
    const __m128d chord = _mm_sub_pd(start, end);
    const __m128d sides = _mm_and_pd(chord, magnitude);
    const __m128d length = _mm_mul_sd(_mm_set_sd(0.25), _mm_add_sd(sides, _mm_unpackhi_pd(sides, sides)));
    const __m128d toFirst = _mm_sub_pd(end, first), toSecond = _mm_sub_pd(end, second);
    const __m128d byFirst = _mm_mul_pd(chord, _mm_shuffle_pd(toFirst, toFirst, 1));
    const __m128d bySecond = _mm_mul_pd(chord, _mm_shuffle_pd(toSecond, toSecond, 1));
    const __m128d across = _mm_and_pd(
        _mm_sub_pd(_mm_unpacklo_pd(byFirst, bySecond), _mm_unpackhi_pd(byFirst, bySecond)), magnitude);
    return _mm_movemask_pd(_mm_cmplt_pd(across, _mm_unpacklo_pd(length, length))) == 3;
}
#endif

// Whether the segment SplineSegmentBetween makes from window[1] to
// window[2], between window[0] and window[3], is one straight piece to
// IsStraightEnough.
[[gnu::always_inline]] inline bool IsStraightBetween(const QPointF* window) {
#ifdef __SSE2__
    return IsStraight(PairOf(window[1]), PairOf(window[2]), OffsetBetween(window[0], window[2]),
                      OffsetBetween(window[1], window[3]));
#else
    return IsStraightEnough(SplineSegmentBetween(window[0], window[1], window[2], window[3]));
#endif
}

// What is tracked of a slice while its points come: where the highest and
// the lowest point are (the first of each) and the end of the steepest piece
// (the first of the steepest), with their heights and rise, the height of
// the last point and the number of points.
struct SliceTrack {
    qsizetype Highest, Lowest, Steepest, Count;
    double HighestY, LowestY, SteepestRise, PreviousY;

    void Begin(QPointF entry) {
        Highest = Lowest = 0, Steepest = 1, Count = 1;
        HighestY = LowestY = PreviousY = entry.y(), SteepestRise = 0;
    }
    [[gnu::always_inline]] void Add(QPointF point, QPointF* slice) {
        const double y = point.y();
        if (y < HighestY) HighestY = y, Highest = Count;
        if (y > LowestY) LowestY = y, Lowest = Count;
        if (const double rise = std::abs(y - PreviousY); rise > SteepestRise)
            SteepestRise = rise, Steepest = Count;
        PreviousY = y;
        slice[Count++] = point;
    }
};

// Adds the ends of the segments from window on that are straight and start
// in [low, high) after multiplying by perPixel, while the slice has room
// for them; returns the window of the first segment that is not. Nearly
// every segment of a dense day is one: this calls nothing, so what it
// tracks stays in registers (a call may change any of them).
[[gnu::noinline]] const QPointF* AddStraightRun(const QPointF* window, const QPointF* const windowEnd,
                                                SliceTrack& tracked, QPointF* slice, qsizetype capacity,
                                                double low, double high, double perPixel) {
    // A copy of its own, which stays in registers, as a caller's object
    // reached through a reference would not.
    SliceTrack track = tracked;
#ifdef __SSE2__
    __m128d offset = OffsetBetween(window[0], window[2]);
#endif
    for (; window != windowEnd; ++window) {
        const double at = window[1].x() * perPixel;
        if (!(at >= low && at < high) || track.Count == capacity) break;
#ifdef __SSE2__
        const __m128d nextOffset = OffsetBetween(window[1], window[3]);
        if (!IsStraight(PairOf(window[1]), PairOf(window[2]), offset, nextOffset)) break;
        offset = nextOffset;
#else
        if (!IsStraightBetween(window)) break;
#endif
        track.Add(window[2], slice);
    }
    tracked = track;
    return window;
}

template <typename Source>
QVector<QPointF> PolylineOf(const Source source, int slicesPerPixel) {
    const qsizetype n = source.size();
    // Gathered in a plain vector, whose appending checks less than a
    // QVector's, and copied once at the end.
    std::vector<QPointF> polyline;
    polyline.reserve(n / 4 + 16);
    // The slice's points, in a buffer reused from slice to slice: a day has
    // thousands of them. What AppendSlice keeps is tracked as they come, in
    // plain locals that stay in registers.
    std::vector<QPointF> storage(64);
    QPointF* slice = storage.data();
    qsizetype capacity = static_cast<qsizetype>(storage.size());
    SliceTrack track;
    const auto add = [&](QPointF point) {
        if (track.Count == capacity) {
            storage.resize(2 * storage.size());
            slice = storage.data(), capacity = static_cast<qsizetype>(storage.size());
        }
        track.Add(point, slice);
    };
    const auto begin = [&](QPointF entry) {
        slice[0] = entry;
        track.Begin(entry);
    };
    const auto finish = [&] {
        AppendSlice({slice, track.Count - 1, track.Highest, track.Lowest, track.Steepest}, polyline);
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
    // Any segment: a new slice where it starts in one, its pieces however
    // many there are.
    const auto segment = [&](const QPointF* window) {
        const double at = window[1].x() * perPixel;
        if (!(at >= currentSlice && at < nextSlice)) {
            finish();
            begin(window[1]);
            currentSlice = std::floor(at), nextSlice = currentSlice + 1;
        }
        if (IsStraightBetween(window)) {
            add(window[2]);
        } else {
            const QPointF* const end =
                Flatten(SplineSegmentBetween(window[0], window[1], window[2], window[3]), kFlatteningDepth,
                        pieces.data());
            for (const QPointF* piece = pieces.data(); piece != end; ++piece) add(*piece);
        }
    };
    constexpr qsizetype kRun = 256;
    QPointF buffer[kRun + 3];
    for (qsizetype from = 0; from < n - 1; from += kRun) {
        const qsizetype to = std::min(from + kRun, n - 1);
        const QPointF* window = source.Window(from, to, buffer);
        const QPointF* const windowEnd = window + (to - from);
        while (true) {
            window =
                AddStraightRun(window, windowEnd, track, slice, capacity, currentSlice, nextSlice, perPixel);
            if (window == windowEnd) break;
            segment(window++);
        }
    }
    finish();
    return QVector<QPointF>(polyline.begin(), polyline.end());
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
