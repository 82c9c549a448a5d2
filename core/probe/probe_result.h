// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>

namespace kestova {

// The outcome of one ping: each value is -1 when the probe obtained none.
struct ProbeResult {
    int32_t ResponseTime = -1;  // milliseconds
    int32_t StatusCode = -1;    // the ping-status record's status code

    friend bool operator==(const ProbeResult&, const ProbeResult&) = default;
};

}  // namespace kestova
