// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Runs a command a number of times as a fresh process and prints the median,
// the fastest and the slowest wall time in microseconds, so a peer tool and
// one of ours are timed the same way in the same run:
//   kestova_process_timer <runs> <program> [arguments...]
// Output: "median_us=... min_us=... max_us=... runs=..."; non-zero exit when a
// run fails.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <runs> <program> [arguments...]\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    if (runs < 1) return 2;

    std::vector<double> micros;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child < 0) return 1;
        if (child == 0) {
            // The tools' own output would only disturb the table.
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            execvp(argv[2], argv + 2);
            _exit(127);
        }
        int status = 0;
        while (waitpid(child, &status, 0) < 0) {
        }
        const auto end = std::chrono::steady_clock::now();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "%s failed (status %d)\n", argv[2], status);
            return 1;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::sort(micros.begin(), micros.end());
    const double median = micros.size() % 2 ? micros[micros.size() / 2]
                                            : (micros[micros.size() / 2 - 1] + micros[micros.size() / 2]) / 2;
    std::printf("median_us=%.1f min_us=%.1f max_us=%.1f runs=%d\n", median, micros.front(), micros.back(),
                runs);
    return 0;
}
