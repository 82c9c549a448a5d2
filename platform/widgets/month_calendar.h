// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The month calendar: a single selected day, 9 October 2013 at creation,
// today circled when its month shows, no today line, the locale's first day
// of the week, no limits. OnClick runs for every left click pressed and
// released inside the calendar (days, arrows and title alike), after the
// calendar has handled it; not for the second click of a double click, never
// for a keyboard move.
//
// Paging to another month (the arrows, the month and year pickers of the
// header, the mouse wheel) moves the selection with it, as the Windows month
// calendar does: to the same day of the month shown, or to that month's last
// day when it is shorter. The day grid takes no typed characters: it has no
// date-entry box, and a printable key typed on it without Ctrl, Alt or Meta
// goes on to the calendar's parents, so the window's accelerators work there
// without Alt, as on a button.
//
// From the keyboard, Enter, Return or Space on the day grid chooses the day
// selected there: OnDayChosen runs, as OnClick does for a click, once the
// calendar has handled the key. The arrows and Page Up/Down only move the
// selection. A focused grid rings its selected day, so the keyboard's place
// shows; weekend days and the days of the months beside the one shown get
// colours that read on the palette's base, light or dark.

#include <QCalendarWidget>
#include <QColor>
#include <QDate>
#include <functional>

class TMonthCalendar : public QCalendarWidget {
    Q_OBJECT
public:
    explicit TMonthCalendar(QWidget* parent = nullptr);

    QDate Date() const { return selectedDate(); }
    void SetDate(const QDate& date) { setSelectedDate(date); }

    std::function<void()> OnClick;
    std::function<void()> OnDayChosen;

    // Names the calendar and its day grid for assistive technologies.
    void SetAccessibleName(const QString& name);

    // The day grid, the widget that has the focus while the calendar has it.
    QWidget* DayGrid() const { return focusProxy(); }

    // The colour of the ring drawn around today's day.
    static QColor TodayRingColor();
    // The weekend days' text on a ground of the given colour.
    static QColor WeekendTextColor(const QColor& ground);

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;

private:
    void FollowPage(int year, int month);
    bool PassesOnTypedCharacter(const QObject* watched, const QEvent* event) const;
    bool ChoosesDay(const QObject* watched, const QEvent* event) const;
    void NameControls();
    void FollowPalette();
    void WatchMouse(QObject* object);
    bool Contains(const QObject* object) const;

    // A left press seen inside the calendar whose release is still to come.
    bool leftPressed_ = false;
};
