// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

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

PingStatusRecord::PingStatusRecord(const PingStatusQuery& query, const PingOutcome& outcome) {
    // What the ping found, of which only the selected properties are kept.
    std::map<QString, QString, ByName> found;
    found[QStringLiteral("PrimaryAddressResolutionStatus")] =
        QString::number(outcome.Resolved ? 0 : ResolutionHostNotFound);
    if (outcome.Resolved) found[QStringLiteral("ProtocolAddress")] = QuotedValue(outcome.ProtocolAddress);
    if (outcome.StatusCode) found[QStringLiteral("StatusCode")] = QString::number(*outcome.StatusCode);
    if (outcome.ResponseTime) found[QStringLiteral("ResponseTime")] = QString::number(*outcome.ResponseTime);
    for (const QString& property : query.Properties) {
        const auto value = found.find(property);
        if (value != found.end()) values_[property] = value->second;
    }

    // The key properties always stand in the object.
    values_[QStringLiteral("Address")] = QuotedValue(query.Address);
    values_[QStringLiteral("BufferSize")] = QString::number(query.BufferSize);
    for (const DefaultProperty& key : PingStatusKeyDefaults())
        values_[QString::fromUtf16(key.Name)] = QString::fromUtf16(key.Value);
}

QString PingStatusRecord::ObjectText() const {
    QString text;
    text.reserve(512);
    text += u"\ninstance of Win32_PingStatus\n{\n";
    for (const auto& [name, value] : values_) {
        text += u'\t';
        text += name;
        text += u" = ";
        text += value;
        text += u";\n";
    }
    text += u"};\n";
    return text;
}

}  // namespace kestova::wbem
