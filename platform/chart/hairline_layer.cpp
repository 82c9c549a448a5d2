#include "platform/chart/hairline_layer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kestova::chart {

namespace {

enum Caps { kNoCaps = 0, kCapBegin = 1, kCapEnd = 2 };

int SwapCaps(int caps) {
    return ((caps & kCapBegin) ? kCapEnd : 0) | ((caps & kCapEnd) ? kCapBegin : 0);
}

// Device coordinates in 1/64 pixel, cut toward zero as the raster engine
// cuts them.
int SixtyFourths(double coordinate) {
    return static_cast<int>(coordinate * 64.0);
}

// What one piece of coverage 0..255 leaves of the light through a pixel:
// the pen's colour is blended in with that coverage as alpha. 65535 stands
// for all of it, so a coverage c keeps (255 - c) * 257 / 65536.
[[gnu::always_inline]] inline void Keep(uint16_t& light, int coverage) {
    if (coverage > 0)
        light = static_cast<uint16_t>((light * static_cast<uint32_t>((255 - coverage) * 257)) >> 16);
}

}  // namespace

// A piece's walk along its major axis a pixel at a time. The minor position
// (16.16) runs half a pixel early, so its fraction is the share of the pair's
// second pixel; the first and last steps are shared by how much of them the
// piece covers along the major axis.
struct PieceWalk {
    PieceWalk(int major1, int minor1, int major2, int minor2, int caps) {
        if (major1 > major2) {
            std::swap(major1, major2);
            std::swap(minor1, minor2);
            caps = SwapCaps(caps);
        }
        Step = (static_cast<int64_t>(minor2 - minor1) * 65536) / (major2 - major1);
        Minor = static_cast<int64_t>(minor1 - 32) * 1024;
        Minor -= (((major1 & 63) - 32) * Step) >> 6;
        if (caps & kCapBegin) {
            major1 -= 32;
            Minor -= Step >> 1;
        }
        if (caps & kCapEnd) major2 += 32;
        First = major1 >> 6;
        Last = major2 >> 6;
        const bool single = First == Last;
        StartShare = single ? major2 - major1 : 64 - (major1 & 63);
        EndShare = single ? 0 : major2 & 63;
    }

    // The pixels at a step: the first one of the pair and both coverages.
    template <typename Plot>
    static void PlotPair(int major, int64_t minor, int share, const Plot& plotPair) {
        const int second = static_cast<uint8_t>(minor >> 8);
        plotPair(major, static_cast<int>(minor >> 16), ((255 - second) * share) >> 6, (second * share) >> 6);
    }

    // Every step, `plotPair(major, minor, coverage, coverage of the pixel after it)`.
    template <typename Plot>
    void Walk(const Plot& plotPair) const {
        PlotPair(First, Minor, StartShare, plotPair);
        int64_t minor = Minor + Step;
        for (int major = First + 1; major < Last; ++major, minor += Step)
            PlotPair(major, minor, 64, plotPair);
        if (EndShare) PlotPair(Last, minor, EndShare, plotPair);
    }

    int First = 0, Last = 0;  // the first and last step
    int64_t Minor = 0, Step = 0;
    int StartShare = 0, EndShare = 0;
};

HairlineLayer::HairlineLayer(QRect clip, QRect device)
    : clip_(clip.intersected(device)),
      left_(device.left() - 1),
      right_(device.right() + 2),
      top_(device.top() - 1),
      bottom_(device.bottom() + 2),
      light_(static_cast<size_t>(std::max(0, clip_.width())) * std::max(0, clip_.height()) + kSpare,
             kAllLight) {}

void HairlineLayer::Stroke(const QVector<QPointF>& polyline) {
    const qsizetype n = polyline.size();
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const int caps = (i == 0 ? kCapBegin : kNoCaps) | (i + 2 == n ? kCapEnd : kNoCaps);
        StrokePiece(polyline[i].x(), polyline[i].y(), polyline[i + 1].x(), polyline[i + 1].y(), caps);
    }
}

// Cuts the piece at the device's bounds, widened by a pixel or two; false
// when nothing of it is left.
bool HairlineLayer::CutToDevice(double& x1, double& y1, double& x2, double& y2) const {
    const auto cutEnd = [](double& a1, double& b1, double a2, double b2, double bound) {
        b1 += (b2 - b1) / (a2 - a1) * (bound - a1);
        a1 = bound;
    };
    // Along one axis: a is compared with [low, high], b follows the piece.
    const auto cutAlong = [&](double& a1, double& b1, double& a2, double& b2, double low, double high) {
        if (a1 < low) {
            if (a2 <= low) return false;
            cutEnd(a1, b1, a2, b2, low);
        } else if (a1 > high) {
            if (a2 >= high) return false;
            cutEnd(a1, b1, a2, b2, high);
        }
        if (a2 < low)
            cutEnd(a2, b2, a1, b1, low);
        else if (a2 > high)
            cutEnd(a2, b2, a1, b1, high);
        return true;
    };
    return cutAlong(x1, y1, x2, y2, left_, right_) && cutAlong(y1, x1, y2, x2, top_, bottom_);
}

// A full day covers about a million pixels: the clip's bounds are compared
// as plain numbers, and which pixels were touched is found afterwards. A
// coverage of 0 keeps the pixel as it is.
[[gnu::always_inline]] inline void HairlineLayer::CoverAcross(int y, int x, int first, int second) {
    if (y < clip_.top() || y > clip_.bottom()) return;
    uint16_t* pixel = light_.data() + IndexOf(x, y);
    const size_t next = static_cast<size_t>(clip_.height());
    if (x >= clip_.left() && x <= clip_.right()) Keep(pixel[0], first);
    if (x + 1 >= clip_.left() && x + 1 <= clip_.right()) Keep(pixel[next], second);
}

[[gnu::always_inline]] inline void HairlineLayer::CoverDown(int x, int y, int first, int second) {
    if (x < clip_.left() || x > clip_.right()) return;
    uint16_t* pixel = light_.data() + IndexOf(x, y);
    if (y >= clip_.top() && y <= clip_.bottom()) Keep(pixel[0], first);
    if (y + 1 >= clip_.top() && y + 1 <= clip_.bottom()) Keep(pixel[1], second);
}

[[gnu::always_inline]] inline void HairlineLayer::StrokePiece(double x1, double y1, double x2, double y2,
                                                              int caps) {
    // A piece within the rough cut's bounds, as nearly all are, has nothing
    // to cut (and is finite).
    const bool within = x1 >= left_ && x1 <= right_ && x2 >= left_ && x2 <= right_ && y1 >= top_ &&
                        y1 <= bottom_ && y2 >= top_ && y2 <= bottom_;
    if (!within) {
        if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
        if (!CutToDevice(x1, y1, x2, y2)) return;
    }
    const int fx1 = SixtyFourths(x1), fy1 = SixtyFourths(y1);
    const int fx2 = SixtyFourths(x2), fy2 = SixtyFourths(y2);
    if (std::abs(fx2 - fx1) < std::abs(fy2 - fy1)) {
        StrokeSteep(PieceWalk(fy1, fx1, fy2, fx2, caps));
    } else if (fx2 != fx1) {
        PieceWalk(fx1, fy1, fx2, fy2, caps).Walk([this](int x, int y, int c0, int c1) {
            CoverDown(x, y, c0, c1);
        });
    }
}

// A dense curve is nearly all steep pieces. Their full rows inside the clip,
// on columns inside it too, need no bounds compared row by row.
[[gnu::always_inline]] inline void HairlineLayer::StrokeSteep(const PieceWalk& walk) {
    const auto across = [this](int y, int x, int c0, int c1) { CoverAcross(y, x, c0, c1); };
    PieceWalk::PlotPair(walk.First, walk.Minor, walk.StartShare, across);
    const int firstFull = walk.First + 1;
    const int begin = std::max(firstFull, clip_.top());
    const int end = std::min(walk.Last, clip_.bottom() + 1);
    if (begin < end) {
        int64_t minor = walk.Minor + walk.Step * (begin - walk.First);
        const int64_t lastMinor = minor + walk.Step * (end - 1 - begin);
        const int leftmost = static_cast<int>(std::min(minor, lastMinor) >> 16);
        const int rightmost = static_cast<int>(std::max(minor, lastMinor) >> 16) + 1;
        if (leftmost >= clip_.left() && rightmost <= clip_.right()) {
            const ptrdiff_t height = clip_.height();
            uint16_t* const origin = light_.data() - clip_.left() * height - clip_.top();
            // A full row's coverages are 255 - second and second.
            const auto row = [&](int y, int64_t at) {
                const int second = static_cast<uint8_t>(at >> 8);
                uint16_t* pixel = origin + static_cast<int>(at >> 16) * height + y;
                Keep(pixel[0], 255 - second);
                Keep(pixel[height], second);
            };
            int y = begin;
#ifdef __SSE2__
            // Eight rows at once where they share their pair of columns, as
            // nearly all rows of a steep piece do: it moves less than a
            // column per row. The light kept is second * 257 / 65536 in the
            // first column and (255 - second) * 257 / 65536 in the second.
            // The lanes hold the low 16 bits of the rows' minor positions,
            // whose high byte is the second pixel's share.
            const int64_t step = walk.Step;
            const __m128i lanes = _mm_set_epi16(7, 6, 5, 4, 3, 2, 1, 0);
            const __m128i laneSteps = _mm_mullo_epi16(lanes, _mm_set1_epi16(static_cast<short>(step)));
            const __m128i blockStep = _mm_set1_epi16(static_cast<short>(8 * step));
            const __m128i levels = _mm_set1_epi16(257), all = _mm_set1_epi16(-1);
            const auto fractionsAt = [&](int64_t at) {
                return _mm_add_epi16(_mm_set1_epi16(static_cast<short>(static_cast<uint16_t>(at))),
                                     laneSteps);
            };
            // The rows from the one at `at` on whose pair starts in its column.
            const auto rowsInColumn = [&](int64_t at) -> int64_t {
                const int64_t within = at & 0xFFFF;
                return step > 0   ? (65535 - within) / step + 1
                       : step < 0 ? within / -step + 1
                                  : end - begin + 8;
            };
            // Up to eight rows from y on that share their pair, each kept as
            // row() keeps it: a coverage of 0 leaves its pixel as it is. The
            // lanes past them write back what they read (the layer has room
            // for eight values past its last column).
            const auto keepRows = [&](int y, int count) {
                uint16_t* const pixel = origin + static_cast<int>(minor >> 16) * height + y;
                const __m128i firstKept = _mm_mullo_epi16(_mm_srli_epi16(fractionsAt(minor), 8), levels);
                const __m128i nextKept = _mm_xor_si128(all, firstKept);
                const __m128i rows = _mm_cmpgt_epi16(_mm_set1_epi16(static_cast<short>(count)), lanes);
                const auto keep = [&](uint16_t* at, __m128i kept) {
                    auto* const light = reinterpret_cast<__m128i*>(at);
                    const __m128i before = _mm_loadu_si128(light);
                    const __m128i covered = _mm_andnot_si128(_mm_cmpeq_epi16(kept, all), rows);
                    _mm_storeu_si128(light,
                                     _mm_or_si128(_mm_and_si128(covered, _mm_mulhi_epu16(before, kept)),
                                                  _mm_andnot_si128(covered, before)));
                };
                keep(pixel, firstKept);
                keep(pixel + height, nextKept);
                minor += count * step;
            };
            // Rows [y, to), at most eight, as row() keeps them, a run of
            // them in one column at a time.
            const auto keepRowsByColumn = [&](int to) {
                while (y < to) {
                    const int count = static_cast<int>(std::min<int64_t>(rowsInColumn(minor), to - y));
                    keepRows(y, count);
                    y += count;
                }
            };
            // Blocks of eight rows from `begin` on: all in one column, they
            // are kept as above but without leaving a coverage of 0 out,
            // which keeps 65535 / 65536 of the light; a block reaching into
            // the next column is kept as row() keeps it. Each run of blocks
            // within one column is counted out first, so the blocks
            // themselves compare nothing.
            while (y + 8 <= end) {
                const int blocks =
                    static_cast<int>(std::min<int64_t>(rowsInColumn(minor) / 8, (end - y) / 8));
                if (blocks == 0) {
                    keepRowsByColumn(y + 8);
                    continue;
                }
                __m128i fractions = fractionsAt(minor);
                auto* pixel = origin + static_cast<int>(minor >> 16) * height + y;
                for (uint16_t* const last = pixel + 8 * blocks; pixel != last; pixel += 8) {
                    const __m128i firstKept = _mm_mullo_epi16(_mm_srli_epi16(fractions, 8), levels);
                    auto* const first = reinterpret_cast<__m128i*>(pixel);
                    auto* const next = reinterpret_cast<__m128i*>(pixel + height);
                    _mm_storeu_si128(first, _mm_mulhi_epu16(_mm_loadu_si128(first), firstKept));
                    _mm_storeu_si128(next,
                                     _mm_mulhi_epu16(_mm_loadu_si128(next), _mm_xor_si128(all, firstKept)));
                    fractions = _mm_add_epi16(fractions, blockStep);
                }
                y += 8 * blocks, minor += 8 * blocks * step;
            }
            keepRowsByColumn(end);
#endif
            for (; y < end; ++y, minor += walk.Step) row(y, minor);
        } else {
            for (int y = begin; y < end; ++y, minor += walk.Step) PieceWalk::PlotPair(y, minor, 64, across);
        }
    }
    if (walk.EndShare)
        PieceWalk::PlotPair(walk.Last, walk.Minor + walk.Step * (walk.Last - walk.First), walk.EndShare,
                            across);
}

double HairlineLayer::Transmittance(int x, int y) const {
    if (!clip_.contains(x, y)) return 1.0;
    return light_[IndexOf(x, y)] / double(kAllLight);
}

namespace {

// The first of count values that is not `all`, or count.
int FirstBelow(const uint16_t* values, int count, uint16_t all) {
    int i = 0;
#ifdef __SSE2__
    const __m128i full = _mm_set1_epi16(static_cast<short>(all));
    for (; i + 8 <= count; i += 8) {
        const int equal = _mm_movemask_epi8(
            _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i)), full));
        if (equal != 0xFFFF) return i + __builtin_ctz(static_cast<unsigned>(~equal)) / 2;
    }
#endif
    while (i < count && values[i] == all) ++i;
    return i;
}

}  // namespace

std::vector<HairlineLayer::Rows> HairlineLayer::TouchedRows() const {
    std::vector<Rows> columns(static_cast<size_t>(std::max(0, clip_.width())));
    for (int column = 0; column < clip_.width(); ++column) {
        const uint16_t* through = light_.data() + static_cast<size_t>(column) * clip_.height();
        const int first = FirstBelow(through, clip_.height(), kAllLight);
        if (first == clip_.height()) continue;
        int last = clip_.height() - 1;
        while (through[last] == kAllLight) --last;
        columns[column] = {first, last};
    }
    return columns;
}

QRect HairlineLayer::TouchedArea(const std::vector<Rows>& columns) const {
    int left = clip_.width(), right = -1, top = clip_.height(), bottom = -1;
    for (int column = 0; column < static_cast<int>(columns.size()); ++column) {
        if (columns[column].Last < columns[column].First) continue;
        top = std::min(top, columns[column].First), bottom = std::max(bottom, columns[column].Last);
        left = std::min(left, column), right = column;
    }
    if (right < 0) return QRect();
    return QRect(clip_.left() + left, clip_.top() + top, right - left + 1, bottom - top + 1);
}

QImage HairlineLayer::Image(const QColor& under, const QColor& over) const {
    const std::vector<Rows> columns = TouchedRows();
    const QRect touched = TouchedArea(columns);
    if (touched.isEmpty()) return QImage();
    // A pixel seen through share t of each stroke ends as
    //   over (1 - t) + (under (1 - t) + beneath t) t,
    // which is a premultiplied colour of alpha 1 - t^2 laid over what is beneath.
    // The colour depends on the light alone: worked out once for each of
    // 4,096 levels of it, finer than a channel's step can show.
    constexpr int kLevelShift = 4;
    std::array<QRgb, (kAllLight >> kLevelShift) + 1> colours;
    for (size_t level = 0; level < colours.size(); ++level) {
        const double t = (level << kLevelShift) / double(kAllLight), covered = 1 - t;
        const int alpha = static_cast<int>(255 * (1 - t * t) + 0.5);
        const auto channel = [&](int overValue, int underValue) {
            return std::min(alpha, static_cast<int>(covered * (overValue + underValue * t) + 0.5));
        };
        colours[level] = qRgba(channel(over.red(), under.red()), channel(over.green(), under.green()),
                               channel(over.blue(), under.blue()), alpha);
    }
    QImage image(touched.size(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    image.setOffset(touched.topLeft());
    // Column by column, as the light is kept, and only where some piece
    // passed: a day's curve at one point a minute leaves most of it clear.
    image.fill(Qt::transparent);
    const qsizetype stride = image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    auto* const pixels = reinterpret_cast<QRgb*>(image.bits());
    const int firstColumn = touched.left() - clip_.left(), firstRow = touched.top() - clip_.top();
    for (int column = 0; column < touched.width(); ++column) {
        const Rows rows = columns[firstColumn + column];
        const uint16_t* through = light_.data() + static_cast<size_t>(firstColumn + column) * clip_.height();
        QRgb* out = pixels + (rows.First - firstRow) * stride + column;
        // The light of an untouched pixel is at the last level, whose alpha
        // rounds to 0: its colour is the transparent one already there.
        for (int row = rows.First; row <= rows.Last; ++row, out += stride)
            *out = colours[through[row] >> kLevelShift];
    }
    return image;
}

}  // namespace kestova::chart
