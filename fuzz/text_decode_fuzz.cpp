// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The text decoder on any bytes. Files without a mark and UTF-8 files keep
// bytes that are not valid text, so decoding and encoding again must give
// the same bytes back; every decoded text must also split into lines.

#include "core/errors.h"
#include "core/text/code_page.h"
#include "core/text/line_split.h"
#include "core/text/text_file.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const kestova::DecodedText decoded = kestova::DecodeText(bytes);
    (void)kestova::SplitLines(decoded.Text);
    try {
        const QByteArray again = kestova::EncodeText(decoded.Text, decoded.Encoding);
        if (decoded.Encoding == kestova::TextEncoding::SystemDefault ||
            decoded.Encoding == kestova::TextEncoding::Utf8)
            KESTOVA_FUZZ_CHECK(again == bytes);
    } catch (const kestova::EEncodingError&) {
        // Only UTF-16 texts with lone surrogates may be refused.
        KESTOVA_FUZZ_CHECK(decoded.Encoding == kestova::TextEncoding::Utf16LE ||
                           decoded.Encoding == kestova::TextEncoding::Utf16BE);
    }

    // Both 8-bit code pages, whatever the fuzzer's locale is.
    for (const kestova::CodePage page : {kestova::CodePage::Utf8, kestova::CodePage::Latin1}) {
        const QString text = kestova::DecodeCodePage(bytes, page);
        KESTOVA_FUZZ_CHECK(kestova::EncodeCodePage(text, page) == bytes);
    }
    return 0;
}
