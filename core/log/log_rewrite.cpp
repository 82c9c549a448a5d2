// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/log/log_rewrite.h"

#include "core/text/line_split.h"

#include <algorithm>
#include <cstring>

namespace kestova {

namespace {

bool IsWide(TextEncoding encoding) {
    return encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE;
}

char16_t UnitOf(unsigned char first, unsigned char second, bool bigEndian) {
    return bigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first);
}

// Whether every byte of the piece is zero: the body of a sparse file, or
// the run of NULs that a torn write leaves. The piece is compared with itself
// one byte on, which the library does many bytes at a time.
bool IsAllZero(QByteArrayView piece) {
    return !piece.isEmpty() && piece[0] == '\0' &&
           std::memcmp(piece.data(), piece.data() + 1, size_t(piece.size() - 1)) == 0;
}

// Calls onUnit for each whole UTF-16 unit of the piece, a first byte left by
// the last piece included; a last odd byte waits for the next piece.
template <typename OnUnit>
void ForEachUnit(QByteArrayView piece, bool bigEndian, bool& halfUnit, unsigned char& firstHalf,
                 OnUnit&& onUnit) {
    const auto* byte = reinterpret_cast<const unsigned char*>(piece.data());
    const auto* const end = byte + piece.size();
    if (halfUnit && byte < end) {
        halfUnit = false;
        if (!onUnit(UnitOf(firstHalf, *byte++, bigEndian))) return;
    }
    for (; end - byte >= 2; byte += 2)
        if (!onUnit(UnitOf(byte[0], byte[1], bigEndian))) return;
    if (byte < end) {
        halfUnit = true;
        firstHalf = *byte;
    }
}

}  // namespace

RewriteFormCheck::RewriteFormCheck(TextEncoding encoding)
    : wide_(IsWide(encoding)), bigEndian_(encoding == TextEncoding::Utf16BE) {}

bool RewriteFormCheck::Add(QByteArrayView piece) {
    if (!inForm_ || piece.isEmpty()) return inForm_;
    empty_ = false;
    inForm_ = wide_ ? AddUnits(piece) : AddBytes(piece);
    return inForm_;
}

// Every LF follows a CR, and in the end there are as many CRs as LFs: no
// lone one. The searches and the count are the library's.
bool RewriteFormCheck::AddBytes(QByteArrayView piece) {
    if (piece.contains('\0')) return false;
    for (qsizetype lf = piece.indexOf('\n'); lf >= 0; lf = piece.indexOf('\n', lf + 1), ++lineFeeds_) {
        const char before = lf == 0 ? char(last_) : piece[lf - 1];
        if (before != '\r') return false;
    }
    returns_ += std::count(piece.begin(), piece.end(), '\r');
    last_ = char16_t(static_cast<unsigned char>(piece.back()));
    return true;
}

bool RewriteFormCheck::AddUnits(QByteArrayView piece) {
    bool inForm = true;
    ForEachUnit(piece, bigEndian_, halfUnit_, firstHalf_, [&](char16_t unit) {
        const bool lineFeed = unit == u'\n';
        // An LF where a CR went before, and nowhere else.
        inForm = unit != 0 && lineFeed == (last_ == u'\r');
        last_ = unit;
        return inForm;
    });
    return inForm;
}

bool RewriteFormCheck::Finish() const {
    if (!inForm_) return false;
    if (empty_) return true;
    if (wide_) return !halfUnit_ && last_ == u'\n';
    return last_ == u'\n' && returns_ == lineFeeds_;
}

LogRewriter::LogRewriter(TextEncoding encoding)
    : wide_(IsWide(encoding)), bigEndian_(encoding == TextEncoding::Utf16BE) {}

void LogRewriter::AppendUnit(char16_t unit, QByteArray& out) const {
    if (!wide_) {
        out += char(unit);
        return;
    }
    const char high = char(unit >> 8), low = char(unit & 0xFF);
    out += bigEndian_ ? high : low;
    out += bigEndian_ ? low : high;
}

void LogRewriter::AppendBreak(QByteArray& out) const {
    AppendUnit(u'\r', out);
    AppendUnit(u'\n', out);
}

void LogRewriter::AddUnit(char16_t unit, QByteArray& out) {
    if (unit == 0) return;  // as if it had never been there
    if (unit == u'\n' && afterReturn_) {
        afterReturn_ = false;  // the LF of a CR LF, written with its CR
        return;
    }
    const bool lineBreak = unit == u'\r' || unit == u'\n';
    if (lineBreak)
        AppendBreak(out);
    else
        AppendUnit(unit, out);
    empty_ = false;
    afterBreak_ = lineBreak;
    afterReturn_ = unit == u'\r';
}

// Runs of ordinary bytes go across whole; only CR, LF and NUL are looked at
// one by one, and a piece of nothing but NULs not even that.
void LogRewriter::AddBytes(QByteArrayView piece, QByteArray& out) {
    if (IsAllZero(piece)) return;
    const char* start = piece.data();
    const char* const end = start + piece.size();
    while (start < end) {
        const char* stop = line_split_detail::NextStop(start, end);
        if (stop > start) {
            out.append(start, stop - start);
            empty_ = false;
            afterBreak_ = afterReturn_ = false;
        }
        if (stop == end) return;
        AddUnit(char16_t(static_cast<unsigned char>(*stop)), out);
        start = stop + 1;
    }
}

void LogRewriter::Add(QByteArrayView piece, QByteArray& out) {
    if (!wide_) {
        AddBytes(piece, out);
        return;
    }
    ForEachUnit(piece, bigEndian_, halfUnit_, firstHalf_, [&](char16_t unit) {
        AddUnit(unit, out);
        return true;
    });
}

void LogRewriter::Finish(QByteArray& out) {
    // An odd last byte of UTF-16 is left out: halfUnit_ stays unwritten.
    if (!empty_ && !afterBreak_) AppendBreak(out);
    empty_ = true;
}

}  // namespace kestova
