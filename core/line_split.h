#pragma once
// The line rules of the logs, over UTF-16 text and over bytes alike: a line
// ends at CR LF, a lone CR or a lone LF; a NUL ends the text; a break at the
// very end makes no empty last line, and an empty text has no lines.

#include <QList>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kestova {

namespace line_split_detail {

// The first CR, LF or NUL at or after `from`, or `end`. A day's log is tens of
// thousands of short lines, so a whole 16-byte block is compared at a time.
template <typename Unit>
const Unit* NextStop(const Unit* from, const Unit* end) {
    static_assert(sizeof(Unit) == 1 || sizeof(Unit) == 2);
#ifdef __SSE2__
    constexpr qsizetype kUnitsPerBlock = 16 / sizeof(Unit);
    for (; end - from >= kUnitsPerBlock; from += kUnitsPerBlock) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        __m128i stops;
        if constexpr (sizeof(Unit) == 1) {
            stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\r')),
                                              _mm_cmpeq_epi8(block, _mm_set1_epi8('\n'))),
                                 _mm_cmpeq_epi8(block, _mm_setzero_si128()));
        } else {
            stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(block, _mm_set1_epi16('\r')),
                                              _mm_cmpeq_epi16(block, _mm_set1_epi16('\n'))),
                                 _mm_cmpeq_epi16(block, _mm_setzero_si128()));
        }
        // Two mask bits a unit for UTF-16.
        if (const int mask = _mm_movemask_epi8(stops))
            return from + __builtin_ctz(static_cast<unsigned>(mask)) / sizeof(Unit);
    }
#endif
    for (; from < end; ++from)
        if (*from == Unit('\r') || *from == Unit('\n') || *from == Unit('\0')) return from;
    return end;
}

}  // namespace line_split_detail

// Calls onLine(start, length) for each line of [begin, end), in order; a
// line's start points into the text and excludes its break.
template <typename Unit, typename OnLine>
void ForEachLine(const Unit* begin, const Unit* end, OnLine&& onLine) {
    const Unit* start = begin;
    for (;;) {
        const Unit* const stop = line_split_detail::NextStop(start, end);
        // A last line without a break still counts.
        if (stop == end || *stop == Unit('\0')) {
            if (stop > start) onLine(start, qsizetype(stop - start));
            return;
        }
        onLine(start, qsizetype(stop - start));
        start = stop + 1;
        if (*stop == Unit('\r') && start < end && *start == Unit('\n')) ++start;
    }
}

// Splits at CR LF, lone CR and lone LF; a break at the very end makes no empty
// last line, an empty text gives no lines, and a NUL ends the text.
QStringList SplitLines(QStringView text);

// The same lines as views into the text, without copying them.
QList<QStringView> SplitLineViews(QStringView text);

}  // namespace kestova
