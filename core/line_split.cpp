#include "core/text_file.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kestova {

namespace {

// The first CR, LF or NUL at or after `from`, or `end`. A day's log is tens of
// thousands of short lines, so eight characters are compared at a time.
const char16_t* NextStop(const char16_t* from, const char16_t* end) {
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi16(u'\r'), lf = _mm_set1_epi16(u'\n'), nul = _mm_setzero_si128();
    for (; end - from >= 8; from += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i stops =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(block, cr), _mm_cmpeq_epi16(block, lf)),
                         _mm_cmpeq_epi16(block, nul));
        if (const int mask = _mm_movemask_epi8(stops))
            return from + __builtin_ctz(static_cast<unsigned>(mask)) / 2;
    }
#endif
    for (; from < end; ++from)
        if (*from == u'\r' || *from == u'\n' || *from == u'\0') return from;
    return end;
}

}  // namespace

QList<QStringView> SplitLineViews(QStringView text) {
    QList<QStringView> lines;
    lines.reserve(text.size() / 20 + 1);  // about a log line's length
    const char16_t* start = text.utf16();
    const char16_t* const end = start + text.size();
    for (;;) {
        const char16_t* const stop = NextStop(start, end);
        // A NUL ends the text. A last line without a break still counts; a
        // break at the very end makes no empty line after it.
        if (stop == end || *stop == u'\0') {
            if (stop > start) lines.append(QStringView(start, stop - start));
            return lines;
        }
        lines.append(QStringView(start, stop - start));
        start = stop + 1;
        if (*stop == u'\r' && start < end && *start == u'\n') ++start;
    }
}

QStringList SplitLines(QStringView text) {
    QStringList lines;
    for (QStringView line : SplitLineViews(text)) lines.append(line.toString());
    return lines;
}

}  // namespace kestova
