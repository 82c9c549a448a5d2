#pragma once
// The month calendar: a single selected day, 9 October 2013 at creation,
// today circled when its month shows, no today line, the locale's first day
// of the week, no limits. OnClick runs for every left click pressed and
// released inside the calendar (days, arrows and title alike), after the
// calendar has handled it; not for the second click of a double click, never
// for a keyboard move.

#include <QCalendarWidget>
#include <QDate>
#include <functional>

class TMonthCalendar : public QCalendarWidget {
    Q_OBJECT
public:
    explicit TMonthCalendar(QWidget* parent = nullptr);

    QDate Date() const { return selectedDate(); }
    void SetDate(const QDate& date) { setSelectedDate(date); }

    std::function<void()> OnClick;
};
