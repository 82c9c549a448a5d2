// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The notice that no probe can be sent at all: the system allows this user
// no ping socket and the program holds no raw-socket capability. Every probe
// then logs -1 as usual; the notice tells the user, once per start, what is
// wrong and the one command that fixes it, the way a tray program speaks: a
// message from the tray icon, or a message box over the window where there is
// no tray (or no notification service to show the tray's message).

#include <QString>

class QWidget;
class TTrayIcon;

// The notice's caption and text for the executable at `executablePath`.
QString PingNoticeTitle();
QString PingNoticeText(const QString& executablePath);

// Shows the notice through `tray` when it can carry a message, else in a box
// that belongs to `window` and does not block it.
void ShowPingNotice(TTrayIcon& tray, QWidget& window, const QString& executablePath);
