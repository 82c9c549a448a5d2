// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Keeping a top-level window off the task bar. On X11 the window asks the
// window manager and the task bar to leave it out (_NET_WM_STATE_SKIP_TASKBAR,
// which every EWMH task bar honours, tint2 and the KDE and GNOME panels
// alike); Qt has no window flag for it. Elsewhere nothing happens.

class QWidget;

// Call before the window is first shown: the hint is read when it is mapped.
void KeepOffTaskBar(QWidget* window);
