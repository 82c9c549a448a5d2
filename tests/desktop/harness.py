# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""A private desktop for driving the real kestova executable from outside.

It starts an X server (Xvfb), a window manager (openbox) and a tray host: an
X11 (XEmbed) tray (tint2), or a StatusNotifierItem tray (a private D-Bus
session bus, a watcher and a standalone tray) as KDE and GNOME users have.
The program runs inside a new network namespace with only loopback, so its
default host can never be reached. Everything started here is stopped by its
process id, also when a check fails.
"""

import ctypes
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time
from typing import NamedTuple

import private_bus
from packages import X11, Skip, in_ci  # noqa: F401 - the suite's names for them

SKIP = 77  # ctest's SKIP_RETURN_CODE for this suite


class Failure(AssertionError):
    pass


def wait_for(condition, what, timeout=30.0, interval=0.05):
    """Polls condition until it returns a true value, which it returns."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


def end_with_harness():
    """For a child's preexec_fn: the kernel ends the child when the harness
    ends, also when the harness is killed without a chance to stop it (a
    test runner's timeout), so no server or program outlives a run."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def ensure_packages():
    X11.ensure()


def check_namespaces():
    probe = subprocess.run(["unshare", "--net", "sh", "-c", "ip link set lo up"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if probe.returncode != 0:
        raise Skip(f"no network namespaces here: {probe.stderr.strip()}")


class Xlib:
    """One connection to the X server for the calls no command-line tool
    offers: a selection's owner, the keyboard focus, a poke at the root
    window. Kept open, so that polling costs a round trip, not a process."""

    _ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)

    def __init__(self, display):
        lib = self.lib = ctypes.CDLL("libX11.so.6")
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        lib.XInternAtom.restype = ctypes.c_ulong
        lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        lib.XGetSelectionOwner.restype = ctypes.c_ulong
        lib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        lib.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong),
                                       ctypes.POINTER(ctypes.c_int)]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XCreateSimpleWindow.restype = ctypes.c_ulong
        lib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 4 + \
            [ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
        lib.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        # Xlib's default handler ends the process on a protocol error, such
        # as asking about a window that has just gone.
        self._ignore_errors = self._ERROR_HANDLER(lambda display, event: 0)
        lib.XSetErrorHandler(ctypes.cast(self._ignore_errors, ctypes.c_void_p))
        self.connection = lib.XOpenDisplay(display.encode())
        if not self.connection:
            raise Failure(f"cannot connect to the X server on {display}")

    def close(self):
        if self.connection:
            self.lib.XCloseDisplay(self.connection)
            self.connection = None

    def poke(self):
        """Maps and destroys a 1x1 window: an event a root listener must see."""
        lib, connection = self.lib, self.connection
        window = lib.XCreateSimpleWindow(connection, lib.XDefaultRootWindow(connection), -10, -10, 1, 1, 0, 0, 0)
        lib.XDestroyWindow(connection, window)
        lib.XSync(connection, 0)

    def selection_owner(self, name):
        return self.lib.XGetSelectionOwner(self.connection, self.lib.XInternAtom(self.connection, name.encode(), 0))

    def input_focus(self):
        """The window that has the keyboard (0 for none, 1 for the pointer's root)."""
        window, revert = ctypes.c_ulong(), ctypes.c_int()
        self.lib.XGetInputFocus(self.connection, ctypes.byref(window), ctypes.byref(revert))
        return window.value


class Window(NamedTuple):
    """One X window, placed on the screen: absolute coordinates."""
    mapped: bool
    x: int
    y: int
    width: int
    height: int
    id: int

    @property
    def box(self):
        return self.x, self.y, self.width, self.height

    @property
    def centre(self):
        return self.x + self.width // 2, self.y + self.height // 2


class DesktopBase:
    """What both desktops do alike: their parts' processes, started and
    stopped by process id, the commands run beside them, and the session
    bus's StatusNotifierWatcher as the tray host's parts see it."""

    WIDTH, HEIGHT = 1280, 800
    cwd = None  # the folder the parts start in, None for the harness's own

    def __init__(self, tray, log_folder):
        self.tray = tray
        self.log_folder = log_folder
        self.processes = []  # (name, Popen), stopped in reverse order
        self.state = tempfile.mkdtemp(prefix=f"kestova-desk-{tray}-")
        self.bus = None

    # -- start and stop --------------------------------------------------
    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()

    def command(self, argv):
        """The command line that runs argv on this desktop."""
        return list(argv)

    def log_path(self, name):
        return os.path.join(self.log_folder, f"{self.tray}-{name}.log")

    def spawn(self, name, argv, **kwargs):
        with open(self.log_path(name), "wb") as log:
            process = subprocess.Popen(self.command(argv), stdout=log, stderr=subprocess.STDOUT, env=self.env(),
                                       cwd=self.cwd, start_new_session=True, preexec_fn=end_with_harness,
                                       **kwargs)
        self.processes.append((name, process))
        return process

    def wait_for_part(self, name, process, condition, what, timeout=30.0):
        """wait_for, failing at once with the part's own words when it has ended."""
        def ready():
            if process.poll() is not None:
                with open(self.log_path(name), errors="replace") as log:
                    words = " / ".join(log.read().strip().splitlines()[-3:])
                raise Failure(f"{name} ended with {process.returncode} before {what}: {words}")
            return condition()

        return wait_for(ready, what, timeout)

    def end_part(self, name):
        """Kills one part and waits for its end; the caller waits for what it leaves behind."""
        entry = next((e for e in self.processes if e[0] == name), None)
        if entry is None:
            raise Failure(f"no {name} is running")
        self.processes.remove(entry)
        entry[1].kill()
        entry[1].wait()

    @staticmethod
    def kill(process, grace=3.0):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(grace)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()

    def disconnect(self):
        """Closes the harness's own connections to the desktop, before its parts go."""

    def stop(self):
        self.disconnect()
        for _, process in reversed(self.processes):
            self.kill(process)
        self.processes.clear()
        self.bus = None
        shutil.rmtree(self.state, ignore_errors=True)

    # -- looking and acting ----------------------------------------------
    def run(self, *argv, check=True):
        result = subprocess.run(self.command(argv), env=self.env(), capture_output=True, text=True)
        if check and result.returncode != 0:
            raise Failure(f"{' '.join(argv)} failed: {result.stderr.strip()}")
        return result.stdout

    def dbus_get(self, service, path, interface, name):
        return self.run("dbus-send", "--session", "--print-reply", f"--dest={service}", path,
                        "org.freedesktop.DBus.Properties.Get", f"string:{interface}", f"string:{name}",
                        check=False)

    def watcher_property(self, name):
        return self.dbus_get("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                             "org.kde.StatusNotifierWatcher", name)

    def sni_items(self):
        """The items registered with the StatusNotifierWatcher."""
        return re.findall(r'string "([^"]+)"', self.watcher_property("RegisteredStatusNotifierItems"))


class Desktop(DesktopBase):
    """Xvfb, openbox and a tray host on a free display of our own; the
    StatusNotifierItem tray's session bus offers only its own services
    (private_bus.py)."""

    # Whether every user may join the session bus, and the file in which a
    # notification service of the desktop's own records what it is asked to
    # show (None: the bus offers none).
    bus_everyone = False
    notifications = None

    def __init__(self, tray, log_folder):
        assert tray in ("xembed", "sni")
        super().__init__(tray, log_folder)
        self.display = None
        self.xlib = None

    def env(self, program=False):
        env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "DBUS_", "WAYLAND"))}
        # Folders of this desktop's own: a copy of kestova running on the
        # developer's desktop (its files, its socket) is never seen.
        env.update(DISPLAY=self.display, XDG_CONFIG_HOME=f"{self.state}/config",
                   XDG_CACHE_HOME=f"{self.state}/cache", XDG_RUNTIME_DIR=f"{self.state}/run",
                   XDG_DATA_HOME=f"{self.state}/data", XDG_STATE_HOME=f"{self.state}/state",
                   NO_AT_BRIDGE="1", GSETTINGS_BACKEND="memory", GIO_USE_VFS="local",
                   XDG_SESSION_TYPE="x11")
        for name in ("XDG_CURRENT_DESKTOP", "XAUTHORITY", "SESSION_MANAGER", "DESKTOP_SESSION"):
            env.pop(name, None)
        if self.display is None:  # the X server itself, before it has named its display
            del env["DISPLAY"]
        if self.bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus
        else:
            # Without a session bus Qt's tray icon docks in the X11 tray.
            env["DBUS_SESSION_BUS_ADDRESS"] = "disabled:"
        if program:
            env["QT_QPA_PLATFORM"] = "xcb"
        return env

    def spawn_listener(self, path):
        """xev on the root window's substructure, line by line into path."""
        with open(path, "wb") as out:
            return subprocess.Popen(["stdbuf", "-oL", "xev", "-root", "-event", "substructure"], stdout=out,
                                    stderr=subprocess.DEVNULL, env=self.env(), preexec_fn=end_with_harness)

    def spawn_announcing(self, name, argv, what, timeout=30.0):
        """Starts a part that writes one line to the file descriptor in argv's
        "{fd}" once it is ready; returns the part and that line."""
        read_end, write_end = os.pipe()
        try:
            process = self.spawn(name, [a.replace("{fd}", str(write_end)) for a in argv], pass_fds=(write_end,))
            os.close(write_end)
            write_end = None
            line = b""
            deadline = time.monotonic() + timeout
            while not line.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([read_end], [], [], left)[0]:
                    raise Failure(f"timed out after {timeout:.0f} s waiting for {name} to name {what}")
                chunk = os.read(read_end, 256)
                if not chunk:
                    self.wait_for_part(name, process, lambda: False, f"naming {what}", timeout=5)
                line += chunk
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)
        return process, line.decode().strip()

    def start_xvfb(self):
        # Xvfb picks a free display itself, holding its lock file, and writes
        # the number once it accepts connections: no race with another server
        # starting beside it. Without -noreset it resets whenever its last
        # client leaves, and a connection made during a reset is refused.
        _, number = self.spawn_announcing("xvfb", ["Xvfb", "-displayfd", "{fd}", "-noreset", "-nolisten", "tcp",
                                                   "-screen", "0", f"{self.WIDTH}x{self.HEIGHT}x24"], "its display")
        self.display = f":{int(number)}"
        self.xlib = Xlib(self.display)

    def start(self):
        for folder in ("config", "cache", "run", "data", "state"):
            os.makedirs(f"{self.state}/{folder}", mode=0o700, exist_ok=True)
        self.start_xvfb()
        openbox = self.spawn("openbox", ["openbox"])
        self.wait_for_part("openbox", openbox, lambda: self.xlib.selection_owner("WM_S0"), "the window manager")
        if self.tray == "xembed":
            self.start_part("tint2")
        else:
            # A child of ours like the other parts, not a forked daemon: it
            # ends with the harness.
            config = private_bus.write_config(self.state, everyone=self.bus_everyone,
                                              notifications=self.notifications)
            _, self.bus = self.spawn_announcing("dbus", ["dbus-daemon", f"--config-file={config}", "--nofork",
                                                         f"--address=unix:tmpdir={self.state}",
                                                         "--print-address={fd}"], "its address")
            self.start_part("watcher")
            self.start_part("snitray")

    # The tray host's parts, each started alone so that a case can stop one
    # and start it again as a restarting desktop session does.
    PARTS = {
        "tint2": ["tint2", "-c", "/etc/xdg/tint2/tint2rc"],
        "watcher": ["status-notifier-watcher"],
        "snitray": ["gtk-sni-tray-standalone", "--bottom", "--end"],
    }

    def start_part(self, name):
        process = self.spawn(name, self.PARTS[name])
        if name == "tint2":
            self.wait_for_part(name, process, lambda: self.xlib.selection_owner("_NET_SYSTEM_TRAY_S0"),
                               "the X11 tray's selection")
        elif name == "watcher":
            self.wait_for_part(name, process, lambda: "int32" in self.watcher_property("ProtocolVersion"),
                               "the StatusNotifierWatcher")
        else:
            # A host registers with the watcher of the moment, once it has
            # looked up the items; the watcher's flag may still stand for a
            # host that has just ended, so its strip must show too. An item
            # that registers while the host is still starting can be left
            # with an icon that answers no click.
            self.wait_for_part(name, process,
                               lambda: "boolean true" in self.watcher_property("IsStatusNotifierHostRegistered")
                               and self.windows(pid=process.pid, width=(self.WIDTH, self.WIDTH)),
                               "the StatusNotifierItem tray")

    def stop_part(self, name):
        """Kills one part of the tray host and waits until it is gone from the display or the bus."""
        self.end_part(name)
        if name == "tint2":
            wait_for(lambda: not self.xlib.selection_owner("_NET_SYSTEM_TRAY_S0"),
                     "the X11 tray's selection to be released")
        elif name == "watcher":
            wait_for(lambda: "int32" not in self.watcher_property("ProtocolVersion"),
                     "the StatusNotifierWatcher to leave the bus")

    def disconnect(self):
        # The clients go before the server, whose end would otherwise make
        # each of them report a lost display.
        if self.xlib:
            self.xlib.close()
            self.xlib = None

    # -- looking and acting ----------------------------------------------
    def xdotool(self, *args):
        return self.run("xdotool", *map(str, args))

    def window_info(self, window):
        """The window as it stands, None once it is gone."""
        result = subprocess.run(["xwininfo", "-id", str(window)], env=self.env(), capture_output=True,
                                text=True)
        if result.returncode != 0:
            return None
        values = {}
        for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
            m = re.search(key + r":\s+(-?\d+)", result.stdout)
            if not m:
                return None
            values[key] = int(m.group(1))
        return Window("IsViewable" in result.stdout, values["Absolute upper-left X"],
                      values["Absolute upper-left Y"], values["Width"], values["Height"], int(window))

    def windows_of(self, pid):
        """The ids of the windows a process has named as its own (_NET_WM_PID)."""
        out = self.run("xdotool", "search", "--pid", str(pid), check=False)
        return [int(w) for w in out.split()]

    def top_windows(self):
        """The ids of the root window's children, mapped or not: frames, menus, tooltips, icons."""
        out = self.run("xwininfo", "-root", "-children")
        return [int(m.group(1), 16) for m in re.finditer(r"^\s+(0x[0-9a-f]+) ", out, re.MULTILINE)]

    def in_front(self, window, other):
        """True when window's frame is stacked above other's among the root window's children."""
        out = self.run("xwininfo", "-root", "-tree")
        lines = [(len(m.group(1)), int(m.group(2), 16))
                 for m in re.finditer(r"^( +)(0x[0-9a-f]+) ", out, re.MULTILINE)]
        top_indent = min(indent for indent, _ in lines)
        order = []  # the ids of each top-level subtree, the front one first (xwininfo's order)
        for indent, window_id in lines:
            if indent == top_indent:
                order.append(set())
            order[-1].add(window_id)

        def rank(w):
            return next((i for i, ids in enumerate(order) if w in ids), len(order))

        return rank(window) < rank(other)

    def windows(self, pid=None, mapped=True, width=(0, 1 << 16), height=(0, 1 << 16), exclude=()):
        """Every search for windows in the suite: those of a process (or, with
        no pid, the root window's children) that are mapped or not as asked,
        whose size lies within the given (least, most) bounds, and whose id
        is not excluded."""
        ids = self.windows_of(pid) if pid is not None else self.top_windows()
        found = []
        for window in ids:
            if window in exclude:
                continue
            info = self.window_info(window)
            if info and (mapped is None or info.mapped == mapped) and \
                    width[0] <= info.width <= width[1] and height[0] <= info.height <= height[1]:
                found.append(info)
        return found

    def screenshot(self, path, box=None):
        """The screen, or the box (x, y, width, height) of it, as a PNG file."""
        args = ["import", "-window", "root"]
        if box:
            x, y, w, h = box
            args += ["-crop", f"{w}x{h}+{x}+{y}", "+repage"]
        self.run(*args, path)
        return path

    def gray(self, box):
        """The box of the screen as rows of 8-bit gray values."""
        x, y, w, h = box
        raw = subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage",
                              "-colorspace", "gray", "-depth", "8", "gray:-"],
                             env=self.env(), capture_output=True, check=True).stdout
        return [raw[row * w:(row + 1) * w] for row in range(h)]

    def settled_gray(self, box, what, changed_from=None, timeout=10.0):
        """The box's picture once two looks in a row agree (and, when given,
        it differs from changed_from): a paint or a page switch has landed."""
        from screen import changed_fraction  # screen imports this module

        last = [self.gray(box)]

        def settled():
            now = self.gray(box)
            same = changed_fraction(last[0], now) == 0
            last[0] = now
            return same and (changed_from is None or changed_fraction(changed_from, now) > 0.005) and now

        return wait_for(settled, what, timeout, interval=0.05)

    def pixels(self, box):
        """The box of the screen as raw RGB bytes, row by row."""
        x, y, w, h = box
        return subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage",
                               "-depth", "8", "rgb:-"], env=self.env(), capture_output=True,
                              check=True).stdout


class Program:
    """The kestova executable, copied into a folder of its own so that LOG/
    and the notes file land there, run in a network namespace with only
    loopback."""

    def __init__(self, desktop, executable, folder, log_in_memory=False):
        self.desktop = desktop
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        self.memory = None
        if log_in_memory:
            self.keep_log_in_memory()
        self.executable = os.path.join(folder, "kestova")
        # Another start of a copy already in the folder runs that same file.
        if os.path.abspath(executable) != self.executable:
            shutil.copy2(executable, self.executable)
        self.process = None
        self.output = os.path.join(folder, "output.log")
        # Shell lines run inside the namespace before the program starts (peers
        # on loopback, files laid over system files), and whether it gets a
        # mount namespace of its own for such files.
        self.namespace_setup = ""
        self.private_mounts = False

    @property
    def notes_path(self):
        return os.path.join(self.folder, "kestova.todo")

    @property
    def log_folder(self):
        return os.path.join(self.folder, "LOG")

    def keep_log_in_memory(self):
        """LOG on a file system in memory, for a case that counts the lines a
        span of time gets: every line is synced to disk as it is written,
        and on a machine whose disk is busy a sync can take seconds, which
        would count as cycles that never ran. Kept on disk as LOG.memory
        once the program has stopped."""
        os.makedirs(self.log_folder)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64m,mode=0755", "tmpfs", self.log_folder],
                       check=True, capture_output=True)
        self.memory = self.log_folder

    def release_memory(self):
        if self.memory:
            shutil.copytree(self.memory, self.memory + ".memory", dirs_exist_ok=True)
            subprocess.run(["umount", self.memory], check=True, capture_output=True)
            self.memory = None

    def start(self):
        script = ('ip link set lo up && [ -z "$(ip route show)" ] && '
                  '[ "$(ip -o link | grep -vc " lo:")" = 0 ] || { echo "namespace not isolated" >&2; exit 99; }; '
                  + self.namespace_setup + 'exec "$0"')
        unshare = ["unshare", "--net"] + (["--mount"] if self.private_mounts else [])
        self.process = subprocess.Popen(unshare + ["sh", "-c", script, self.executable], preexec_fn=end_with_harness,
                                        cwd=self.folder, env=self.desktop.env(program=True),
                                        stdout=open(self.output, "wb"), stderr=subprocess.STDOUT)
        return self

    @property
    def pid(self):
        return self.process.pid

    def running(self):
        return self.process.poll() is None

    def wait_exit(self, timeout=10):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program did not end within {timeout} s")

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.release_memory()
