// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/style/cobalt_style.h"

#include <QCalendarWidget>
#include <QColor>
#include <QEvent>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolButton>

// QProxyStyle takes ownership of the Fusion style made here and forwards to it whatever this class
// does not override.
TCobaltStyle::TCobaltStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {
    setObjectName(QStringLiteral("Cobalt XEMedia"));
}

namespace {

// Restores the painter's state afterwards, since the caller goes on drawing with the same painter.
void DrawFocusRing(const QRect& frame, QPainter* painter) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(TCobaltStyle::FocusRingColor(), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter->setBrush(Qt::NoBrush);
    // A pen 2 wide lies half on either side of its path, so the path is drawn in by 1: a frame 100
    // wide gets a path 98 wide, and the ring's outer edge meets the frame's. Without the inset,
    // half of the ring would fall outside the field.
    painter->drawRect(QRectF(frame).adjusted(1, 1, -1, -1));
    painter->restore();
}

}  // namespace

QPalette TCobaltStyle::standardPalette() const {
    return CobaltPalette();
}

QColor TCobaltStyle::FocusRingColor() {
    return QColor(0x8c, 0xc4, 0xff);
}

namespace {

// Set on a calendar once it has had its arrows.
constexpr char kArrowsGiven[] = "kestovaArrowsGiven";

// The object names QCalendarWidget gives its two month buttons. They are internal to Qt, so each
// lookup must allow for a missing button. The order counts: GiveArrows takes index 0 for the
// previous month and index 1 for the next.
constexpr const char* kArrowButtons[] = {"qt_calendar_prevmonth", "qt_calendar_nextmonth"};

// Matches only when the calendar itself is passed as the widget; an arrow asked for on behalf of
// another widget is answered as usual.
bool IsCalendarArrow(QStyle::StandardPixmap standardIcon, const QWidget* widget) {
    return (standardIcon == QStyle::SP_ArrowLeft || standardIcon == QStyle::SP_ArrowRight) &&
           qobject_cast<const QCalendarWidget*>(widget);
}

// Searches the calendar's children at any depth; null when no tool button has that name.
QToolButton* ArrowButton(const QCalendarWidget* calendar, const char* object) {
    return calendar->findChild<QToolButton*>(QString::fromLatin1(object));
}

// The calendar an arrow button belongs to.
QCalendarWidget* CalendarOf(const QObject* button) {
    // The button may sit inside a nested widget, so every ancestor is tried, not just the direct
    // parent.
    for (QObject* parent = button->parent(); parent; parent = parent->parent()) {
        if (auto* calendar = qobject_cast<QCalendarWidget*>(parent)) return calendar;
    }
    return nullptr;
}

}  // namespace

QIcon TCobaltStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                 const QWidget* widget) const {
    // An unmarked calendar gets an empty icon, which costs no theme lookup. Once GiveArrows has
    // marked it, or while givingArrows_ is set, the request goes through to the base style.
    if (!givingArrows_ && IsCalendarArrow(standardIcon, widget) && !widget->property(kArrowsGiven).toBool())
        return QIcon();
    return QProxyStyle::standardIcon(standardIcon, option, widget);
}

void TCobaltStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    auto* calendar = qobject_cast<QCalendarWidget*>(widget);
    // A widget can be polished more than once. A marked calendar has its arrows already and must
    // not get the filters back; for an unmarked one, installing the same filter again does not
    // make it run twice.
    if (!calendar || calendar->property(kArrowsGiven).toBool()) return;
    for (const char* object : kArrowButtons) {
        if (QToolButton* button = ArrowButton(calendar, object)) button->installEventFilter(this);
    }
}

// Takes the filters off so that the buttons stop calling into a style the calendar is leaving.
// Removing a filter that is not installed does nothing, so marked calendars need no check here.
void TCobaltStyle::unpolish(QWidget* widget) {
    if (auto* calendar = qobject_cast<QCalendarWidget*>(widget)) {
        for (const char* object : kArrowButtons) {
            if (QToolButton* button = ArrowButton(calendar, object)) button->removeEventFilter(this);
        }
    }
    QProxyStyle::unpolish(widget);
}

// A filter sees the event before the button does, so an icon set here is in place when the button
// draws itself. The paint event is passed on to the base class rather than swallowed.
bool TCobaltStyle::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint) {
        if (QCalendarWidget* calendar = CalendarOf(watched)) GiveArrows(calendar);
    }
    return QProxyStyle::eventFilter(watched, event);
}

void TCobaltStyle::GiveArrows(QCalendarWidget* calendar) {
    // Marked before the icons are fetched, so that standardIcon stops holding them back and a
    // later polish leaves the buttons alone.
    calendar->setProperty(kArrowsGiven, true);
    for (const char* object : kArrowButtons) {
        // Both buttons lose the filter, whichever painted first, as one pass fills both. Qt allows
        // removing a filter while it is running.
        if (QToolButton* button = ArrowButton(calendar, object)) button->removeEventFilter(this);
    }
    // The arrows as the calendar itself asks for them (the previous month's
    // points right in a right-to-left layout), through the calendar's style,
    // the style sheet's where one is set. Only a null arrow is filled: one
    // the calendar got otherwise stays.
    const bool rightToLeft = calendar->isRightToLeft();
    const struct {
        const char* object;
        StandardPixmap arrow;
    } arrows[] = {{kArrowButtons[0], rightToLeft ? SP_ArrowRight : SP_ArrowLeft},
                  {kArrowButtons[1], rightToLeft ? SP_ArrowLeft : SP_ArrowRight}};
    for (const auto& [object, arrow] : arrows) {
        QToolButton* button = ArrowButton(calendar, object);
        if (!button || !button->icon().isNull()) continue;
        givingArrows_ = true;
        // Passing the calendar as the widget repeats the kind of request standardIcon answered
        // with an empty icon before. The flag is up for this one call alone.
        const QIcon icon = calendar->style()->standardIcon(arrow, nullptr, calendar);
        givingArrows_ = false;
        button->setIcon(icon);
    }
}

void TCobaltStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const {
    // The base style draws first; the other way round, its frame would cover the ring.
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element == PE_FrameLineEdit && (option->state & State_HasFocus) && (option->state & State_Enabled))
        DrawFocusRing(option->rect, painter);
}

void TCobaltStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                      QPainter* painter, const QWidget* widget) const {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    // The option's rectangle covers the whole spin box, so the ring goes round the arrows as well
    // as the text.
    if (control == CC_SpinBox && (option->state & State_HasFocus) && (option->state & State_Enabled))
        DrawFocusRing(option->rect, painter);
}

QPalette TCobaltStyle::CobaltPalette() {
    const QColor window(0x23, 0x39, 0x5d);
    const QColor base(0x1a, 0x2c, 0x4a);
    const QColor button(0x2d, 0x4a, 0x7a);
    const QColor text(0xe8, 0xee, 0xf9);
    const QColor muted(0x8f, 0xa3, 0xc4);
    // A cobalt deep enough for white text on it: 6.6:1, and 5:1 or more
    // where the style lightens it into a gradient.
    const QColor highlight(0x24, 0x59, 0xb5);

    // The constructor derives every role from these two colours. A setColor call without a group
    // then sets its role for active, inactive and disabled widgets alike.
    QPalette palette(button, window);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window.lighter(115));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, QColor(0xff, 0xd0, 0x60));
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x8c, 0xc4, 0xff));
    palette.setColor(QPalette::LinkVisited, QColor(0xb8, 0xa8, 0xff));
    palette.setColor(QPalette::ToolTipBase, QColor(0x2d, 0x4a, 0x7a));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, muted);
    // The bevel shades follow the button colour: lighter(150) multiplies its HSV value by 1.5 and
    // darker(160) divides it by 1.6, so a value of 122 becomes about 183 for Light and 76 for
    // Dark. A changed button colour carries them along.
    palette.setColor(QPalette::Light, button.lighter(150));
    palette.setColor(QPalette::Midlight, button.lighter(125));
    palette.setColor(QPalette::Mid, button.darker(130));
    palette.setColor(QPalette::Dark, button.darker(160));
    palette.setColor(QPalette::Shadow, QColor(0x0b, 0x14, 0x24));
    // Disabled controls fade into the blue rather than turning grey.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(0x7d, 0x8f, 0xb0));
    // The colours for the disabled group must come after the calls without a group, which would
    // overwrite them. A disabled button takes the window's colour and so lies flat on it.
    palette.setColor(QPalette::Disabled, QPalette::Button, window);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x4a, 0x5d, 0x80));
    return palette;
}
