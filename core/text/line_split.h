// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The line rules of the logs, over UTF-16 text and over bytes alike: a line
// ends at CR LF, a lone CR or a lone LF; a NUL ends the text; a break at the
// very end makes no empty last line, and an empty text has no lines.

#include <QLatin1StringView>
#include <QList>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

#include <algorithm>
#include <type_traits>

namespace kestova {

namespace line_split_detail {

template <typename Unit>
bool IsStop(Unit unit) {
    return unit == Unit('\r') || unit == Unit('\n') || unit == Unit('\0');
}

// Whether a unit is at or below CR, as all three stops are.
template <typename Unit>
bool IsLow(Unit unit) {
    return std::make_unsigned_t<Unit>(unit) <= '\r';
}

// The first CR, LF or NUL at or after `from`, or `end`. The inner loop lets
// every unit above CR through with one comparison: the characters of a line.
template <typename Unit>
const Unit* NextStop(const Unit* from, const Unit* end) {
    for (;; ++from) {
        while (from < end && !IsLow(*from)) ++from;
        if (from == end || IsStop(*from)) return from;
    }
}

}  // namespace line_split_detail

// Calls onLine(start, length) for each line of [begin, end), in order; a
// line's start points into the text and excludes its break.
template <typename Unit, typename OnLine>
void ForEachLine(const Unit* begin, const Unit* end, OnLine&& onLine) {
    const Unit* start = begin;
    for (;;) {
        const Unit* const stop = line_split_detail::NextStop(start, end);
        // A last line without a break still counts.
        if (stop == end || *stop == Unit('\0')) {
            if (stop > start) onLine(start, qsizetype(stop - start));
            return;
        }
        onLine(start, qsizetype(stop - start));
        start = stop + 1;
        if (*stop == Unit('\r') && start < end && *start == Unit('\n')) ++start;
    }
}

// The lines of a text that arrives in pieces, found by the rules of
// ForEachLine as if the pieces were one text. Of a line that runs on into
// the next piece only its first `keptUnits` units are kept, so a line of any
// length costs no more memory than that: a reader that looks no further into
// a line gets the same line.
class PieceLines {
public:
    explicit PieceLines(qsizetype keptUnits) : keptUnits_(keptUnits) {}

    // Calls onLine(start, length) for each line that the piece completes.
    // Returns false once a NUL has ended the text: nothing after it counts.
    template <typename OnLine>
    bool Add(QStringView piece, OnLine&& onLine) {
        return Add(piece.utf16(), piece.utf16() + piece.size(), onLine);
    }

    // The same for a piece of UTF-16 units or of bytes that are each their
    // own character (ASCII): onLine is called with pointers to the piece's
    // units, or to UTF-16 units for a line begun in an earlier piece.
    template <typename Unit, typename OnLine>
    bool Add(const Unit* start, const Unit* const end, OnLine&& onLine) {
        // The LF of a CR LF whose CR ended the last piece.
        if (afterCr_ && start < end) {
            afterCr_ = false;
            if (*start == Unit('\n')) ++start;
        }
        for (;;) {
            const Unit* const stop = line_split_detail::NextStop(start, end);
            if (stop == end) {
                KeepHead(start, stop);
                return true;
            }
            if (*stop == Unit('\0')) {
                // Like a last line without a break.
                KeepHead(start, stop);
                Finish(onLine);
                return false;
            }
            if (head_.isEmpty()) {
                onLine(start, qsizetype(stop - start));
            } else {
                KeepHead(start, stop);
                onLine(QStringView(head_).utf16(), head_.size());
                head_.resize(0);
            }
            start = stop + 1;
            if (*stop == Unit('\r')) {
                if (start == end)
                    afterCr_ = true;
                else if (*start == Unit('\n'))
                    ++start;
            }
        }
    }

    // Calls onLine for the last line when it has no break after it.
    template <typename OnLine>
    void Finish(OnLine&& onLine) {
        if (!head_.isEmpty()) onLine(QStringView(head_).utf16(), head_.size());
        head_.resize(0);
    }

private:
    void KeepHead(const char16_t* from, const char16_t* to) {
        const qsizetype room = keptUnits_ - head_.size();
        if (room > 0)
            head_.append(reinterpret_cast<const QChar*>(from), std::min<qsizetype>(room, to - from));
    }
    void KeepHead(const char* from, const char* to) {
        const qsizetype room = keptUnits_ - head_.size();
        if (room > 0) head_.append(QLatin1StringView(from, std::min<qsizetype>(room, to - from)));
    }

    qsizetype keptUnits_;
    QString head_;          // the first units of the line not yet ended
    bool afterCr_ = false;  // the last piece ended in a CR
};

// Splits at CR LF, lone CR and lone LF; a break at the very end makes no empty
// last line, an empty text gives no lines, and a NUL ends the text.
QStringList SplitLines(QStringView text);

// The same lines as views into the text, without copying them.
QList<QStringView> SplitLineViews(QStringView text);

}  // namespace kestova
