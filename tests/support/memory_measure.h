// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Whether the process's memory figures mean what the program's would. Under
// AddressSanitizer freed blocks wait in a quarantine and every allocation
// carries shadow memory, so resident and peak sizes say nothing of the code.
// Under an emulated processor they are the emulator's, whose translated code
// grows with every new path a test takes.

#if defined(__SANITIZE_ADDRESS__)
#define KESTOVA_TESTS_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTOVA_TESTS_ADDRESS_SANITIZER 1
#endif
#endif

// The cases that measure memory exist only where the figures hold: in an
// AddressSanitizer or emulated build they are left out when compiling, so
// that such a build neither runs nor lists them, rather than skipping them
// at run time. Every native build without AddressSanitizer has them.
#if !defined(KESTOVA_TESTS_ADDRESS_SANITIZER) && !defined(KESTOVA_TESTS_EMULATED)
#define KESTOVA_TESTS_MEMORY_FIGURES 1
#endif

#include <functional>

namespace kestova::test {

// How far `work`, run in a fresh child process, raises that process's peak
// memory (VmHWM) above what it held before, in kB; -1 when the system cannot
// tell (a case skips then, and fails under CI: skip.h). Whatever `work` throws is caught in the child.
long PeakGrowthInAChild(const std::function<void()>& work);

}  // namespace kestova::test
