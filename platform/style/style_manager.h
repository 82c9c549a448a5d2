// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The named visual themes of the program. "Cobalt XEMedia" is bundled: a
// style sheet and palette of our own under that name.

#include <QString>
#include <QStringList>

namespace TStyleManager {

// Applies the named theme to the application. When no theme has that name it
// returns false and, if asked, shows "Style '<name>' not found" in a message
// with a close button. Names are matched without regard to case. When the
// user asks for high contrast (high_contrast.h), a known name changes
// nothing: the desktop's look stays, and the call succeeds.
bool TrySetStyle(const QString& name, bool showErrorDialog = true);

// True when the last successful TrySetStyle kept the desktop's look, as a
// request for high contrast makes it: the window then takes its colours
// from the desktop's palette, also where it sets its own otherwise.
bool KeptDesktopLook();

// The names of the bundled themes.
QStringList StyleNames();

// "Style '<name>' not found", the text of the message TrySetStyle shows.
QString StyleNotFoundMessage(const QString& name);

}  // namespace TStyleManager
