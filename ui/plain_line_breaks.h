// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Makes Shift+Enter in a plain-text field start a new line like Enter. Qt
// would put a line separator (U+2028) inside the line instead, which the
// notes file would keep as that character, not as a CR LF.

#include <QObject>

class PlainLineBreaks : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
