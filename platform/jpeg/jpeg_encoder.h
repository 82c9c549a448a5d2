// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The one call into libjpeg: RGB pixels to a baseline JFIF 1.01 file
// (density unit 0, 1 x 1), YCbCr with 4:2:0 sampling, the standard tables
// scaled to the quality (limited to baseline values), standard Huffman
// tables and the floating-point DCT. Byte for byte what
// `cjpeg -quality <q> -dct float` writes for the same pixels.

#include <QByteArray>
#include <QImage>

namespace kestova::jpeg {

// The image must be in QImage::Format_RGB888 or QImage::Format_RGB32 (whose
// unused byte plays no part). Throws EJPEG with the library's
// message number when libjpeg refuses it, e.g. an empty or oversized image.
QByteArray EncodeRgb(const QImage& rgb, int quality);

}  // namespace kestova::jpeg
