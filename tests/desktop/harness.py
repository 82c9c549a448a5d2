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
import shutil
import signal
import subprocess
import tempfile
import time

PACKAGES = ["xvfb", "openbox", "tint2", "xdotool", "x11-utils", "imagemagick", "coreutils", "iproute2",
            "util-linux", "dbus", "haskell-status-notifier-item-utils", "haskell-gtk-sni-tray-utils"]
COMMANDS = ["xev", "stdbuf", "Xvfb", "openbox", "tint2", "xdotool", "xwininfo", "xdpyinfo", "import", "convert", "ip",
            "unshare", "dbus-daemon", "dbus-send", "status-notifier-watcher", "gtk-sni-tray-standalone"]
SKIP = 77  # ctest's SKIP_RETURN_CODE for this suite


class Skip(Exception):
    """This machine cannot run the suite (and cannot be made to)."""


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


def ensure_packages():
    missing = [c for c in COMMANDS if shutil.which(c) is None]
    if not missing:
        return
    sudo = [] if os.geteuid() == 0 else ["sudo", "-n"]
    if sudo and shutil.which("sudo") is None:
        raise Skip(f"missing {', '.join(missing)} and neither root nor sudo to install them")
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT, env=env)
    try:
        subprocess.run(sudo + ["apt-get", "update", "-qq"], check=True, **quiet)
        subprocess.run(sudo + ["apt-get", "-o", "DPkg::Lock::Timeout=600", "install", "-y", "-qq",
                               "--no-install-recommends"] + PACKAGES, check=True, **quiet)
    except (subprocess.CalledProcessError, FileNotFoundError) as error:
        raise Skip(f"cannot install the desktop packages ({error})")
    still = [c for c in COMMANDS if shutil.which(c) is None]
    if still:
        raise Skip(f"still missing after installing: {', '.join(still)}")


def check_namespaces():
    probe = subprocess.run(["unshare", "--net", "sh", "-c", "ip link set lo up"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if probe.returncode != 0:
        raise Skip(f"no network namespaces here: {probe.stderr.strip()}")


class Xlib:
    """The one Xlib call that no command-line tool offers: a selection's owner."""

    def __init__(self, display):
        self.lib = ctypes.CDLL("libX11.so.6")
        self.lib.XOpenDisplay.restype = ctypes.c_void_p
        self.lib.XInternAtom.restype = ctypes.c_ulong
        self.lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.lib.XGetSelectionOwner.restype = ctypes.c_ulong
        self.lib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = display

    def poke(self):
        """Maps and destroys a 1x1 window: an event a root listener must see."""
        lib = self.lib
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XCreateSimpleWindow.restype = ctypes.c_ulong
        lib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 4 + \
            [ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
        connection = lib.XOpenDisplay(self.display.encode())
        if not connection:
            return
        try:
            window = lib.XCreateSimpleWindow(connection, lib.XDefaultRootWindow(connection), -10, -10, 1, 1,
                                             0, 0, 0)
            lib.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
            lib.XDestroyWindow(connection, window)
            lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
            lib.XSync(connection, 0)
        finally:
            lib.XCloseDisplay(connection)

    def selection_owner(self, name):
        connection = self.lib.XOpenDisplay(self.display.encode())
        if not connection:
            return 0
        try:
            return self.lib.XGetSelectionOwner(connection, self.lib.XInternAtom(connection, name.encode(), 0))
        finally:
            self.lib.XCloseDisplay(connection)


class Desktop:
    """Xvfb, openbox and a tray host on a free display of our own."""

    WIDTH, HEIGHT = 1280, 800

    def __init__(self, tray, log_folder):
        assert tray in ("xembed", "sni")
        self.tray = tray
        self.log_folder = log_folder
        self.processes = []  # (name, Popen), stopped in reverse order
        self.state = tempfile.mkdtemp(prefix=f"kestova-desk-{tray}-")
        self.display = None
        self.lock = None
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

    def env(self, program=False):
        env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "DBUS_", "WAYLAND"))}
        env.update(DISPLAY=self.display, XDG_CONFIG_HOME=f"{self.state}/config",
                   XDG_CACHE_HOME=f"{self.state}/cache", XDG_RUNTIME_DIR=f"{self.state}/run",
                   NO_AT_BRIDGE="1", GSETTINGS_BACKEND="memory", GIO_USE_VFS="local",
                   XDG_SESSION_TYPE="x11")
        env.pop("XDG_CURRENT_DESKTOP", None)
        if self.bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus
        else:
            # Without a session bus Qt's tray icon docks in the X11 tray.
            env["DBUS_SESSION_BUS_ADDRESS"] = "disabled:"
        if program:
            env["QT_QPA_PLATFORM"] = "xcb"
        return env

    def spawn(self, name, argv, **kwargs):
        log = open(os.path.join(self.log_folder, f"{self.tray}-{name}.log"), "wb")
        process = subprocess.Popen(argv, stdout=log, stderr=subprocess.STDOUT, env=self.env(),
                                   start_new_session=True, **kwargs)
        self.processes.append((name, process))
        return process

    def spawn_listener(self, path):
        """xev on the root window's substructure, line by line into path."""
        out = open(path, "wb")
        return subprocess.Popen(["stdbuf", "-oL", "xev", "-root", "-event", "substructure"], stdout=out,
                                stderr=subprocess.DEVNULL, env=self.env())

    def pick_display(self):
        # A display is ours when we hold its lock file; Xvfb refuses one in use.
        for number in range(90, 190):
            lock = f"/tmp/.X{number}-lock"
            socket = f"/tmp/.X11-unix/X{number}"
            if os.path.exists(lock) or os.path.exists(socket):
                continue
            return f":{number}"
        raise Failure("no free X display between :90 and :189")

    def start(self):
        for folder in ("config", "cache", "run"):
            os.makedirs(f"{self.state}/{folder}", mode=0o700, exist_ok=True)
        for attempt in range(5):
            self.display = self.pick_display()
            xvfb = self.spawn("xvfb", ["Xvfb", self.display, "-screen", "0",
                                       f"{self.WIDTH}x{self.HEIGHT}x24", "-nolisten", "tcp"])
            try:
                wait_for(lambda: xvfb.poll() is not None or self.x_ready(), "Xvfb", timeout=10)
            except Failure:
                pass
            if xvfb.poll() is None and self.x_ready():
                break
            self.processes.remove(("xvfb", xvfb))
            self.kill(xvfb)
        else:
            raise Failure("Xvfb did not start on any display")
        self.xlib = Xlib(self.display)
        self.spawn("openbox", ["openbox"])
        wait_for(lambda: self.xlib.selection_owner("WM_S0"), "the window manager")
        if self.tray == "xembed":
            self.start_part("tint2")
        else:
            daemon = subprocess.run(["dbus-daemon", "--session", f"--address=unix:tmpdir={self.state}",
                                     "--fork", "--print-address=1", "--print-pid=1"],
                                    capture_output=True, text=True, check=True, env=self.env())
            address, pid = daemon.stdout.split()[:2]
            self.bus = address
            self.bus_pid = int(pid)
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
        self.spawn(name, self.PARTS[name])
        if name == "tint2":
            wait_for(lambda: self.xlib.selection_owner("_NET_SYSTEM_TRAY_S0"), "the X11 tray's selection")
        elif name == "watcher":
            wait_for(lambda: "int32" in self.watcher_property("ProtocolVersion"), "the StatusNotifierWatcher")
        else:
            # A host registers with the watcher of the moment, once it has looked up the items.
            wait_for(lambda: "boolean true" in self.watcher_property("IsStatusNotifierHostRegistered"),
                     "the StatusNotifierItem tray")

    def stop_part(self, name):
        """Kills one part of the tray host and waits until it is gone from the display or the bus."""
        entry = next((e for e in self.processes if e[0] == name), None)
        if entry is None:
            raise Failure(f"no {name} is running")
        self.processes.remove(entry)
        entry[1].kill()
        entry[1].wait()
        if name == "tint2":
            wait_for(lambda: not self.xlib.selection_owner("_NET_SYSTEM_TRAY_S0"),
                     "the X11 tray's selection to be released")
        elif name == "watcher":
            wait_for(lambda: "int32" not in self.watcher_property("ProtocolVersion"),
                     "the StatusNotifierWatcher to leave the bus")

    def x_ready(self):
        return subprocess.run(["xdpyinfo"], env=self.env(), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0

    @staticmethod
    def kill(process, grace=3.0):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(grace)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()

    def stop(self):
        for _, process in reversed(self.processes):
            self.kill(process)
        self.processes.clear()
        if self.bus:
            try:
                os.kill(self.bus_pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            self.bus = None
        shutil.rmtree(self.state, ignore_errors=True)

    # -- looking and acting ----------------------------------------------
    def run(self, *argv, check=True):
        result = subprocess.run(argv, env=self.env(), capture_output=True, text=True)
        if check and result.returncode != 0:
            raise Failure(f"{' '.join(argv)} failed: {result.stderr.strip()}")
        return result.stdout

    def xdotool(self, *args):
        return self.run("xdotool", *map(str, args))

    def dbus_get(self, service, path, interface, name):
        return self.run("dbus-send", "--session", "--print-reply", f"--dest={service}", path,
                        "org.freedesktop.DBus.Properties.Get", f"string:{interface}", f"string:{name}",
                        check=False)

    def watcher_property(self, name):
        return self.dbus_get("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                             "org.kde.StatusNotifierWatcher", name)

    def top_windows(self):
        """Mapped and unmapped top-level windows: id -> (name, x, y, width, height)."""
        out = self.run("xwininfo", "-root", "-children")
        windows = {}
        for line in out.splitlines():
            m = re.match(r'\s+(0x[0-9a-f]+) (?:"(.*)"|\(has no name\)).*?\s(\d+)x(\d+)\+(-?\d+)\+(-?\d+)', line)
            if m:
                windows[int(m.group(1), 16)] = (m.group(2) or "", int(m.group(5)), int(m.group(6)),
                                                int(m.group(3)), int(m.group(4)))
        return windows

    def window_info(self, window):
        """(mapped, absolute x, absolute y, width, height) of a window, None once it is gone."""
        result = subprocess.run(["xwininfo", "-id", str(window)], env=self.env(), capture_output=True,
                                text=True)
        if result.returncode != 0:
            return None
        value = lambda key: int(re.search(key + r":\s+(-?\d+)", result.stdout).group(1))
        mapped = "IsViewable" in result.stdout
        return (mapped, value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
                value("Height"))

    def windows_of(self, pid):
        out = self.run("xdotool", "search", "--pid", str(pid), check=False)
        return [int(w) for w in out.split()]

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

    def __init__(self, desktop, executable, folder):
        self.desktop = desktop
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        self.executable = os.path.join(folder, "kestova")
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

    def start(self):
        script = ('ip link set lo up && [ -z "$(ip route show)" ] && '
                  '[ "$(ip -o link | grep -vc " lo:")" = 0 ] || { echo "namespace not isolated" >&2; exit 99; }; '
                  + self.namespace_setup + 'exec "$0"')
        unshare = ["unshare", "--net"] + (["--mount"] if self.private_mounts else [])
        self.process = subprocess.Popen(unshare + ["sh", "-c", script, self.executable],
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
