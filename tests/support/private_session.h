// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A test process of its own session: a developer runs the suite on a desktop
// where a copy of Kestova may be running on real files, with DISPLAY, a
// session bus and a runtime folder set. The suite must not read or write
// that copy's files, hand it a start, show anything on that desktop, or pass
// only because such a desktop is (or is not) there.

#pragma once

#include <QString>

namespace kestova::test {

// Points the XDG folders (runtime, data, config, cache, state) into folder,
// gives the process no session bus, and, unless a display platform was asked
// for in QT_QPA_PLATFORM, no display either. Call it before the application
// starts. Returns false when a folder could not be made.
bool UsePrivateSession(const QString& folder);

}  // namespace kestova::test
