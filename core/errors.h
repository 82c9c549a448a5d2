// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The error kinds of the program. Every failure that the program reports is
// one of these; the probe cycle traces them as "<ClassName>:<Message>" and the
// application-wide error box shows their message.

#include <QByteArray>
#include <QString>
#include <exception>

namespace kestova {

// The common base of every error kind below.
class Exception : public std::exception {
public:
    explicit Exception(QString message);
    const QString& Message() const { return message_; }
    // The kind's name as a trace line prints it, e.g. "EFCreateError".
    virtual const char* ClassName() const { return "Exception"; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

#define KESTOVA_ERROR_KIND(Kind, Base)                           \
    class Kind : public Base {                                   \
    public:                                                      \
        using Base::Base;                                        \
        const char* ClassName() const override { return #Kind; } \
    };

KESTOVA_ERROR_KIND(EStreamError, Exception)
KESTOVA_ERROR_KIND(EFileStreamError, EStreamError)
KESTOVA_ERROR_KIND(EFilerError, EStreamError)
KESTOVA_ERROR_KIND(EOutOfResources, Exception)
KESTOVA_ERROR_KIND(EEncodingError, Exception)

#undef KESTOVA_ERROR_KIND

// "Cannot open file "<path>". <system description>"
class EFOpenError : public EFileStreamError {
public:
    EFOpenError(const QString& path, const QString& systemDescription);
    const char* ClassName() const override { return "EFOpenError"; }
};

// "Cannot create file "<path>". <system description>"
class EFCreateError : public EFileStreamError {
public:
    EFCreateError(const QString& path, const QString& systemDescription);
    const char* ClassName() const override { return "EFCreateError"; }
};

// "Stream write error"
class EWriteError : public EFilerError {
public:
    EWriteError();
    const char* ClassName() const override { return "EWriteError"; }
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
    // "'<text>' is not a valid floating point value"
    static EConvertError InvalidFloat(const QString& text);
    const char* ClassName() const override { return "EConvertError"; }
};

// "JPEG error #<code>", the code being the encoder's message number.
class EJPEG : public Exception {
public:
    explicit EJPEG(int code);
    int Code() const { return code_; }
    const char* ClassName() const override { return "EJPEG"; }

private:
    int code_;
};

// "Text exceeds memo capacity" and other refused operations.
class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
    static EInvalidOperation TextExceedsMemoCapacity();
    const char* ClassName() const override { return "EInvalidOperation"; }
};

// Messages of the kinds above that several places raise.
inline constexpr const char* kNotEnoughTimers = "Not enough timers available";
inline constexpr const char* kCannotRemoveTrayIcon = "Cannot remove shell notification icon";
inline constexpr const char* kNoMappingForUnicode =
    "No mapping for the Unicode character exists in the target multi-byte code page";

// The operating system's own description of an errno value, without a
// trailing full stop or blank.
QString SystemErrorDescription(int errorNumber);

}  // namespace kestova
