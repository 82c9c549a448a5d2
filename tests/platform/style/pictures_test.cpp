// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The pictures compiled into the program load with the formats Qt brings.

#include <gtest/gtest.h>
#include <QIcon>
#include <QImage>
#include <QImageReader>

namespace {

TEST(Pictures, IconIs32By32WithAlpha) {
    QImageReader reader(":/kestova.png");
    const QImage icon = reader.read();
    ASSERT_FALSE(icon.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(icon.size(), QSize(32, 32));
    EXPECT_TRUE(icon.hasAlphaChannel());
    EXPECT_EQ(icon.depth(), 32);
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << "the corners stay transparent";
    EXPECT_EQ(qAlpha(icon.pixel(16, 16)), 255);
}

TEST(Pictures, HeaderIsA106By88GifWithTransparentColour) {
    // Qt decodes GIF through an image format plugin, so a missing plugin is reported here by
    // itself and not as an unreadable picture further down.
    ASSERT_TRUE(QImageReader::supportedImageFormats().contains("gif"));
    QImageReader reader(":/header.gif");
    // The format is asked before read(), because the reader finds it by looking at data still to
    // be read and gives an empty name once the picture is consumed.
    EXPECT_EQ(reader.format(), "gif");
    const QImage header = reader.read();
    ASSERT_FALSE(header.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(header.size(), QSize(106, 88));
    EXPECT_TRUE(header.hasAlphaChannel());
    EXPECT_EQ(qAlpha(header.pixel(0, 0)), 0);
    // Row 44 is halfway down the 88 rows.
    EXPECT_EQ(qAlpha(header.pixel(44, 44)), 255);
}

}  // namespace
