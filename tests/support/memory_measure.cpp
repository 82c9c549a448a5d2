// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/memory_measure.h"

#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>

namespace kestova::test {

namespace {

// A figure of /proc/self/status in kB, -1 when there is none.
long StatusKilobytes(const char* field) {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    long value = -1;
    // The field's format picks the line: its literal name must match, and its space matches any
    // run of blanks, so "VmRSS: %ld kB" reads the number after the tab.
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, field, &value) == 1) break;
    std::fclose(status);
    return value;
}

}  // namespace

// The child inherits `work` through fork and sends its figure back through a pipe; what `work`
// changes in memory stays in the child.
long PeakGrowthInAChild(const std::function<void()>& work) {
    int pipe[2];
    if (::pipe(pipe) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        long growth = -1;
        // Writing 5 there starts the peak (VmHWM) again from the present size.
        if (FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
            const bool cleared = std::fputs("5", clear) >= 0;
            // The text is buffered, so the write may reach the kernel, and fail, only in fclose.
            if (std::fclose(clear) == 0 && cleared) {
                const long before = StatusKilobytes("VmRSS: %ld kB");
                try {
                    work();
                } catch (...) {
                }
                // Resident 20000 kB before and a peak of 26000 kB give 6000.
                growth = StatusKilobytes("VmHWM: %ld kB") - before;
            }
        }
        const ssize_t written = ::write(pipe[1], &growth, sizeof growth);
        ::_exit(written == sizeof growth ? 0 : 1);
    }
    ::close(pipe[1]);
    long growth = -1;
    // A child that dies inside `work` closes the pipe without a figure, and the short read becomes
    // -1.
    if (child < 0 || ::read(pipe[0], &growth, sizeof growth) != sizeof growth) growth = -1;
    ::close(pipe[0]);
    if (child > 0) ::waitpid(child, nullptr, 0);
    return growth;
}

}  // namespace kestova::test
