// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A test that cannot run on this machine (no root, no mount, no seccomp
// filter, no figure in /proc) skips, with the reason; under CI (CI=true) it
// fails instead, with the same reason, since there a skip would pass a
// build whose case never ran.

#include <gtest/gtest.h>

namespace kestova::test {

// Whether CI is set to "true" or "1".
bool UnderCi();

}  // namespace kestova::test

#define KESTOVA_SKIP(reason)                                                                       \
    do {                                                                                           \
        if (::kestova::test::UnderCi()) GTEST_FAIL() << "cannot run here, under CI: " << (reason); \
        GTEST_SKIP() << (reason);                                                                  \
    } while (false)
