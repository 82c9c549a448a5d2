// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Thread: runs on the probe's worker thread, never on the window's.

#include "platform/wbem/ping_status_record.h"

#include "platform/wbem/ping_status_class.h"

namespace kestova::wbem {

QString QuotedValue(QStringView text) {
    QString quoted;
    quoted.reserve(text.size() + 2);
    quoted += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
            case u'\\':
                quoted += u"\\\\";
                break;
            case u'"':
                quoted += u"\\\"";
                break;
            case u'\t':
                quoted += u"\\t";
                break;
            case u'\n':
                quoted += u"\\n";
                break;
            case u'\r':
                quoted += u"\\r";
                break;
            default:
                if (c.unicode() < 32 || c.unicode() == 127)
                    quoted += QStringLiteral("\\x%1").arg(c.unicode(), 4, 16, QChar(u'0'));
                else
                    quoted += c;
        }
    }
    quoted += u'"';
    return quoted;
}

namespace {

// A QString over text that lives as long as the program: no copy.
QString Constant(std::u16string_view text) {
    return QString::fromRawData(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

constexpr std::size_t kAddress = PingStatusPropertyIndex(u"Address");
constexpr std::size_t kBufferSize = PingStatusPropertyIndex(u"BufferSize");
constexpr std::size_t kResolutionStatus = PingStatusPropertyIndex(u"PrimaryAddressResolutionStatus");
constexpr std::size_t kProtocolAddress = PingStatusPropertyIndex(u"ProtocolAddress");
constexpr std::size_t kStatusCode = PingStatusPropertyIndex(u"StatusCode");
constexpr std::size_t kResponseTime = PingStatusPropertyIndex(u"ResponseTime");
static_assert(kAddress < PingStatusPropertyNames.size() && kBufferSize < PingStatusPropertyNames.size() &&
              kResolutionStatus < PingStatusPropertyNames.size() &&
              kProtocolAddress < PingStatusPropertyNames.size() &&
              kStatusCode < PingStatusPropertyNames.size() && kResponseTime < PingStatusPropertyNames.size());

}  // namespace

PingStatusRecord::PingStatusRecord(const PingStatusQuery& query, const PingOutcome& outcome) {
    // What the ping found, of which only the selected properties are kept.
    const auto found = [&outcome](std::size_t property) -> std::optional<QString> {
        if (property == kResolutionStatus)
            return QString::number(outcome.Resolved ? 0 : ResolutionHostNotFound);
        if (property == kProtocolAddress && outcome.Resolved) return QuotedValue(outcome.ProtocolAddress);
        if (property == kStatusCode && outcome.StatusCode) return QString::number(*outcome.StatusCode);
        if (property == kResponseTime && outcome.ResponseTime) return QString::number(*outcome.ResponseTime);
        return std::nullopt;
    };
    for (const QString& property : query.Properties) {
        const std::optional<std::size_t> index = FindPingStatusProperty(property);
        if (!index) continue;
        if (std::optional<QString> value = found(*index)) values_[*index] = std::move(value);
    }

    // The key properties always stand in the object.
    values_[kAddress] = QuotedValue(query.Address);
    values_[kBufferSize] = QString::number(query.BufferSize);
    for (const DefaultProperty& key : PingStatusKeyDefaults()) {
        const std::size_t index = PingStatusPropertyIndex(key.Name);
        if (index < values_.size()) values_[index] = Constant(key.Value);
    }
}

QString PingStatusRecord::ObjectText() const {
    QString text;
    text.reserve(512);
    text += u"\ninstance of Win32_PingStatus\n{\n";
    for (std::size_t index = 0; index < values_.size(); ++index) {
        if (!values_[index]) continue;
        text += u'\t';
        text += Constant(PingStatusPropertyNames[index]);
        text += u" = ";
        text += *values_[index];
        text += u";\n";
    }
    text += u"};\n";
    return text;
}

}  // namespace kestova::wbem
