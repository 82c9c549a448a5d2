// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/jpeg/jpeg_encoder.h"

#include "core/errors.h"

#include <QSysInfo>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace kestova::jpeg {

namespace {

// Everything libjpeg touches lives here, outside the frame that calls
// setjmp, so nothing is left indeterminate after a longjmp back into it.
struct Compression {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    std::jmp_buf recovery{};
    int messageCode = 0;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    bool created = false;
};

// libjpeg's default error_exit ends the process. This one jumps back into
// Compress, which returns normally; the C++ exception is thrown only after
// libjpeg's frames are gone.
[[noreturn]] void LeaveOnError(j_common_ptr info) {
    auto* compression = reinterpret_cast<Compression*>(info->client_data);
    compression->messageCode = info->err->msg_code;
    std::longjmp(compression->recovery, 1);
}

// Warnings (corrupt-data notes) mean nothing when compressing; keep stderr quiet.
void IgnoreMessage(j_common_ptr) {}

// Holds no object with a destructor: a longjmp may leave it at any point.
bool Compress(Compression& c, const QImage& rgb, int quality) {
    c.info.err = jpeg_std_error(&c.errors);
    c.errors.error_exit = LeaveOnError;
    c.errors.output_message = IgnoreMessage;
    c.info.client_data = &c;
    if (setjmp(c.recovery) != 0) return false;

    jpeg_create_compress(&c.info);
    c.created = true;
    jpeg_mem_dest(&c.info, &c.buffer, &c.size);
    c.info.image_width = static_cast<JDIMENSION>(rgb.width());
    c.info.image_height = static_cast<JDIMENSION>(rgb.height());
    // 32-bit RGB goes in as it lies in memory, its fourth byte unused, so
    // the picture is not converted (Qt converts large images on a pool of
    // threads, which a short process starts only for that).
    const bool fourBytes = rgb.format() == QImage::Format_RGB32;
    c.info.input_components = fourBytes ? 4 : 3;
    c.info.in_color_space =
        fourBytes ? (QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB) : JCS_RGB;
    jpeg_set_defaults(&c.info);
    // The defaults already are these; they are the picture's format, so they
    // are stated rather than left to a library version.
    jpeg_set_colorspace(&c.info, JCS_YCbCr);
    c.info.comp_info[0].h_samp_factor = 2;
    c.info.comp_info[0].v_samp_factor = 2;
    for (int component = 1; component < 3; ++component) {
        c.info.comp_info[component].h_samp_factor = 1;
        c.info.comp_info[component].v_samp_factor = 1;
    }
    c.info.write_JFIF_header = TRUE;
    c.info.JFIF_major_version = 1;
    c.info.JFIF_minor_version = 1;
    c.info.density_unit = 0;
    c.info.X_density = 1;
    c.info.Y_density = 1;
    c.info.optimize_coding = FALSE;
    c.info.dct_method = JDCT_FLOAT;
    jpeg_set_quality(&c.info, quality, TRUE);

    jpeg_start_compress(&c.info, TRUE);
    while (c.info.next_scanline < c.info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(c.info.next_scanline)));
        jpeg_write_scanlines(&c.info, &row, 1);
    }
    jpeg_finish_compress(&c.info);
    return true;
}

}  // namespace

QByteArray EncodeRgb(const QImage& rgb, int quality) {
    Compression compression;
    const bool done = Compress(compression, rgb, quality);
    QByteArray bytes;
    if (done) bytes = QByteArray(reinterpret_cast<const char*>(compression.buffer), compression.size);
    if (compression.created) jpeg_destroy_compress(&compression.info);
    std::free(compression.buffer);
    if (!done) throw EJPEG(compression.messageCode);
    return bytes;
}

}  // namespace kestova::jpeg
