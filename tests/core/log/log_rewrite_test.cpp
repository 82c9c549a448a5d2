// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The day log's rewrite, taken in pieces without decoding, against the plain
// rule on the decoded text: for bodies made of the bytes that matter (breaks,
// NULs, bytes of multi-byte and invalid sequences), cut into pieces at every
// kind of place, the rewrite and the check give what decoding, splitting
// into lines, dropping the NULs and encoding again give.

#include "core/log/log_rewrite.h"
#include "core/text/line_split.h"
#include "core/text/text_file.h"

#include <gtest/gtest.h>
#include <random>

namespace kestova {
namespace {

// The plain rule, on the whole body at once.
QByteArray PlainRewrite(QByteArrayView body, TextEncoding encoding) {
    QByteArray whole = body.toByteArray();
    const bool utf16 = encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE;
    if (utf16 && whole.size() % 2 != 0) whole.chop(1);  // half a unit is no character
    QString text;
    for (const QString& line : SplitLines(DecodeTextBody(whole, encoding).remove(QChar(u'\0'))))
        text += line + "\r\n";
    return EncodeTextBody(text, encoding);
}

QByteArray RandomBody(std::mt19937& random, TextEncoding encoding) {
    static const char kBytes[] = {'\r',   '\n',   '\0',   'a',    ' ',    '\xC3',
                                  '\xA9', '\xFF', '\xE2', '\x82', '\xD8', '\xDC'};
    const bool utf16 = encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE;
    const int units = int(random() % 40);
    QByteArray body;
    for (int i = 0; i < units; ++i) {
        const char byte = kBytes[random() % sizeof kBytes];
        if (!utf16) {
            body += byte;
            continue;
        }
        // Mostly the units of CR, LF, NUL and ASCII, sometimes any two bytes.
        const char other = random() % 4 == 0 ? kBytes[random() % sizeof kBytes] : '\0';
        body += encoding == TextEncoding::Utf16LE ? QByteArray{&byte, 1} + QByteArray{&other, 1}
                                                  : QByteArray{&other, 1} + QByteArray{&byte, 1};
    }
    if (utf16 && random() % 3 == 0) body += 'b';  // a torn write's odd byte
    return body;
}

TEST(LogRewrite, PiecesGiveThePlainRewriteOfTheWhole) {
    std::mt19937 random(20261220);
    for (const TextEncoding encoding :
         {TextEncoding::SystemDefault, TextEncoding::Utf8, TextEncoding::Utf16LE, TextEncoding::Utf16BE}) {
        SCOPED_TRACE(int(encoding));
        for (int round = 0; round < 4000; ++round) {
            const QByteArray body = RandomBody(random, encoding);
            const QByteArray expected = PlainRewrite(body, encoding);
            LogRewriter rewriter(encoding);
            RewriteFormCheck check(encoding);
            QByteArray rewritten;
            bool inForm = true;
            for (qsizetype at = 0; at < body.size();) {
                const qsizetype size = std::min<qsizetype>(1 + random() % 5, body.size() - at);
                rewriter.Add(QByteArrayView(body).sliced(at, size), rewritten);
                inForm = check.Add(QByteArrayView(body).sliced(at, size)) && inForm;
                at += size;
            }
            rewriter.Finish(rewritten);
            ASSERT_EQ(rewritten, expected) << body.toHex(' ').toStdString();
            ASSERT_EQ(inForm && check.Finish(), expected == body) << body.toHex(' ').toStdString();
        }
    }
}

// A piece of nothing but NULs (a sparse file's) is passed over whole, and
// the text on either side of it still joins.
TEST(LogRewrite, PiecesOfNulsVanish) {
    LogRewriter rewriter(TextEncoding::SystemDefault);
    QByteArray out;
    rewriter.Add("a\r", out);
    rewriter.Add(QByteArray(65536, '\0'), out);
    rewriter.Add("\nb", out);
    rewriter.Finish(out);
    EXPECT_EQ(out, "a\r\nb\r\n");
}

}  // namespace
}  // namespace kestova
