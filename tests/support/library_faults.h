// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The fault helpers' way where no seccomp filter can be installed: under an
// emulated processor (qemu-user) the kernel's filter would judge the
// emulator's own calls, so qemu refuses one. There the C library's entry
// points for the calls the tests make fail instead: read, pread64, readv,
// fsync, fdatasync, umask, rename, renameat and renameat2, defined in the
// test program ahead of the C library's, answer for the chosen system call
// numbers as the filter would. Everything the program does through those
// functions (its own code and Qt's) meets the fault; only the C library's
// calls among its own parts do not, and the program makes none of those
// calls in the tested paths.

#include <initializer_list>

namespace kestova::test {

#if defined(KESTOVA_TESTS_EMULATED)
// Makes the calling thread's calls of those numbers (SYS_...) fail with
// `error`, or, with error 0, end the process with SIGSYS, as the kernel's
// filter would. The choice stays with the thread until it ends.
void FailInTheLibrary(std::initializer_list<long> numbers, int error);
#endif

}  // namespace kestova::test
