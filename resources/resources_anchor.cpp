// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The resource library needs one translation unit of its own; the files
// themselves are compiled in by qt_add_resources.
namespace kestova {
int resourcesAnchor = 0;
}
