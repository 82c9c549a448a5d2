// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/style/cobalt_style.h"

#include <QColor>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

TCobaltStyle::TCobaltStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {
    setObjectName(QStringLiteral("Cobalt XEMedia"));
}

namespace {

void DrawFocusRing(const QRect& frame, QPainter* painter) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(TCobaltStyle::FocusRingColor(), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter->setBrush(Qt::NoBrush);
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

void TCobaltStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element == PE_FrameLineEdit && (option->state & State_HasFocus) && (option->state & State_Enabled))
        DrawFocusRing(option->rect, painter);
}

void TCobaltStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                      QPainter* painter, const QWidget* widget) const {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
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
    palette.setColor(QPalette::Light, button.lighter(150));
    palette.setColor(QPalette::Midlight, button.lighter(125));
    palette.setColor(QPalette::Mid, button.darker(130));
    palette.setColor(QPalette::Dark, button.darker(160));
    palette.setColor(QPalette::Shadow, QColor(0x0b, 0x14, 0x24));
    // Disabled controls fade into the blue rather than turning grey.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(0x7d, 0x8f, 0xb0));
    palette.setColor(QPalette::Disabled, QPalette::Button, window);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x4a, 0x5d, 0x80));
    return palette;
}
