// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/jpeg/jpeg_image.h"

#include "core/io/file_replace.h"
#include "core/text/text_file.h"
#include "platform/jpeg/jpeg_encoder.h"

void TJPEGImage::Assign(const QImage& image) {
    // 24-bit colour: whatever alpha the image has plays no part. 32-bit RGB,
    // what the chart draws, is encoded as it is.
    pixels_ = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB888);
}

QByteArray TJPEGImage::Encode() const {
    return kestova::jpeg::EncodeRgb(pixels_, CompressionQuality);
}

void TJPEGImage::SaveToFile(const QString& path) const {
    // Encoded before the file is touched: an encoder failure leaves any
    // existing picture as it was.
    kestova::ReplaceFile(path, Encode());
}

void TJPEGImage::SaveToFile(const kestova::FolderPlace& place, const QByteArray& name) const {
    kestova::ReplaceFile(place, name, Encode());
}
