// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The fonts the widget tests draw with: the faces the package's font
// dependencies bring, and no other, whatever the machine has installed, so
// that a test's verdict on a picture or a caption's width is the same on a
// minimal system and on a desktop with thousands of fonts.

#pragma once

#include <QString>
#include <QStringList>

namespace kestova::test {

// Lays out in folder a fontconfig file under which the process sees only the
// package fonts (found where the machine's fontconfig has them, under the
// machine's usual rules: aliases, hinting) and points FONTCONFIG_FILE at it.
// Call it before the application starts: fontconfig reads its file once.
// Returns what is missing, empty when every face was found.
QStringList UsePackageFontsOnly(const QString& folder);

}  // namespace kestova::test
