// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/skip.h"

#include <QByteArray>
#include <QtGlobal>

namespace kestova::test {

bool UnderCi() {
    const QByteArray ci = qgetenv("CI").toLower();
    return ci == "true" || ci == "1";
}

}  // namespace kestova::test
