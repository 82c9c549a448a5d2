// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Shared pieces of the fuzz targets: turning the fuzzer's bytes into texts
// and failing loudly when a property of the code under test does not hold.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace kestova::fuzz {

// The bytes as UTF-16 code units (a trailing odd byte dropped), so every
// QChar value can appear: NUL, lone surrogates, CR and LF among others.
inline QString Utf16Text(const uint8_t* data, size_t size) {
    QString text;
    text.reserve(static_cast<qsizetype>(size / 2));
    for (size_t i = 0; i + 1 < size; i += 2)
        text.append(QChar(static_cast<char16_t>(data[i] | (data[i + 1] << 8))));
    return text;
}

// The bytes one character each, as the fuzzer's text-like mutations produce
// them; seed files written as plain text stay readable this way.
inline QString Latin1Text(const uint8_t* data, size_t size) {
    return QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
    std::abort();
}

}  // namespace kestova::fuzz

#define KESTOVA_FUZZ_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : ::kestova::fuzz::Fail(#condition, __FILE__, __LINE__))
