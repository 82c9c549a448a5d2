// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The day log's rewrite and its check, fed a piece at a time, on any body:
// the rewrite gives what decoding, splitting into lines, dropping the NULs
// and encoding again give (a UTF-16 body's odd last byte dropped first),
// and the check says the body is in the form exactly when that rewrite
// changes nothing. The first byte picks the encoding and the piece size.

#include "core/log/log_rewrite.h"
#include "core/text/line_split.h"
#include "core/text/text_file.h"
#include "fuzz/fuzz_support.h"

#include <QByteArray>
#include <algorithm>

namespace {

QByteArray PlainRewrite(QByteArray body, kestova::TextEncoding encoding) {
    const bool utf16 =
        encoding == kestova::TextEncoding::Utf16LE || encoding == kestova::TextEncoding::Utf16BE;
    if (utf16 && body.size() % 2 != 0) body.chop(1);
    QString text;
    for (const QString& line :
         kestova::SplitLines(kestova::DecodeTextBody(body, encoding).remove(QChar(u'\0'))))
        text += line + QLatin1String("\r\n");
    return kestova::EncodeTextBody(text, encoding);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const kestova::TextEncoding encoding = static_cast<kestova::TextEncoding>(data[0] % 4);
    const qsizetype pieceSize = 1 + (data[0] >> 2);
    const QByteArray body(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    kestova::LogRewriter rewriter(encoding);
    kestova::RewriteFormCheck check(encoding);
    QByteArray rewritten;
    bool inForm = true;
    for (qsizetype at = 0; at < body.size(); at += pieceSize) {
        const QByteArrayView piece = QByteArrayView(body).sliced(at, std::min(pieceSize, body.size() - at));
        rewriter.Add(piece, rewritten);
        inForm = check.Add(piece) && inForm;
    }
    rewriter.Finish(rewritten);
    const QByteArray expected = PlainRewrite(body, encoding);
    KESTOVA_FUZZ_CHECK(rewritten == expected);
    KESTOVA_FUZZ_CHECK((inForm && check.Finish()) == (expected == body));
    return 0;
}
