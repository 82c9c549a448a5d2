// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// System calls that fail or kill on demand, for faults that no mount can
// make: a seccomp filter on one thread (or in a forked child) makes the
// kernel answer the chosen calls with an error, or end the process at them.
// Under an emulated processor, which installs no filter, the C library's
// entry points for those calls answer the same (library_faults.h).

#include <QString>
#include <functional>
#include <initializer_list>

namespace kestova::test {

// Makes the calling thread's system calls of those numbers (SYS_...) fail
// with `error`, or, with error 0, kill the process when it makes one. The
// filter stays with the thread until it ends. Returns 0 or errno.
int FilterSystemCalls(std::initializer_list<long> numbers, int error);

// Runs `work` on a thread of its own whose calls of those numbers fail with
// `error`; an exception it throws is thrown again here. Returns false, with
// the reason, when the kernel refuses the filter; `work` has not run then.
bool RunWithFailingSystemCalls(std::initializer_list<long> numbers, int error,
                               const std::function<void()>& work, QString& skipReason);

}  // namespace kestova::test
