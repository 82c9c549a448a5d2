// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Thread: runs on the probe's worker thread, never on the window's.

#include "platform/net/readable_wait.h"

#include <poll.h>
#include <cerrno>

namespace kestova::net {

int MillisecondsLeft(WaitClock::time_point deadline) {
    const auto left = deadline - WaitClock::now();
    if (left <= WaitClock::duration::zero()) return 0;
    return int(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

bool WaitReadable(int descriptor, WaitClock::time_point deadline,
                  const std::function<bool(short events)>& onReadable) {
    for (;;) {
        const int left = MillisecondsLeft(deadline);
        if (left == 0) return false;
        pollfd watch{descriptor, POLLIN, 0};
        const int ready = ::poll(&watch, 1, left);
        if (ready < 0 && errno != EINTR) return false;
        if (ready > 0 && onReadable(watch.revents)) return true;
    }
}

}  // namespace kestova::net
