// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The look of the theme "Cobalt XEMedia": Qt's Fusion style with a palette of
// cobalt blues and light text. The finer points (the header panel, buttons,
// the calendar's title bar) come from the theme's style sheet. A focused
// text or spin field gets a pale ring (FocusRingColor): Fusion's own focus
// frame, in a shade of the selection's deep blue, hardly shows on the
// theme's dark ground.

#include <QCalendarWidget>
#include <QIcon>
#include <QPalette>
#include <QProxyStyle>

class TCobaltStyle : public QProxyStyle {
    Q_OBJECT
public:
    TCobaltStyle();

    QPalette standardPalette() const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

    // A month calendar's arrows come from the icon theme, whose first lookup
    // was the costliest step of building the window, and the calendar asks
    // for them as it is built. The window goes to the tray as soon as it has
    // shown, before anything of it is painted, so a calendar gets no arrows
    // until one of its arrow buttons is first painted; it then gets those
    // the same request answers, before the button paints.
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

    // The ring of a focused field: 8:1 against its unfocused frame, 6.3:1
    // against the page around it.
    static QColor FocusRingColor();

    // The palette alone, for callers that compare against it.
    static QPalette CobaltPalette();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void GiveArrows(QCalendarWidget* calendar);

    // While GiveArrows fetches a calendar's arrows.
    bool givingArrows_ = false;
};
