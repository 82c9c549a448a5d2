// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A minimal XEmbed notification area for the benchmark script. It owns the
// tray selection of an X server (Xvfb), starts a program, and reports how
// long the program took from its start to asking for its tray icon to be
// docked; then it can run a command that drives the program (--drive, run
// by /bin/sh with KESTOVA_PID set, e.g. to set a host and an interval
// through the window), and watch the program for a while and report its
// CPU time over that while, all its threads counted, and its memory.
//   kestova_tray_host [--idle SECONDS] [--timeout SECONDS] [--drive COMMAND] -- program [arguments...]
// Output: "startup_ms=..." and, with --idle, "idle_s=... cpu_ms=... cpu_s=... rss_mb=...
// anon_mb=... hwm_mb=...". cpu_ms is the scheduler's count of the time the
// program's threads ran (/proc/PID/task/*/schedstat, in nanoseconds); cpu_s
// the coarse user and system ticks of /proc/PID/stat. The program is sent
// SIGTERM at the end.

#include <xcb/xcb.h>

#include <dirent.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kRequestDock = 0;     // SYSTEM_TRAY_REQUEST_DOCK
constexpr uint32_t kEmbeddedNotify = 0;  // XEMBED_EMBEDDED_NOTIFY

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// User plus system CPU time of a process in seconds, from /proc/<pid>/stat.
double CpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name may hold blanks; the fields after it are fixed.
    const size_t end = text.rfind(')');
    if (end == std::string::npos) return -1;
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) utime = std::stoull(field);
        if (index == 15) {
            stime = std::stoull(field);
            break;
        }
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// The time the scheduler let the process's threads run, in milliseconds:
// the first field of each thread's /proc/PID/task/TID/schedstat, in ns.
// A thread that ended meanwhile no longer counts.
double ScheduledMilliseconds(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* folder = opendir(tasks.c_str());
    if (!folder) return -1;
    unsigned long long nanoseconds = 0;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
        unsigned long long ran = 0;
        if (stat >> ran) nanoseconds += ran;
    }
    closedir(folder);
    return double(nanoseconds) / 1e6;
}

// A "VmRSS:"-style line of /proc/<pid>/status, in MB.
double StatusMegabytes(pid_t pid, const std::string& key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size())) / 1024.0;
    return -1;
}

// Handles the X events that arrived; true once the program asked to dock.
bool HandleEvents(xcb_connection_t* connection, xcb_window_t tray, xcb_atom_t opcode, xcb_atom_t xembed,
                  bool& docked) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (message->type == opcode && message->data.data32[1] == kRequestDock && !docked) {
                docked = true;
                // Embed the icon as a real tray does, so the program goes on
                // as it would on a desktop.
                const xcb_window_t icon = message->data.data32[2];
                xcb_reparent_window(connection, icon, tray, 0, 0);
                xcb_map_window(connection, icon);
                xcb_client_message_event_t notify{};
                notify.response_type = XCB_CLIENT_MESSAGE;
                notify.format = 32;
                notify.window = icon;
                notify.type = xembed;
                notify.data.data32[0] = XCB_CURRENT_TIME;
                notify.data.data32[1] = kEmbeddedNotify;
                notify.data.data32[3] = tray;
                notify.data.data32[4] = 0;
                xcb_send_event(connection, 0, icon, XCB_EVENT_MASK_NO_EVENT,
                               reinterpret_cast<const char*>(&notify));
                xcb_flush(connection);
            }
        }
        std::free(event);
    }
    return !xcb_connection_has_error(connection);
}

// Runs the drive command while the tray goes on answering the program
// (the command clicks its icon, and a tray that stopped serving would stall
// it). 0 when the command succeeded.
int Drive(const std::string& command, pid_t program, xcb_connection_t* connection, xcb_window_t tray,
          xcb_atom_t opcode, xcb_atom_t xembed, bool& docked) {
    const pid_t driver = fork();
    if (driver < 0) return 1;
    if (driver == 0) {
        setenv("KESTOVA_PID", std::to_string(program).c_str(), 1);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
    int status = 0;
    while (waitpid(driver, &status, WNOHANG) != driver) {
        poll(&descriptor, 1, 20);
        if (!HandleEvents(connection, tray, opcode, xembed, docked)) break;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return 0;
    std::fprintf(stderr, "tray host: the drive command failed\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    double idleSeconds = 0, timeoutSeconds = 10;
    std::string drive;
    int first = 1;
    for (; first < argc; ++first) {
        const std::string argument = argv[first];
        if (argument == "--") {
            ++first;
            break;
        }
        if (argument == "--idle" && first + 1 < argc)
            idleSeconds = std::atof(argv[++first]);
        else if (argument == "--timeout" && first + 1 < argc)
            timeoutSeconds = std::atof(argv[++first]);
        else if (argument == "--drive" && first + 1 < argc)
            drive = argv[++first];
        else
            break;
    }
    if (first >= argc) {
        std::fprintf(
            stderr,
            "usage: %s [--idle SECONDS] [--timeout SECONDS] [--drive COMMAND] -- program [arguments...]\n",
            argv[0]);
        return 2;
    }

    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "tray host: no X server at DISPLAY\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&screens);
    xcb_screen_t* screen = screens.data;

    const xcb_window_t tray = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, tray, screen->root, 0, 0, 64, 64, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(connection, tray);

    const std::string selectionName = "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber);
    const xcb_atom_t selection = Atom(connection, selectionName.c_str());
    const xcb_atom_t opcode = Atom(connection, "_NET_SYSTEM_TRAY_OPCODE");
    const xcb_atom_t manager = Atom(connection, "MANAGER");
    const xcb_atom_t xembed = Atom(connection, "_XEMBED");
    xcb_set_selection_owner(connection, tray, selection, XCB_CURRENT_TIME);

    // Announce the new tray to clients already running, as the protocol asks.
    xcb_client_message_event_t announce{};
    announce.response_type = XCB_CLIENT_MESSAGE;
    announce.format = 32;
    announce.window = screen->root;
    announce.type = manager;
    announce.data.data32[0] = XCB_CURRENT_TIME;
    announce.data.data32[1] = selection;
    announce.data.data32[2] = tray;
    xcb_send_event(connection, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&announce));
    xcb_flush(connection);

    const auto start = Clock::now();
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
        execvp(argv[first], argv + first);
        std::fprintf(stderr, "tray host: cannot start %s: %s\n", argv[first], std::strerror(errno));
        _exit(127);
    }

    bool docked = false;
    int status = 0;
    bool exited = false;
    const auto waitFor = [&](auto until, bool stopOnDock) {
        pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
        while (Clock::now() < until && !(stopOnDock && docked)) {
            if (waitpid(child, &status, WNOHANG) == child) {
                exited = true;
                return;
            }
            poll(&descriptor, 1, 20);
            if (!HandleEvents(connection, tray, opcode, xembed, docked)) return;
        }
    };

    waitFor(start + std::chrono::duration<double>(timeoutSeconds), true);
    int result = 0;
    if (!docked) {
        std::fprintf(stderr, "tray host: no tray icon within %.0f s%s\n", timeoutSeconds,
                     exited ? " (the program ended)" : "");
        result = 1;
    } else {
        std::printf("startup_ms=%.1f\n",
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        std::fflush(stdout);
        if (!drive.empty()) result = Drive(drive, child, connection, tray, opcode, xembed, docked);
        if (result == 0 && idleSeconds > 0) {
            const double cpuBefore = CpuSeconds(child);
            const double scheduledBefore = ScheduledMilliseconds(child);
            waitFor(Clock::now() + std::chrono::duration<double>(idleSeconds), false);
            if (exited) {
                std::fprintf(stderr, "tray host: the program ended while idle\n");
                result = 1;
            } else {
                std::printf("idle_s=%.0f cpu_ms=%.2f cpu_s=%.3f rss_mb=%.1f anon_mb=%.1f hwm_mb=%.1f\n",
                            idleSeconds, ScheduledMilliseconds(child) - scheduledBefore,
                            CpuSeconds(child) - cpuBefore, StatusMegabytes(child, "VmRSS:"),
                            StatusMegabytes(child, "RssAnon:"), StatusMegabytes(child, "VmHWM:"));
            }
        }
    }
    if (!exited) {
        kill(child, SIGTERM);
        waitpid(child, &status, 0);
    }
    xcb_disconnect(connection);
    return result;
}
