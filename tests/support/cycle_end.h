// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Waiting for a probe cycle of the window to end: its probe answers on the
// window's thread through the event loop, and its line may wait there for
// another writer's lock, so the test runs that loop until the line is
// written or given up. The stand-in service always answers, at the latest
// when its hold runs out, and the append gives up after kLogLockWait.

#include <QCoreApplication>
#include <QEventLoop>

namespace kestova::test {

template <class Window>
void WaitForCycleEnd(const Window& window) {
    while (window.CyclePending()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace kestova::test
