// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Before any header: a fortified build would give read and pread inline
// definitions of the headers' own, which the ones below would repeat.
#undef _FORTIFY_SOURCE

#include "tests/support/library_faults.h"

#if defined(KESTOVA_TESTS_EMULATED)

// Only these headers: the definitions below take the C library's names,
// which the headers that declare them (unistd.h, stdio.h, sys/stat.h)
// would declare again with attributes and renames of their own.
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>

struct iovec;

namespace kestova::test {
namespace {

// Plain values, no thread_local object with a constructor: every read of
// the process, the loader's and the C library's early ones too, asks here.
constexpr std::size_t kMostCalls = 8;
thread_local std::array<long, kMostCalls> failing{};
thread_local std::size_t failingCount = 0;
thread_local int failure = 0;

// Whether a call that the kernel sees as one of `numbers` is to fail.
bool Fails(std::initializer_list<long> numbers) {
    for (std::size_t i = 0; i < failingCount; ++i) {
        for (const long number : numbers) {
            if (failing[i] == number) return true;
        }
    }
    return false;
}

// The filter's answer: an error, or the end of the process at the call.
long Answer() {
    if (failure == 0) {
        // No core file of the emulator's in the test's folder.
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        ::signal(SIGSYS, SIG_DFL);
        ::raise(SIGSYS);
    }
    errno = failure;
    return -1;
}

template <typename Function>
Function* Next(const char* name) {
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

void FailInTheLibrary(std::initializer_list<long> numbers, int error) {
    failingCount = 0;
    for (const long number : numbers) {
        if (failingCount == kMostCalls) std::abort();  // more than the table holds
        failing[failingCount++] = number;
    }
    failure = error;
}

}  // namespace kestova::test

using kestova::test::Answer;
using kestova::test::Fails;
using kestova::test::Next;

// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name,bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" {

ssize_t read(int descriptor, void* buffer, size_t size) {
    static auto* const next = Next<ssize_t(int, void*, size_t)>("read");
    if (Fails({SYS_read})) return Answer();
    return next(descriptor, buffer, size);
}

ssize_t __read_chk(int descriptor, void* buffer, size_t size, size_t room) {
    static auto* const next = Next<ssize_t(int, void*, size_t, size_t)>("__read_chk");
    if (Fails({SYS_read})) return Answer();
    return next(descriptor, buffer, size, room);
}

ssize_t pread64(int descriptor, void* buffer, size_t size, off_t offset) {
    static auto* const next = Next<ssize_t(int, void*, size_t, off_t)>("pread64");
    if (Fails({SYS_pread64})) return Answer();
    return next(descriptor, buffer, size, offset);
}

ssize_t pread(int descriptor, void* buffer, size_t size, off_t offset) {
    static auto* const next = Next<ssize_t(int, void*, size_t, off_t)>("pread");
    if (Fails({SYS_pread64})) return Answer();
    return next(descriptor, buffer, size, offset);
}

ssize_t readv(int descriptor, const iovec* pieces, int count) {
    static auto* const next = Next<ssize_t(int, const iovec*, int)>("readv");
    if (Fails({SYS_readv})) return Answer();
    return next(descriptor, pieces, count);
}

int fsync(int descriptor) {
    static auto* const next = Next<int(int)>("fsync");
    if (Fails({SYS_fsync})) return static_cast<int>(Answer());
    return next(descriptor);
}

int fdatasync(int descriptor) {
    static auto* const next = Next<int(int)>("fdatasync");
    if (Fails({SYS_fdatasync})) return static_cast<int>(Answer());
    return next(descriptor);
}

// The kernel's umask call cannot fail, but a filter makes it answer -1.
mode_t umask(mode_t mask) noexcept {
    static auto* const next = Next<mode_t(mode_t)>("umask");
    if (Fails({SYS_umask})) return static_cast<mode_t>(Answer());
    return next(mask);
}

// The C library renames through whichever of the three calls the kernel
// of its architecture has.
int rename(const char* from, const char* to) noexcept {
    static auto* const next = Next<int(const char*, const char*)>("rename");
    if (Fails({
#ifdef SYS_rename
            SYS_rename,
#endif
#ifdef SYS_renameat2
            SYS_renameat2,
#endif
            SYS_renameat}))
        return static_cast<int>(Answer());
    return next(from, to);
}

int renameat(int fromBase, const char* from, int toBase, const char* to) noexcept {
    static auto* const next = Next<int(int, const char*, int, const char*)>("renameat");
    if (Fails({
#ifdef SYS_renameat2
            SYS_renameat2,
#endif
            SYS_renameat}))
        return static_cast<int>(Answer());
    return next(fromBase, from, toBase, to);
}

int renameat2(int fromBase, const char* from, int toBase, const char* to, unsigned flags) noexcept {
    static auto* const next = Next<int(int, const char*, int, const char*, unsigned)>("renameat2");
#ifdef SYS_renameat2
    if (Fails({SYS_renameat2})) return static_cast<int>(Answer());
#endif
    return next(fromBase, from, toBase, to, flags);
}

}  // extern "C"
// NOLINTEND(readability-inconsistent-declaration-parameter-name,bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

#endif
