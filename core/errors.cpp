// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/errors.h"

#include <cstring>

namespace kestova {

// The order of the members matters: message_ is declared before utf8_, so it already holds the
// moved text when the UTF-8 copy behind what() is made from it.
Exception::Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}

// Both values go in by one arg call, so a path that itself contains "%2" stays as it is; chained
// calls would put the description into it.
EFOpenError::EFOpenError(const QString& path, const QString& systemDescription)
    : EFileStreamError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, systemDescription)) {}

EFCreateError::EFCreateError(const QString& path, const QString& systemDescription)
    : EFileStreamError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, systemDescription)) {}

EWriteError::EWriteError() : EFilerError(QStringLiteral("Stream write error")) {}

EConvertError EConvertError::InvalidFloat(const QString& text) {
    return EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

EJPEG::EJPEG(int code) : Exception(QStringLiteral("JPEG error #%1").arg(code)), code_(code) {}

EInvalidOperation EInvalidOperation::TextExceedsMemoCapacity() {
    return EInvalidOperation(QStringLiteral("Text exceeds memo capacity"));
}

QString SystemErrorDescription(int errorNumber) {
    char buffer[256];
    // GNU strerror_r may return a static string instead of filling the buffer.
    const char* text = strerror_r(errorNumber, buffer, sizeof buffer);
    // The text may lie in the local buffer, so it is copied into a QString before returning. The
    // loop then strips any mix of trailing stops and blanks: "Failed. ." becomes "Failed".
    QString description = QString::fromLocal8Bit(text);
    while (description.endsWith(u'.') || description.endsWith(u' ')) description.chop(1);
    return description;
}

}  // namespace kestova
