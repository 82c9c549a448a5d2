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

// The names of the bundled themes.
QStringList StyleNames();

// "Style '<name>' not found", the text of the message TrySetStyle shows.
QString StyleNotFoundMessage(const QString& name);

}  // namespace TStyleManager
