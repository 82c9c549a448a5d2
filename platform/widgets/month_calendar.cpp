// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/widgets/month_calendar.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QTextCharFormat>
#include <QTimer>
#include <QWidget>
#include <algorithm>

// Bright enough to stand out on light and on cobalt backgrounds alike.
QColor TMonthCalendar::TodayRingColor() {
    return QColor(240, 84, 64);
}

QColor TMonthCalendar::WeekendTextColor(const QColor& ground) {
    // Qt's pure red reads at 2.2:1 to 3.5:1 on the theme's blues; a light
    // red on a dark ground and a deep one on a light ground keep weekends
    // red at 4.5:1 or more.
    return ground.lightnessF() < 0.5 ? QColor(0xff, 0xa3, 0x9a) : QColor(0xb0, 0x00, 0x00);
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
    NameControls();
    FollowPalette();
}

void TMonthCalendar::SetAccessibleName(const QString& name) {
    setAccessibleName(name);
    if (DayGrid()) DayGrid()->setAccessibleName(name);
}

void TMonthCalendar::NameControls() {
    // The arrows show only a picture, the year field nothing but digits.
    const struct {
        const char* object;
        const char* name;
    } names[] = {
        {"qt_calendar_prevmonth", "Mes anterior"}, {"qt_calendar_nextmonth", "Mes siguiente"},
        {"qt_calendar_monthbutton", "Mes"},        {"qt_calendar_yearbutton", "Año"},
        {"qt_calendar_yearedit", "Año"},
    };
    for (const auto& entry : names) {
        if (auto* control = findChild<QWidget*>(QString::fromLatin1(entry.object)))
            control->setAccessibleName(QString::fromUtf8(entry.name));
    }
}

void TMonthCalendar::FollowPalette() {
    // Days of the neighbouring months are drawn in the grid's disabled
    // text colour, which a theme makes faint on purpose; three fifths of the
    // way from the base to the text they stay apart from this month's days
    // and readable (5.3:1 on the theme's base).
    QWidget* grid = DayGrid();
    if (!grid) return;
    QPalette colours = palette();
    const QColor text = colours.color(QPalette::Active, QPalette::Text);
    const QColor base = colours.color(QPalette::Active, QPalette::Base);
    const auto between = [](int from, int to) { return (from * 2 + to * 3) / 5; };
    colours.setColor(QPalette::Disabled, QPalette::Text,
                     QColor(between(base.red(), text.red()), between(base.green(), text.green()),
                            between(base.blue(), text.blue())));
    grid->setPalette(colours);
    QTextCharFormat weekend = weekdayTextFormat(Qt::Saturday);
    weekend.setForeground(WeekendTextColor(base));
    setWeekdayTextFormat(Qt::Saturday, weekend);
    setWeekdayTextFormat(Qt::Sunday, weekend);
}

void TMonthCalendar::changeEvent(QEvent* event) {
    QCalendarWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) FollowPalette();
}

void TMonthCalendar::FollowPage(int year, int month) {
    // Qt pages without moving the selection; a selection already in the month
    // shown (a keyboard move, a day set from outside) stays where it is.
    const QDate selected = selectedDate();
    if (selected.year() == year && selected.month() == month) return;
    const QDate first(year, month, 1);
    setSelectedDate(first.addDays(std::min(selected.day(), first.daysInMonth()) - 1));
}

bool TMonthCalendar::ChoosesDay(const QObject* watched, const QEvent* event) const {
    if (event->type() != QEvent::KeyPress || watched != DayGrid()) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key->isAutoRepeat()) return false;
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space;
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
    if (ChoosesDay(watched, event)) {
        // Runs once the grid has handled the key, as a click's OnClick does.
        QTimer::singleShot(0, this, [this] {
            if (OnDayChosen) OnDayChosen();
        });
    }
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
    if (date == selectedDate() && DayGrid() && DayGrid()->hasFocus()) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        // In the selected text's colour, which any palette keeps well apart
        // from the selection's fill (5:1 or more in the theme): the focused day
        // stands out against the same day unfocused.
        const QColor ring = DayGrid()->palette().color(QPalette::Active, QPalette::HighlightedText);
        painter->setPen(QPen(ring, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(rect).adjusted(1, 1, -1, -1));
        painter->restore();
    }
    if (date != QDate::currentDate() || date.month() != monthShown() || date.year() != yearShown()) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(TodayRingColor(), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(rect.adjusted(1, 1, -2, -2));
    painter->restore();
}
