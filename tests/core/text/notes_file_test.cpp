// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/text/notes_file.h"
#include "core/errors.h"
#include "tests/support/file_bytes.h"
#include "tests/support/memory_measure.h"
#include "tests/support/mounts.h"
#include "tests/support/skip.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <random>

namespace kestova {
namespace {

using namespace Qt::StringLiterals;

using test::EntriesOf;
using test::ReadBytes;
using test::WriteBytes;

QByteArray Bytes(const char* text, qsizetype size) {
    return QByteArray(text, size);
}

TEST(NotesFile, PathTakesTheTodoExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/kestova/kestova", "/opt/kestova/kestova.todo"},
        {"/opt/kestova/kestova.bin", "/opt/kestova/kestova.todo"},
        {"/opt/kestova/kestova.tar.gz", "/opt/kestova/kestova.tar.todo"},
        {"/opt/k.d/kestova", "/opt/k.d/kestova.todo"},  // a dot in a folder is no extension
        {"/opt/.kestova", "/opt/.todo"},
        {"kestova.", "kestova.todo"},
    };
    for (const auto& [executable, notes] : cases) EXPECT_EQ(NotesFilePath(executable), notes);
}

// Each file loaded and saved back without edits; the bytes that come out.
TEST(NotesFile, LoadAndSaveBackByteForByte) {
    struct Case {
        const char* name;
        QByteArray before;
        QString text;
        TextEncoding encoding;
        QByteArray after;
    };
    const Case cases[] = {
        {"zero bytes", QByteArray(""), QString(), TextEncoding::SystemDefault, QByteArray("")},
        {"UTF-8 mark",
         "\xEF\xBB\xBF"
         "a\xC3\xB1o\r\n",
         u"año\r\n"_s, TextEncoding::Utf8,
         "\xEF\xBB\xBF"
         "a\xC3\xB1o\r\n"},
        {"UTF-16 LE",
         Bytes("\xFF\xFE"
               "a\0\n\0b\0",
               8),
         u"a\r\nb"_s, TextEncoding::Utf16LE,
         Bytes("\xFF\xFE"
               "a\0\r\0\n\0b\0",
               10)},
        {"UTF-16 BE", Bytes("\xFE\xFF\0a\0\r\0\n", 8), u"a\r\n"_s, TextEncoding::Utf16BE,
         Bytes("\xFE\xFF\0a\0\r\0\n", 8)},
        {"UTF-16 LE, odd last byte",
         Bytes("\xFF\xFE"
               "a\0\r\0\n\0b",
               9),
         u"a\r\n"_s + QChar(0xDC62), TextEncoding::Utf16LE,
         Bytes("\xFF\xFE"
               "a\0\r\0\n\0b",
               9)},
        {"no mark", "uno\r\ndos", u"uno\r\ndos"_s, TextEncoding::SystemDefault, "uno\r\ndos"},
        {"LF only", "uno\n\ndos\n", u"uno\r\n\r\ndos\r\n"_s, TextEncoding::SystemDefault,
         "uno\r\n\r\ndos\r\n"},
        {"lone CR and mixed", "a\rb\r\nc\n", u"a\r\nb\r\nc\r\n"_s, TextEncoding::SystemDefault,
         "a\r\nb\r\nc\r\n"},
        {"a NUL ends the text", Bytes("a\r\nb\0c\r\n", 8), u"a\r\nb"_s, TextEncoding::SystemDefault,
         "a\r\nb"},
        {"invalid UTF-8, no mark", "caf\xE9\r\n\xFF", QString(), TextEncoding::SystemDefault,
         "caf\xE9\r\n\xFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = folder.filePath("kestova.todo");
        WriteBytes(path, c.before);
        const std::optional<DecodedText> loaded = LoadNotesFile(path);
        ASSERT_TRUE(loaded.has_value());
        if (!c.text.isNull()) {
            EXPECT_EQ(loaded->Text, c.text);
        }
        EXPECT_EQ(loaded->Encoding, c.encoding);
        SaveNotesFile(path, loaded->Text, loaded->Encoding);
        EXPECT_EQ(ReadBytes(path), c.after);
        EXPECT_EQ(EntriesOf(folder.path()), QStringList{"kestova.todo"});
    }
}

TEST(NotesFile, NoFileOrAFolderLoadsNothingAndSavesInTheDefaultCodePage) {
    QTemporaryDir folder;
    const QString path = folder.filePath("kestova.todo");
    EXPECT_FALSE(LoadNotesFile(path).has_value());
    SaveNotesFile(path, u"año\r\n"_s, std::nullopt);
    EXPECT_EQ(ReadBytes(path), "a\xC3\xB1o\r\n");

    const QString taken = folder.filePath("taken.todo");
    ASSERT_TRUE(QDir(folder.path()).mkdir("taken.todo"));
    EXPECT_FALSE(LoadNotesFile(taken).has_value());
    try {
        SaveNotesFile(taken, "x", std::nullopt);
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Cannot create file \"%1\". Is a directory").arg(taken));
    }
}

TEST(NotesFile, FullDiskKeepsTheOldNotes) {
    test::ScopedTmpfs disk(64 * 1024);
    KESTOVA_SKIP_UNLESS_MOUNTED(disk);
    const QString path = disk.Path() + "/kestova.todo";
    WriteBytes(path, "old notes\r\n");
    disk.Fill();
    EXPECT_THROW(SaveNotesFile(path, QString(20000, u'x'), std::nullopt), EWriteError);
    EXPECT_EQ(ReadBytes(path), "old notes\r\n");
    EXPECT_EQ(EntriesOf(disk.Path()), (QStringList{"filler", "kestova.todo"}));
    disk.Free();
    SaveNotesFile(path, "new", std::nullopt);
    EXPECT_EQ(ReadBytes(path), "new");
}

#if defined(KESTOVA_TESTS_MEMORY_FIGURES)
// A NUL ends the notes: what follows it is never read, so a huge file with
// a NUL early on costs neither the time nor the memory of its size. The text
// before it is what the whole file's decoding gives.
TEST(NotesFile, HostileFilesAreReadOnlyUpToTheirFirstNul) {
    QTemporaryDir folder;
    const QString path = folder.filePath("kestova.todo");
    const auto load = [&] { return LoadNotesFile(path); };
    WriteBytes(path, "notas\r\n");
    const long baseline = test::PeakGrowthInAChild(load);
    if (baseline < 0) KESTOVA_SKIP("no peak memory figure in /proc here");

    QByteArray random(8 << 20, Qt::Uninitialized);
    std::mt19937 generator(3);
    for (char& byte : random) byte = char(generator());
    random.replace(0, 200, QByteArray(200, 'a'));  // no NUL before byte 200
    const struct {
        const char* name;
        QByteArray start;
        qint64 size;  // NULs up to this size, as a hole that takes no disk
    } files[] = {
        {"sparse",
         "\xEF\xBB\xBF"
         "notas\n",
         qint64(1) << 30},
        {"random bytes", random, random.size()},
        {"random UTF-16", "\xFE\xFF" + random, random.size() + 2},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        {
            QFile notes(path);
            ASSERT_TRUE(notes.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(notes.write(file.start), file.start.size());
            ASSERT_TRUE(notes.resize(file.size));
        }
        const long growth = test::PeakGrowthInAChild(load);
        EXPECT_LT(growth, baseline + 2 * 1024) << growth << " kB, a short file " << baseline << " kB";
        const std::optional<DecodedText> loaded = LoadNotesFile(path);
        ASSERT_TRUE(loaded.has_value());
        DecodedText whole = DecodeText(file.start);
        QString expected = whole.Text.left(whole.Text.indexOf(QChar(u'\0')));
        expected.replace("\r\n", "\n").replace('\r', '\n').replace("\n", "\r\n");
        EXPECT_EQ(loaded->Text, expected);
        EXPECT_EQ(loaded->Encoding, whole.Encoding);
    }
}
#endif

// A text beyond the page's capacity is refused as soon as the reading passes
// it, so a huge notes file costs the memory of the capacity, not its own.
// The capacity counts the text as the page holds it, with CR LF breaks.
TEST(NotesFile, TextBeyondTheCapacityIsRefusedOnceReadThatFar) {
    QTemporaryDir folder;
    const QString path = folder.filePath("kestova.todo");
    const struct {
        const char* name;
        QByteArray bytes;
        qsizetype capacity;
        bool fits;
    } cases[] = {
        {"exactly the capacity", "ab\ncd", 6, true},
        {"a lone LF takes two characters", "ab\ncd", 5, false},
        {"a NUL ends the text before the capacity", QByteArray("abc\0defgh", 9), 3, true},
        {"a mark is no character",
         "\xEF\xBB\xBF"
         "abcd",
         4, true},
        {"UTF-16 counts characters, not bytes",
         "\xFF\xFE"
         "a\0b\0c\0",
         3, true},
        {"one character beyond", "abcd", 3, false},
        {"an empty file within none", "", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, c.bytes);
        if (c.fits) {
            EXPECT_NO_THROW(LoadNotesFile(path, c.capacity));
            continue;
        }
        try {
            LoadNotesFile(path, c.capacity);
            ADD_FAILURE() << "loaded";
        } catch (const EInvalidOperation& error) {
            EXPECT_EQ(error.Message(), "Text exceeds memo capacity");
        }
    }

    // A break split between two pieces is one break: a CR as the last byte
    // of the first piece of 64 KiB, its LF the first of the next.
    WriteBytes(path, QByteArray(65535, 'a') + "\r\nb");
    const std::optional<DecodedText> split = LoadNotesFile(path, 65538);
    ASSERT_TRUE(split.has_value());
    EXPECT_EQ(split->Text, QString(65535, u'a') + "\r\nb");

#if defined(KESTOVA_TESTS_MEMORY_FIGURES)
    // What the refusal costs, where memory figures hold.
    constexpr qsizetype kCapacity = 1 << 20;
    const auto load = [&] { LoadNotesFile(path, kCapacity); };
    WriteBytes(path, "notas\r\n");
    const long baseline = test::PeakGrowthInAChild(load);
    if (baseline < 0) KESTOVA_SKIP("no peak memory figure in /proc here");
    QByteArray line = "notas de la semana, línea que se repite\n";
    QByteArray huge;
    huge.reserve(32 << 20);
    while (huge.size() < (32 << 20)) huge += line;
    WriteBytes(path, huge);
    EXPECT_THROW(LoadNotesFile(path, kCapacity), EInvalidOperation);
    // The text as far as the capacity, in UTF-16, and the pieces: a few MB,
    // where the whole file would take some 64 MB decoded.
    const long growth = test::PeakGrowthInAChild(load);
    EXPECT_LT(growth, baseline + 8 * 1024) << growth << " kB, a short file " << baseline << " kB";
#endif
}

}  // namespace
}  // namespace kestova
