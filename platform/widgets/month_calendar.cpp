// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/widgets/month_calendar.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <algorithm>

// Bright enough to stand out on light and on cobalt backgrounds alike.
QColor TMonthCalendar::TodayRingColor() {
    return QColor(240, 84, 64);
}

TMonthCalendar::TMonthCalendar(QWidget* parent) : QCalendarWidget(parent) {
    setSelectionMode(QCalendarWidget::SingleSelection);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setGridVisible(false);
    setFirstDayOfWeek(QLocale::system().firstDayOfWeek());
    // The widest span the calendar accepts; no date is out of reach.
    setDateRange(QDate(1, 1, 1), QDate(9999, 12, 31));
    setSelectedDate(QDate(2013, 10, 9));
    setCurrentPage(2013, 10);
    // Qt's box that opens when a digit or a letter is typed on the grid.
    setDateEditEnabled(false);
    connect(this, &QCalendarWidget::currentPageChanged, this, &TMonthCalendar::FollowPage);
    WatchMouse(this);
}

void TMonthCalendar::FollowPage(int year, int month) {
    // Qt pages without moving the selection; a selection already in the month
    // shown (a keyboard move, a day set from outside) stays where it is.
    const QDate selected = selectedDate();
    if (selected.year() == year && selected.month() == month) return;
    const QDate first(year, month, 1);
    setSelectedDate(first.addDays(std::min(selected.day(), first.daysInMonth()) - 1));
}

bool TMonthCalendar::PassesOnTypedCharacter(const QObject* watched, const QEvent* event) const {
    if (event->type() != QEvent::KeyPress || watched != DayGrid()) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    // The item view would search the days for the text and move the selection.
    return !key->text().isEmpty() && key->text()[0].isPrint();
}

void TMonthCalendar::WatchMouse(QObject* object) {
    object->installEventFilter(this);
    for (QObject* child : object->children()) WatchMouse(child);
}

bool TMonthCalendar::Contains(const QObject* object) const {
    for (; object; object = object->parent()) {
        if (object == this) return true;
    }
    return false;
}

bool TMonthCalendar::eventFilter(QObject* watched, QEvent* event) {
    // While the year is edited the base class filters the whole application
    // through this same function, so an event may come here twice and from
    // objects that are not ours. Each case below is idempotent and only looks
    // at the calendar's own objects, its popup menus included.
    if (!Contains(watched)) return QCalendarWidget::eventFilter(watched, event);
    if (PassesOnTypedCharacter(watched, event)) {
        // Filtered out and left unaccepted, the key goes on to the parents.
        event->ignore();
        return true;
    }
    switch (event->type()) {
        case QEvent::ChildAdded:
            // Menus and editors that the calendar makes later are watched too.
            WatchMouse(static_cast<QChildEvent*>(event)->child());
            break;
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) leftPressed_ = true;
            break;
        }
        case QEvent::MouseButtonDblClick:
            // The second press of a double click is no click of its own.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) leftPressed_ = false;
            break;
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton || !leftPressed_) break;
            leftPressed_ = false;
            const auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && widget->rect().contains(mouse->position().toPoint())) {
                // Runs once the calendar has handled the release: the day is
                // selected, the month paged.
                QTimer::singleShot(0, this, [this] {
                    if (OnClick) OnClick();
                });
            }
            break;
        }
        default:
            break;
    }
    return QCalendarWidget::eventFilter(watched, event);
}

void TMonthCalendar::paintCell(QPainter* painter, const QRect& rect, QDate date) const {
    QCalendarWidget::paintCell(painter, rect, date);
    if (date != QDate::currentDate() || date.month() != monthShown() || date.year() != yearShown()) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(TodayRingColor(), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(rect.adjusted(1, 1, -2, -2));
    painter->restore();
}
