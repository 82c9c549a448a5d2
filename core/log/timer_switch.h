// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What the day series loader needs of the probe timer: switching it off while
// a day loads and on again after, as an interface the timer implements.

namespace kestova {

class TimerSwitch {
public:
    virtual ~TimerSwitch() = default;
    virtual void SetEnabled(bool enabled) = 0;
};

}  // namespace kestova
