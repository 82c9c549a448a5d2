// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/text/text_file.h"
#include "core/errors.h"
#include "core/io/file_replace.h"
#include "tests/support/failing_system_call.h"
#include "tests/support/file_bytes.h"
#include "tests/support/skip.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace kestova {
namespace {

using namespace Qt::StringLiterals;

QByteArray Bytes(const char* text, qsizetype size) {
    return QByteArray(text, size);
}

struct EncodingCase {
    const char* name;
    QByteArray bytes;
    TextEncoding encoding;
    QString text;
};

// Each mark in, the same mark out; a file without one is in the default code
// page (UTF-8 under the test's C.UTF-8 or C locale).
TEST(TextFile, DecodesByMarkAndEncodesBackTheSameBytes) {
    const EncodingCase cases[] = {
        {"empty file", QByteArray(), TextEncoding::SystemDefault, QString()},
        {"only a UTF-8 mark", Bytes("\xEF\xBB\xBF", 3), TextEncoding::Utf8, QString()},
        {"only a UTF-16 LE mark", Bytes("\xFF\xFE", 2), TextEncoding::Utf16LE, QString()},
        {"only a UTF-16 BE mark", Bytes("\xFE\xFF", 2), TextEncoding::Utf16BE, QString()},
        {"UTF-8 with mark",
         Bytes("\xEF\xBB\xBF"
               "a\xC3\xB1o\r\n",
               9),
         TextEncoding::Utf8, u"año\r\n"_s},
        {"UTF-16 LE",
         Bytes("\xFF\xFE"
               "a\0\xF1\0\r\0\n\0",
               10),
         TextEncoding::Utf16LE, u"añ\r\n"_s},
        {"UTF-16 BE",
         Bytes("\xFE\xFF"
               "\0a\0\xF1\0\n",
               8),
         TextEncoding::Utf16BE, u"añ\n"_s},
        {"UTF-16 LE astral",
         Bytes("\xFF\xFE"
               "\x3D\xD8\x00\xDE",
               6),
         TextEncoding::Utf16LE, u"\U0001F600"_s},
        {"no mark, UTF-8", Bytes("a\xC3\xB1o", 4), TextEncoding::SystemDefault, u"año"_s},
        {"no mark, CR only", Bytes("a\rb\r", 4), TextEncoding::SystemDefault, u"a\rb\r"_s},
        {"no mark, NUL kept", Bytes("a\0b", 3), TextEncoding::SystemDefault,
         QStringView(u"a\0b", 3).toString()},
        {"mark again inside", Bytes("\xEF\xBB\xBF\xEF\xBB\xBFx", 7), TextEncoding::Utf8, u"\uFEFFx"_s},
        {"UTF-16 mark again", Bytes("\xFF\xFE\xFF\xFEx\0", 6), TextEncoding::Utf16LE, u"\uFEFFx"_s},
        // Half a unit at the end stands for its byte and is written back.
        {"UTF-16 LE, odd last byte",
         Bytes("\xFF\xFE"
               "a\0b",
               5),
         TextEncoding::Utf16LE, u"a"_s + QChar(0xDC62)},
        {"UTF-16 BE, odd last byte", Bytes("\xFE\xFF\0a\xFF", 5), TextEncoding::Utf16BE,
         u"a"_s + QChar(0xDCFF)},
        {"UTF-16 LE, only a mark and a byte", Bytes("\xFF\xFE\0", 3), TextEncoding::Utf16LE,
         QString(QChar(0xDC00))},
    };
    for (const EncodingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedText decoded = DecodeText(c.bytes);
        EXPECT_EQ(decoded.Encoding, c.encoding);
        EXPECT_EQ(decoded.Text, c.text);
        EXPECT_EQ(EncodeText(decoded.Text, decoded.Encoding), c.bytes);
    }
}

// Bytes that are not valid UTF-8 must come back unchanged after a load and a
// save: Qt's own decoder would turn them into U+FFFD and lose them.
TEST(TextFile, InvalidBytesWithoutMarkRoundTrip) {
    const QByteArray cases[] = {
        Bytes("caf\xE9\r\n", 6),       // Latin-1 é
        Bytes("\xFF\xFE", 2).mid(1),   // a lone FE
        Bytes("\xC3", 1),              // truncated sequence at the end
        Bytes("\xC0\xAF", 2),          // overlong
        Bytes("\xED\xA0\x80", 3),      // encoded surrogate
        Bytes("\xF4\x90\x80\x80", 4),  // above U+10FFFF
        Bytes("a\x80\xEF\xBB\xBF"
              "b",
              6),                          // a U+FEFF after an invalid byte
        Bytes("\xE2\x82\xAC\xE2\x82", 5),  // valid euro then a cut one
        // Long enough to be looked at sixteen bytes at a time.
        Bytes("2013/10/14 08:05:09 15\r\n"
              "caf\xE9",
              28),
        Bytes("2013/10/\xE9"
              "4 08:05:09 15\r\n2013/10/14 08:05:10 16\r\n",
              48),
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toHex().constData());
        const DecodedText decoded = DecodeText(bytes);
        EXPECT_EQ(decoded.Encoding, TextEncoding::SystemDefault);
        EXPECT_FALSE(decoded.Text.contains(QChar(0xFFFD)));
        EXPECT_EQ(EncodeText(decoded.Text, decoded.Encoding), bytes);
    }
    // The valid part still reads as text.
    EXPECT_EQ(DecodeText(Bytes("caf\xE9", 4)).Text.left(3), u"caf"_s);
}

// A body decoded a piece at a time gives the text of the whole, wherever the
// pieces are cut: in a sequence, between an invalid byte and the next, in a
// UTF-16 unit, before an odd last byte.
TEST(TextFile, PiecesDecodeAsTheWhole) {
    const struct {
        TextEncoding encoding;
        QByteArray body;
    } cases[] = {
        {TextEncoding::SystemDefault, Bytes("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"
                                            "b",
                                            11)},
        {TextEncoding::SystemDefault,
         Bytes("\xE2\x82\xE2\x82\xAC\xC3\xFF\xC0\xAFz\xF4\x90\x80\x80\xED\xA0\x80", 17)},
        {TextEncoding::Utf8, Bytes("\xEF\xBB\xBF\xC3\xA9\r\n\x80\xF0\x9F\x98", 12)},
        {TextEncoding::Utf16LE, Bytes("a\0\x3D\xD8\x00\xDE\xFF\xFE\r\0z", 11)},
        {TextEncoding::Utf16BE, Bytes("\0a\xD8\x3D\xDE\x00\0\n", 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.toHex().constData());
        const QString whole = DecodeTextBody(c.body, c.encoding);
        for (qsizetype cut = 0; cut <= c.body.size(); ++cut) {
            QString text;
            const qsizetype used =
                DecodeTextPiece(QByteArrayView(c.body).first(cut), c.encoding, false, text);
            EXPECT_LE(cut - used, 3);
            DecodeTextPiece(QByteArrayView(c.body).sliced(used), c.encoding, true, text);
            EXPECT_EQ(text, whole) << cut;
        }
    }
}

TEST(TextFile, CharactersWithoutUtf8FormAreRefused) {
    const QString loneHigh(QChar(0xD800));
    const QString escapeOfAscii(QChar(0xDC41));  // an ASCII byte is never escaped
    for (const QString& text : {loneHigh, escapeOfAscii}) {
        EXPECT_THROW(EncodeText(text, TextEncoding::SystemDefault), EEncodingError);
        EXPECT_THROW(EncodeText(text, TextEncoding::Utf8), EEncodingError);
    }
    try {
        EncodeText(loneHigh, TextEncoding::Utf8);
    } catch (const EEncodingError& error) {
        EXPECT_EQ(error.Message(), QString::fromLatin1(kNoMappingForUnicode));
    }
}

TEST(TextFile, ReadsWholeFileAndReportsTheFullPathOnFailure) {
    QTemporaryDir folder;
    const QString path = folder.filePath("a.txt");
    QByteArray big(200000, 'x');
    big[123456] = '\0';
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(big);
    }
    EXPECT_EQ(ReadWholeFile(path), big);

    struct Failure {
        QString path;
        QString message;
    };
    const Failure failures[] = {
        {folder.filePath("missing.txt"), QStringLiteral("Cannot open file \"%1\". No such file or directory")
                                             .arg(folder.filePath("missing.txt"))},
        {folder.path(), QStringLiteral("Cannot open file \"%1\". Is a directory").arg(folder.path())},
        // A FIFO would block the reader until someone writes to it.
        {folder.filePath("fifo.log"),
         QStringLiteral("Cannot open file \"%1\". Invalid argument").arg(folder.filePath("fifo.log"))},
    };
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath("fifo.log")).constData(), 0600), 0);
    for (const Failure& failure : failures) {
        try {
            ReadWholeFile(failure.path);
            ADD_FAILURE() << "no error for " << failure.path.toStdString();
        } catch (const EFOpenError& error) {
            EXPECT_EQ(error.Message(), failure.message);
        }
    }
}

// The bytes are read straight into the array that is returned, sized from
// the file's size: each size must come back whole, in place, with nothing
// after it. Every byte value occurs, so a chunk read to the wrong place shows.
TEST(TextFile, ReadsFilesOfAnySizeByteForByte) {
    QTemporaryDir folder;
    const qsizetype sizes[] = {0, 1, 4095, 4096, 4097, 65535, 65536, 65537, 2 * 1024 * 1024 + 3};
    for (const qsizetype size : sizes) {
        SCOPED_TRACE(size);
        QByteArray bytes(size, Qt::Uninitialized);
        uint32_t state = static_cast<uint32_t>(size);
        for (char& byte : bytes) {
            state = state * 1664525u + 1013904223u;
            byte = static_cast<char>(state >> 24);
        }
        const QString path = folder.filePath(QStringLiteral("%1.log").arg(size));
        test::WriteBytes(path, bytes);
        const QByteArray read = ReadWholeFile(path);
        ASSERT_EQ(read.size(), size);
        EXPECT_TRUE(read == bytes);
        // One array of about the file's size: one that had to grow on the
        // way was copied into a bigger one.
        EXPECT_LT(read.capacity(), size + 4096);
    }
}

// The size a file reports is only where reading starts: files in /proc say 0
// and hold text, files in /sys say a page and hold a line. Each reads as what
// reading to its end gives.
TEST(TextFile, ReadsToTheEndWhateverSizeTheFileReports) {
    struct Case {
        const char* path;
        bool longerThanItSays;
    };
    const Case cases[] = {
        {"/proc/self/cmdline", true},
        {"/proc/self/mountinfo", true},
        {"/sys/devices/system/cpu/online", false},
    };
    int tried = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        struct stat status {};
        std::ifstream in(c.path, std::ios::binary);
        if (::stat(c.path, &status) != 0 || !S_ISREG(status.st_mode) || !in) continue;
        const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto size = static_cast<qsizetype>(whole.size());
        if (whole.empty() || (size > status.st_size) != c.longerThanItSays) continue;
        ++tried;
        EXPECT_EQ(ReadWholeFile(QString::fromLatin1(c.path)), QByteArray(whole.data(), size));
    }
    if (tried == 0) KESTOVA_SKIP("no /proc or /sys file whose size is off here");
}

TEST(TextFile, ReplaceCreatesAndReplacesLeavingNothingElse) {
    QTemporaryDir folder;
    const QString path = folder.filePath("n.todo");
    ReplaceFile(path, "first");
    EXPECT_EQ(ReadWholeFile(path), "first");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    ReplaceFile(path, QByteArray());
    EXPECT_EQ(ReadWholeFile(path), QByteArray());
    EXPECT_EQ(QFile::permissions(path),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"n.todo"});
}

// The umask is never read, since reading it means setting it for every
// thread of the process at once (threads looking up host names create
// files too): with the call failing, a new file still gets 0666 less the
// umask that stands.
TEST(TextFile, ReplaceLeavesTheUmaskAlone) {
    QTemporaryDir folder;
    const mode_t before = ::umask(027);
    bool replaced = false;
    QString skipReason;
    const bool ran = test::RunWithFailingSystemCalls(
        {SYS_umask}, EPERM,
        [&] {
            ReplaceFile(folder.filePath("new.todo"), "new");
            replaced = true;
        },
        skipReason);
    ::umask(before);
    if (!ran) KESTOVA_SKIP(skipReason.toStdString());
    ASSERT_TRUE(replaced);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(folder.filePath("new.todo")).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST(TextFile, ReplaceFailsToCreateWithTheSystemReason) {
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir("taken"));
    struct Failure {
        QString path;
        const char* reason;
    };
    const Failure failures[] = {
        {folder.filePath("no/such/folder/x.log"), "No such file or directory"},
        {folder.filePath("taken"), "Is a directory"},
    };
    for (const Failure& failure : failures) {
        try {
            ReplaceFile(failure.path, "x");
            ADD_FAILURE() << "no error for " << failure.path.toStdString();
        } catch (const EFCreateError& error) {
            EXPECT_EQ(error.Message(),
                      QStringLiteral("Cannot create file \"%1\". %2").arg(failure.path, failure.reason));
        }
    }
    EXPECT_TRUE(QFileInfo(folder.filePath("taken")).isDir());
}

// The folder would allow the rename, but the file itself may not be written:
// it stays as it was. Root may write anything, so the replace runs as nobody.
TEST(TextFile, ReplaceLeavesAFileWeMayNotWrite) {
    QTemporaryDir folder;
    const QString path = folder.filePath("20131014.jpg");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        try {
            ReplaceFile(path, "new");
            ::_exit(1);
        } catch (const EFCreateError& error) {
            const bool expected =
                error.Message() == QStringLiteral("Cannot create file \"%1\". Permission denied").arg(path);
            ::_exit(expected ? 0 : 2);
        } catch (...) {
            ::_exit(4);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) KESTOVA_SKIP("cannot become an unprivileged user here");
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: replaced, 2: another message, 4: another error";
    EXPECT_EQ(ReadWholeFile(path), "old");
}

}  // namespace
}  // namespace kestova
