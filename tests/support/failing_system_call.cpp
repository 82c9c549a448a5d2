// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/failing_system_call.h"

#include "core/errors.h"
#include "tests/support/library_faults.h"

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <cerrno>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace kestova::test {

// Builds a BPF program that tests each system call's number against the chosen ones, and installs
// it on the calling thread; emulated builds use the library faults instead. Since a seccomp filter
// cannot be taken off again, RunWithFailingSystemCalls installs it on a short-lived thread. The
// filter's errno and any exception from the work go back to the caller through shared locals.
int FilterSystemCalls(std::initializer_list<long> numbers, int error) {
#if defined(KESTOVA_TESTS_EMULATED)
    // qemu-user installs no filter: the C library's entry points fail instead.
    FailInTheLibrary(numbers, error);
    return 0;
#else
    const unsigned action = error == 0
                                ? SECCOMP_RET_KILL_PROCESS
                                : SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA);
    std::vector<sock_filter> program;
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    for (const long number : numbers) {
        // A match goes on to the return just below; otherwise the jump skips that one instruction,
        // to the next number's test or the final allow.
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(number), 0, 1));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, action));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    // Without this flag the kernel refuses a filter from a thread lacking CAP_SYS_ADMIN.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return errno;
    if (::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) return errno;
    return 0;
#endif
}

bool RunWithFailingSystemCalls(std::initializer_list<long> numbers, int error,
                               const std::function<void()>& work, QString& skipReason) {
    int filterError = 0;
    std::exception_ptr thrown;
    std::thread worker([&] {
        filterError = FilterSystemCalls(numbers, error);
        if (filterError != 0) return;
        try {
            work();
        } catch (...) {
            // An exception leaving the thread's function would end the process through
            // std::terminate.
            thrown = std::current_exception();
        }
    });
    // Only after the join may filterError and thrown be read without a race.
    worker.join();
    if (filterError != 0) {
        skipReason = QStringLiteral("no seccomp filter: %1").arg(SystemErrorDescription(filterError));
        return false;
    }
    if (thrown) std::rethrow_exception(thrown);
    return true;
}

}  // namespace kestova::test
