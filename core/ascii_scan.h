#pragma once
// Whether bytes are plain ASCII: a log as the program writes it is, and such
// bytes read the same in UTF-8 and Latin-1, one character each.

#include <QByteArrayView>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kestova {

// Whether every byte is below 0x80, sixteen bytes at a time.
inline bool IsAscii(QByteArrayView bytes) {
    const char* byte = bytes.data();
    const char* const end = byte + bytes.size();
#ifdef __SSE2__
    // A log is all ASCII, so the blocks' top bits are gathered without
    // stopping early and looked at once.
    __m128i topBits = _mm_setzero_si128();
    for (; end - byte >= 16; byte += 16)
        topBits = _mm_or_si128(topBits, _mm_loadu_si128(reinterpret_cast<const __m128i*>(byte)));
    if (_mm_movemask_epi8(topBits) != 0) return false;
#endif
    for (; byte < end; ++byte)
        if (static_cast<unsigned char>(*byte) >= 0x80) return false;
    return true;
}

}  // namespace kestova
