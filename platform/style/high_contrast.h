// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Whether the user asked for high contrast, so that the desktop's palette
// and fonts win over the theme's. In order:
//  1. KESTOVA_HIGH_CONTRAST=1 in the environment asks for it, =0 refuses it
//     (for a desktop that tells nothing, or tells it wrong);
//  2. with Qt 6.10 and later, Qt's own reading of the desktop
//     (QStyleHints::accessibility()->contrastPreference());
//  3. before Qt 6.10, the desktop portal's "contrast" setting of the
//     "org.freedesktop.appearance" namespace (1 for high contrast), which
//     GNOME and KDE Plasma fill in, asked once on the session bus when a
//     portal is running there (never started for the question).
// Read once, at start-up; a change takes a new start.

#include <QString>
#include <optional>

namespace kestova {

// The opt-in's verdict: true or false for "1" or "0", none for anything else.
std::optional<bool> HighContrastSetting(const QString& value);

bool HighContrastRequested();

}  // namespace kestova
