// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/jpeg/jpeg_image.h"

#include "core/errors.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <vector>

#include <jpeglib.h>
// jerror.h lists the message numbers that EJPEG reports.
#include <jerror.h>

namespace {

// A picture with smooth areas, hard edges and every colour channel busy.
QImage TestPicture(int width = 710, int height = 236) {
    QImage image(width, height, QImage::Format_RGB32);
    // Red climbs with x and green with y, each from 0 to 254 at the default size (709 * 255 / 710
    // = 254). Blue jumps between 230 and 40 on a board of 16-pixel squares; the decoder test picks
    // its sample points to fit that board.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           qRgb((x * 255) / width, (y * 255) / height, ((x / 16 + y / 16) % 2) ? 230 : 40));
    return image;
}

// Quality is fixed at 95 because Quality95Table and the cjpeg run both assume it. An EJPEG thrown
// by the encoder passes through to the caller.
QByteArray Encode(const QImage& image) {
    TJPEGImage jpeg;
    jpeg.CompressionQuality = 95;
    jpeg.Assign(image);
    return jpeg.Encode();
}

// A file that cannot be opened gives the same empty array as an empty file. The callers compare
// with non-empty bytes, so either case fails their check.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The marker segments before the scan, by marker code, in file order.
std::multimap<int, QByteArray> Segments(const QByteArray& jpeg) {
    // A multimap keeps equal keys in insertion order, so several table segments with one marker
    // come out in file order.
    std::multimap<int, QByteArray> segments;
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(jpeg[i]); };
    // The start marker FF D8 has no length field, so the walk begins behind it at offset 2. Input
    // without it gives an empty map, which the count checks then report.
    if (jpeg.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) return segments;
    for (qsizetype i = 2; i + 4 <= jpeg.size();) {
        if (byte(i) != 0xFF) break;
        const int marker = byte(i + 1);
        // The big-endian length counts its own two bytes but not the marker. A JFIF segment at
        // offset 2 with length 16 thus has 14 payload bytes from offset 6, and the next marker is
        // at 2 + 2 + 16 = 20.
        const int length = (byte(i + 2) << 8) | byte(i + 3);
        segments.emplace(marker, jpeg.mid(i + 4, length - 2));
        // The segment is stored before the loop stops. Scan data carries no length fields, so
        // walking on would read picture bytes as markers.
        if (marker == 0xDA) break;  // the scan follows
        i += 2 + length;
    }
    return segments;
}

// The quantisation tables of the JPEG standard (Annex K), in natural order.
const int kLuminance[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                            14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                            18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                            49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
const int kChrominance[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                              24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                              99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                              99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
// Entry k is the natural-order index of the k-th value in the file: entry 2 is 8, the first cell
// of the second row.
const int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                         12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                         35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                         58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// A DQT segment of one 8-bit table scaled by the IJG rule for quality 95
// (scale factor 200 - 2 * 95 = 10 %), in zigzag order.
QByteArray Quality95Table(int id, const int* base) {
    // The leading byte holds the precision in its high four bits, 0 for 8-bit values, and the
    // table id in the low four.
    QByteArray table(1, char(id));
    for (int k = 0; k < 64; ++k) {
        // Adding 50 before the division rounds to nearest: base 16 gives 210 / 100 = 2 and base 99
        // gives 1040 / 100 = 10. The lower bound matters in general because a divisor of 0 is not
        // allowed.
        const long value = std::clamp((base[kZigzag[k]] * 10L + 50) / 100, 1L, 255L);
        table.append(char(value));
    }
    return table;
}

// The bit counts of the standard Huffman tables (Annex K.3), after the
// table class and id byte.
QByteArray StandardHuffmanCounts(int classAndId) {
    // In the key the high four bits are the class, 0 for DC and 1 for AC, and the low four the
    // table id. The k-th number says how many codes are k bits long; for 0x00 they add up to 12
    // codes.
    static const std::map<int, std::vector<int>> counts{
        {0x00, {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
        {0x10, {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d}},
        {0x01, {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}},
        {0x11, {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77}},
    };
    QByteArray bytes(1, char(classAndId));
    for (int count : counts.at(classAndId)) bytes.append(char(count));
    return bytes;
}

TEST(JpegImage, WritesBaselineJfifWithQuality95TablesAndStandardHuffmanTables) {
    const QByteArray jpeg = Encode(TestPicture());
    const auto segments = Segments(jpeg);

    // The count is asserted first because find would return end() for a missing marker, and that
    // must not be dereferenced.
    ASSERT_EQ(segments.count(0xE0), 1u);
    // The explicit length 14 is needed because the literal contains zero bytes; without it the
    // array would end after "JFIF".
    EXPECT_EQ(segments.find(0xE0)->second, QByteArray("JFIF\0\x01\x01\x00\x00\x01\x00\x01\x00\x00", 14));

    ASSERT_EQ(segments.count(0xC0), 1u) << "baseline frame";
    EXPECT_EQ(segments.count(0xC2), 0u) << "no progressive frame";
    // Height comes before width, both big-endian: 00 EC is 236 and 02 C6 is 710.
    EXPECT_EQ(segments.find(0xC0)->second, QByteArray("\x08\x00\xEC\x02\xC6\x03"
                                                      "\x01\x22\x00"
                                                      "\x02\x11\x01"
                                                      "\x03\x11\x01",
                                                      15))
        << "8 bits, 236 x 710, Y 2x2 table 0, Cb and Cr 1x1 table 1";

    // The payloads are joined, so it does not matter whether the encoder writes both tables in one
    // segment or in two.
    QByteArray tables;
    for (auto [it, end] = segments.equal_range(0xDB); it != end; ++it) tables += it->second;
    EXPECT_EQ(tables, Quality95Table(0, kLuminance) + Quality95Table(1, kChrominance));

    std::vector<QByteArray> huffman;
    for (auto [it, end] = segments.equal_range(0xC4); it != end; ++it) {
        // One segment may hold several tables: class/id, 16 counts, the values.
        const QByteArray& segment = it->second;
        // The 16 counts add up to the number of value bytes, which gives the step to the next
        // table: the 0x00 table has 12 values, so the next one starts 17 + 12 = 29 bytes on. Only
        // the first 17 bytes are kept, so the values themselves are not compared.
        for (qsizetype i = 0; i + 17 <= segment.size();) {
            int values = 0;
            for (int k = 1; k <= 16; ++k) values += static_cast<unsigned char>(segment[i + k]);
            huffman.push_back(segment.mid(i, 17));
            i += 17 + values;
        }
    }
    const std::vector<QByteArray> expected{StandardHuffmanCounts(0x00), StandardHuffmanCounts(0x10),
                                           StandardHuffmanCounts(0x01), StandardHuffmanCounts(0x11)};
    EXPECT_EQ(huffman, expected);
}

TEST(JpegImage, StandardDecoderReadsItBackAtItsSize) {
    const QImage picture = TestPicture();
    // Data that cannot be decoded gives a null image, whose size fails the assertion below before
    // any pixel is read.
    const QImage decoded = QImage::fromData(Encode(picture), "JPEG").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(decoded.size(), picture.size());
    // Quality 95: every pixel close to the original away from the hard edges.
    int worst = 0;
    // Starting at 4 with a step of 16 samples each square once, 4 pixels in from its left and top
    // edges, where the jump in blue disturbs the result least.
    for (int y = 4; y < picture.height(); y += 16)
        for (int x = 4; x < picture.width(); x += 16) {
            const QRgb a = picture.pixel(x, y), b = decoded.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
        }
    EXPECT_LE(worst, 8);
}

// The comparison is byte for byte, so cjpeg must use the same quality and the same DCT method;
// another DCT rounds differently and would change the coefficients.
TEST(JpegImage, SameBytesAsTheReferenceEncoderWithFloatDct) {
    QTemporaryDir temp;
    const QImage picture = TestPicture(333, 101);  // sizes that are no multiple of the 16-pixel blocks
    const QString ppm = temp.filePath("in.ppm");
    // PPM stores the 24-bit pixels without loss, so both encoders start from the same colours.
    ASSERT_TRUE(picture.convertToFormat(QImage::Format_RGB888).save(ppm, "PPM"));
    QProcess cjpeg;
    cjpeg.start("cjpeg", {"-quality", "95", "-dct", "float", ppm});
    // The wait also returns false when the program could not be started, so a missing cjpeg fails
    // here with the hint.
    ASSERT_TRUE(cjpeg.waitForFinished(30000)) << "cjpeg (libjpeg-turbo-progs) is needed";
    ASSERT_EQ(cjpeg.exitCode(), 0);
    const QByteArray reference = cjpeg.readAllStandardOutput();
    ASSERT_FALSE(reference.isEmpty());
    // 32-bit RGB is encoded as it lies in memory, other formats converted
    // first: the same bytes either way.
    for (const QImage::Format format :
         {QImage::Format_RGB32, QImage::Format_RGB888, QImage::Format_ARGB32_Premultiplied})
        EXPECT_TRUE(Encode(picture.convertToFormat(format)) == reference) << format;
}

TEST(JpegImage, EncoderRefusalGivesItsMessageNumber) {
    struct Refusal {
        QImage image;
        int code;
    };
    // The two images lie just outside what libjpeg accepts: one has no pixels, the other is a
    // single column too wide.
    const Refusal refusals[] = {
        {QImage(), JERR_EMPTY_IMAGE},
        {QImage(JPEG_MAX_DIMENSION + 1, 1, QImage::Format_RGB32), JERR_IMAGE_TOO_BIG}};
    for (const Refusal& refusal : refusals) {
        try {
            Encode(refusal.image);
            // Reached only if Encode returns. An exception of another type is not caught here and
            // fails the test as well.
            ADD_FAILURE() << "encoded an image that libjpeg refuses";
        } catch (const kestova::EJPEG& error) {
            EXPECT_EQ(error.Code(), refusal.code);
            EXPECT_EQ(error.Message(), QString("JPEG error #%1").arg(refusal.code));
        }
    }
}

class JpegFile : public ::testing::Test {
protected:
    // The default picture is a valid one, so a failure can come only from creating the file. The
    // message must name the path, then give a reason without a closing full stop.
    void SaveExpectingCreateError(const QString& path, const QImage& image = TestPicture(40, 30)) {
        TJPEGImage jpeg;
        jpeg.Assign(image);
        try {
            jpeg.SaveToFile(path);
            ADD_FAILURE() << "saved to " << path.toStdString();
        } catch (const kestova::EFCreateError& error) {
            EXPECT_TRUE(error.Message().startsWith("Cannot create file \"" + path + "\". ")) << error.what();
            EXPECT_FALSE(error.Message().endsWith('.'));
        }
    }
    // GoogleTest builds a new fixture for each test, so each one starts with an empty folder that
    // is removed at its end.
    QTemporaryDir temp;
};

TEST_F(JpegFile, ReplacesAnExistingPicture) {
    const QString path = temp.filePath("20131014.jpg");
    {
        // The inner block closes the file, and so flushes it, before the save replaces it.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older picture");
    }
    TJPEGImage jpeg;
    jpeg.CompressionQuality = 95;
    jpeg.Assign(TestPicture(50, 20));
    jpeg.SaveToFile(path);
    // Encoding again after the save must give the same bytes, so this also relies on the image
    // staying assigned.
    EXPECT_EQ(ReadAll(path), jpeg.Encode());
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files), QStringList{"20131014.jpg"}) << "no temporary left";
}

TEST_F(JpegFile, MissingFolderCreatesNeitherFolderNorPicture) {
    const QString path = temp.filePath("LOG/20131014.jpg");
    SaveExpectingCreateError(path);
    EXPECT_FALSE(QFileInfo::exists(temp.filePath("LOG")));
}

TEST_F(JpegFile, FolderOfThePicturesNameIsLeftAlone) {
    const QString path = temp.filePath("20131014.jpg");
    // The subfolder makes the folder non-empty, so a save that cleared the way for its file would
    // be noticed.
    ASSERT_TRUE(QDir().mkpath(path + "/inside"));
    SaveExpectingCreateError(path);
    EXPECT_TRUE(QFileInfo::exists(path + "/inside"));
}

TEST_F(JpegFile, ReadOnlyFolderLeavesTheOldPictureUnchanged) {
    const QString folder = temp.filePath("LOG");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/20131014.jpg";
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older picture");
    }
    // Binding the folder onto itself makes it a mount of its own, so the read-only flag can be set
    // on it without touching the rest of the file system.
    const QByteArray where = QFile::encodeName(folder);
    // As root, permissions stop nothing: a read-only bind mount does.
    if (::mount(where.constData(), where.constData(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot bind-mount here";
    // A second call is needed because the first bind ignores the read-only flag; only a remount
    // applies it.
    const bool readOnly =
        ::mount(nullptr, where.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    if (readOnly) SaveExpectingCreateError(path);
    ::umount(where.constData());
    // The skip returns from the test, so it waits until the folder is unmounted; otherwise the
    // mount would stay and block the removal of the temporary folder.
    if (!readOnly) GTEST_SKIP() << "cannot remount read-only here";
    EXPECT_EQ(ReadAll(path), QByteArray("an older picture"));
}

TEST_F(JpegFile, EncoderFailureLeavesTheOldPictureUnchanged) {
    const QString path = temp.filePath("20131014.jpg");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older picture");
    }
    TJPEGImage jpeg;
    // The null image makes the encoder throw, and the old file must survive that, so it must not
    // be truncated before encoding has succeeded.
    jpeg.Assign(QImage());
    EXPECT_THROW(jpeg.SaveToFile(path), kestova::EJPEG);
    EXPECT_EQ(ReadAll(path), QByteArray("an older picture"));
}

}  // namespace
