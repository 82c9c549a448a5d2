// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Thread: runs on the probe's worker thread, never on the window's.

#include "platform/wbem/ping_status_query.h"

#include "platform/wbem/ping_status_class.h"

#include <vector>

namespace kestova::wbem {

namespace {

// Type says which of the other members is filled: Text for Name and Number, Unescaped for String,
// neither for Comma and Equals. Unescaping can drop characters, so a string needs storage of its
// own instead of a view.
struct Token {
    enum class Kind { Name, String, Number, Comma, Equals } Type;
    // A name as written and a number's digits, in the query's text (which
    // outlives the tokens); a string unescaped.
    QStringView Text;
    QString Unescaped;
};

bool IsNameStart(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}
bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
bool IsSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Splits the query into tokens; empty when a character belongs to none (an
// unterminated literal, a backslash at its very end, an unknown symbol).
std::optional<std::vector<Token>> Tokenize(QStringView wql) {
    std::vector<Token> tokens;
    // The probe's query has 14 tokens.
    tokens.reserve(16);
    const qsizetype n = wql.size();
    qsizetype i = 0;
    // Each branch either moves i forward or returns, so the loop ends. Tokens need no space
    // between them: "12ab" becomes the number 12 followed by the name ab, and it is left to the
    // parser to refuse that.
    while (i < n) {
        const QChar c = wql[i];
        if (IsSpace(c)) {
            ++i;
        } else if (IsNameStart(c)) {
            const qsizetype start = i;
            while (i < n && (IsNameStart(wql[i]) || IsDigit(wql[i]))) ++i;
            tokens.push_back({Token::Kind::Name, wql.sliced(start, i - start), {}});
        } else if (IsDigit(c)) {
            const qsizetype start = i;
            while (i < n && IsDigit(wql[i])) ++i;
            tokens.push_back({Token::Kind::Number, wql.sliced(start, i - start), {}});
        } else if (c == u'"' || c == u'\'') {
            // A backslash takes the character after it as it stands.
            QString text;
            ++i;
            // Only the quote that opened the literal closes it; the other kind is ordinary text
            // inside.
            while (i < n && wql[i] != c) {
                if (wql[i] == u'\\') {
                    // Steps onto the escaped character, which the line below then appends without
                    // testing it. So 'a\'b' yields a'b and a doubled backslash yields one.
                    if (++i == n) return std::nullopt;
                }
                text += wql[i++];
            }
            // The loop above stopped at the end of the text, not at a closing quote.
            if (i == n) return std::nullopt;
            ++i;
            tokens.push_back({Token::Kind::String, {}, std::move(text)});
        } else if (c == u',') {
            tokens.push_back({Token::Kind::Comma, {}, {}});
            ++i;
        } else if (c == u'=') {
            tokens.push_back({Token::Kind::Equals, {}, {}});
            ++i;
        } else {
            return std::nullopt;
        }
    }
    return tokens;
}

// A cursor over the tokens that moves only on a match, so a failed Take or TakeKeyword leaves the
// token for another attempt. It keeps a reference and hands out pointers into the vector, which
// must therefore outlive the reader and stay unchanged.
class Reader {
public:
    explicit Reader(const std::vector<Token>& tokens) : tokens_(tokens) {}

    bool AtEnd() const { return next_ == tokens_.size(); }
    const Token* Take(Token::Kind kind) {
        if (AtEnd() || tokens_[next_].Type != kind) return nullptr;
        return &tokens_[next_++];
    }
    bool TakeKeyword(QStringView keyword) {
        if (AtEnd() || tokens_[next_].Type != Token::Kind::Name ||
            tokens_[next_].Text.compare(keyword, Qt::CaseInsensitive) != 0)
            return false;
        ++next_;
        return true;
    }

private:
    const std::vector<Token>& tokens_;
    size_t next_ = 0;
};

// Reads one or more names separated by commas and stops at the first token that is not a comma.
// After a trailing comma, as in "StatusCode, FROM", the word FROM is taken for a property, is not
// found in the class and fails the list.
std::optional<QStringList> ReadPropertyList(Reader& reader) {
    QStringList properties;
    do {
        const Token* name = reader.Take(Token::Kind::Name);
        if (!name) return std::nullopt;
        const std::optional<QString> property = PingStatusPropertyName(name->Text);
        if (!property) return std::nullopt;
        // Both sides are in the class's spelling, so the case-sensitive contains() also catches a
        // name repeated in another case; the first position is kept.
        if (!properties.contains(*property)) properties.append(*property);
    } while (reader.Take(Token::Kind::Comma));
    return properties;
}

// The token holds digits only, so no sign can occur. A number too large for 64 bits clears ok, and
// 65501 fails the limit while 65500 passes; the cast therefore cannot lose anything.
std::optional<uint32_t> ReadBufferSize(QStringView digits) {
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok);
    if (!ok || value > MaximumBufferSize) return std::nullopt;
    return static_cast<uint32_t>(value);
}

// One condition: Address = "literal" or BufferSize = number, each at most once.
bool ReadCondition(Reader& reader, PingStatusQuery& query, bool& haveAddress, bool& haveBufferSize) {
    const Token* name = reader.Take(Token::Kind::Name);
    if (!name || !reader.Take(Token::Kind::Equals)) return false;
    // Once a condition has been read its flag closes this branch, so a second Address falls
    // through to the final false. Two successful calls thus mean that both conditions were given,
    // in whichever order.
    if (!haveAddress && name->Text.compare(u"Address", Qt::CaseInsensitive) == 0) {
        const Token* literal = reader.Take(Token::Kind::String);
        if (!literal) return false;
        query.Address = literal->Unescaped;
        haveAddress = true;
        return true;
    }
    if (!haveBufferSize && name->Text.compare(u"BufferSize", Qt::CaseInsensitive) == 0) {
        const Token* number = reader.Take(Token::Kind::Number);
        if (!number) return false;
        const std::optional<uint32_t> size = ReadBufferSize(number->Text);
        if (!size) return false;
        query.BufferSize = *size;
        haveBufferSize = true;
        return true;
    }
    return false;
}

}  // namespace

// Goes through the grammar from left to right and gives up at the first mismatch. An empty result
// carries QueryError::Syntax by default, so {} reports a syntax error.
ParsedQuery ParsePingStatusQuery(QStringView wql) {
    const std::optional<std::vector<Token>> tokens = Tokenize(wql);
    if (!tokens) return {};
    Reader reader(*tokens);

    PingStatusQuery query;
    if (!reader.TakeKeyword(u"SELECT")) return {};
    const std::optional<QStringList> properties = ReadPropertyList(reader);
    if (!properties) return {};
    query.Properties = *properties;

    if (!reader.TakeKeyword(u"FROM")) return {};
    const Token* className = reader.Take(Token::Kind::Name);
    if (!className) return {};
    // Reported as soon as the class name is read, whatever follows it. The property list comes
    // earlier, though, so a query with a property unknown to this class ends as a syntax error
    // even when it names another class.
    if (className->Text.compare(PingStatusClassName, Qt::CaseInsensitive) != 0)
        return {std::nullopt, QueryError::UnknownClass};

    bool haveAddress = false;
    bool haveBufferSize = false;
    if (!reader.TakeKeyword(u"WHERE")) return {};
    if (!ReadCondition(reader, query, haveAddress, haveBufferSize)) return {};
    if (!reader.TakeKeyword(u"AND")) return {};
    if (!ReadCondition(reader, query, haveAddress, haveBufferSize)) return {};
    // Anything after the second condition, even one more token, makes the query invalid.
    if (!reader.AtEnd()) return {};
    // Error means nothing here, since Query is set.
    return {query, QueryError::Syntax};
}

}  // namespace kestova::wbem
