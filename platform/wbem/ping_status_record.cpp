// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Thread: runs on the probe's worker thread, never on the window's.

#include "platform/wbem/ping_status_record.h"

#include "platform/wbem/ping_status_class.h"

#include <algorithm>

namespace kestova::wbem {

// Works one UTF-16 unit at a time and adds the surrounding quotes itself, so callers pass the bare
// text. The reserve covers text without escapes; each escape makes the string longer.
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
                // The code is padded to four hex digits: character 7 becomes \x0007 and 127
                // becomes \x007f. Tab, newline and carriage return have their short forms above.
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
QString Constant(const char16_t* text) {
    return QString::fromRawData(reinterpret_cast<const QChar*>(text), QStringView(text).size());
}

}  // namespace

// Replaces the value of a name already present, keeping its first spelling, or appends a new pair.
// This is what keeps names unique.
void PingStatusRecord::Set(const QString& name, QString value) {
    for (auto& [known, old] : values_) {
        if (known.compare(name, Qt::CaseInsensitive) == 0) {
            old = std::move(value);
            return;
        }
    }
    values_.emplace_back(name, std::move(value));
}

// Collects the selected results first, then the key properties, and sorts last because Set
// appends. At most 4 results, 2 keys from the query and 9 defaults make 15 entries, within the 16
// reserved. The sort ignores case, so Timeout stands before TimeStampRoute, which a comparison by
// character code would reverse.
PingStatusRecord::PingStatusRecord(const PingStatusQuery& query, const PingOutcome& outcome) {
    values_.reserve(16);
    // What the ping found, of which only the selected properties are kept.
    const auto found = [&outcome](const QString& property) -> std::optional<QString> {
        if (property.compare(u"PrimaryAddressResolutionStatus", Qt::CaseInsensitive) == 0)
            return QString::number(outcome.Resolved ? 0 : ResolutionHostNotFound);
        if (property.compare(u"ProtocolAddress", Qt::CaseInsensitive) == 0 && outcome.Resolved)
            return QuotedValue(outcome.ProtocolAddress);
        if (property.compare(u"StatusCode", Qt::CaseInsensitive) == 0 && outcome.StatusCode)
            return QString::number(*outcome.StatusCode);
        if (property.compare(u"ResponseTime", Qt::CaseInsensitive) == 0 && outcome.ResponseTime)
            return QString::number(*outcome.ResponseTime);
        // Also reached by a selected property that has no result, such as ResponseTime without a
        // reply time. It is then left out of the object; a key property is still added below.
        return std::nullopt;
    };
    for (const QString& property : query.Properties) {
        if (std::optional<QString> value = found(property)) Set(property, std::move(*value));
    }

    // The key properties always stand in the object.
    Set(Constant(u"Address"), QuotedValue(query.Address));
    Set(Constant(u"BufferSize"), QString::number(query.BufferSize));
    // These values are already in rendered form, quotes included, so they must not pass through
    // QuotedValue again.
    for (const DefaultProperty& key : PingStatusKeyDefaults()) Set(Constant(key.Name), Constant(key.Value));

    // In the order of the names, as the text lists them.
    std::sort(values_.begin(), values_.end(),
              [](const auto& a, const auto& b) { return a.first.compare(b.first, Qt::CaseInsensitive) < 0; });
}

// Writes the pairs as they stand, relying on the constructor for order and quoting. A pair Timeout
// and 1000 becomes a tab, then "Timeout = 1000;" and a newline.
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
