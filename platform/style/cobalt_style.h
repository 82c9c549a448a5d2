// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The look of the theme "Cobalt XEMedia": Qt's Fusion style with a palette of
// cobalt blues and light text. The finer points (the header panel, buttons,
// the calendar's title bar) come from the theme's style sheet. A focused
// text or spin field gets a pale ring (FocusRingColor): Fusion's own focus
// frame, in a shade of the selection's deep blue, hardly shows on the
// theme's dark ground.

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

    // The ring of a focused field: 8:1 against its unfocused frame, 6.3:1
    // against the page around it.
    static QColor FocusRingColor();

    // The palette alone, for callers that compare against it.
    static QPalette CobaltPalette();
};
