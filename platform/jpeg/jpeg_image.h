// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The JPEG picture: pixels taken from an image and written through libjpeg
// as a baseline JFIF 1.01 file, YCbCr 4:2:0, standard Huffman tables, float
// DCT, at the quality set.

#include "core/io/folder_place.h"

#include <QByteArray>
#include <QImage>
#include <QString>

class TJPEGImage {
public:
    int CompressionQuality = 75;  // 1..100

    // Takes a copy of the image's pixels.
    void Assign(const QImage& image);

    // The JPEG data. Throws EJPEG with the library's message number.
    QByteArray Encode() const;

    // Creates or replaces the file crash-safely. Throws EFCreateError,
    // EWriteError or EJPEG; a failure leaves an existing file unchanged.
    void SaveToFile(const QString& path) const;
    // The same for a name relative to a held folder.
    void SaveToFile(const kestova::FolderPlace& place, const QByteArray& name) const;

private:
    QImage pixels_;
};
