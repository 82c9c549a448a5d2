// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The look of the theme "Cobalt XEMedia": Qt's Fusion style with a palette of
// cobalt blues and light text. The finer points (the header panel, buttons,
// the calendar's title bar) come from the theme's style sheet.

#include <QPalette>
#include <QProxyStyle>

class TCobaltStyle : public QProxyStyle {
    Q_OBJECT
public:
    TCobaltStyle();

    QPalette standardPalette() const override;

    // The palette alone, for callers that compare against it.
    static QPalette CobaltPalette();
};
