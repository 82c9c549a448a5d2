# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""A private Wayland desktop for driving the real kestova executable, and the
driver of one run of the program on it.

A headless sway (WLR_BACKENDS=headless, WLR_RENDERER=pixman) with waybar as
the tray host: waybar's tray is a StatusNotifierItem host and watcher of its
own on a private D-Bus session bus, as sway and KDE users have. sway refuses
to run as root, so the desktop, its bus and the program run as an ordinary
user (USER, made here when missing). Pointer and keyboard come from wayvnc's
virtual devices, fed through a VNC connection on a UNIX socket: the
compositor takes them as a user's. The program runs on Qt's wayland
platform, inside a new network namespace with only loopback, which does not
hide the compositor: its socket is a file. Everything started here is
stopped by its process id, also when a check fails.
"""

import glob
import json
import os
import pwd
import re
import shutil
import socket
import struct
import subprocess
import tempfile
import time

import private_bus
from harness import DesktopBase, Failure, Program, end_with_harness, wait_for
from packages import WAYLAND
from screen import MenuLayout, find_icon_box

USER = "kestova-desk"

# Keysyms of the keys the cases press.
KEYS = {"Escape": 0xFF1B, "Return": 0xFF0D, "alt": 0xFFE9, "F4": 0xFFC1, "BackSpace": 0xFF08}

SWAY_CONFIG = """\
xwayland disable
output HEADLESS-1 resolution {width}x{height} position 0 0
default_border normal
focus_follows_mouse no
# The close shortcut of most desktops, as a user of sway binds it.
bindsym Mod1+F4 kill
"""

# Only the tray, along the bottom edge, on a plain strip.
WAYBAR_CONFIG = {"layer": "top", "position": "bottom", "height": 30, "modules-left": [], "modules-center": [],
                 "modules-right": ["tray"], "tray": {"icon-size": 20, "spacing": 8}}
WAYBAR_STYLE = "* { border: none; } window#waybar { background: #202020; }\n"


def ensure_wayland_packages():
    WAYLAND.ensure()


def desktop_user():
    """The ordinary user the desktop runs as: this one, or USER when root."""
    if os.geteuid() != 0:
        return pwd.getpwuid(os.geteuid())
    try:
        return pwd.getpwnam(USER)
    except KeyError:
        subprocess.run(["useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin",
                        "--comment", "Kestova desktop suite", USER], check=True)
        return pwd.getpwnam(USER)


class Vnc:
    """A VNC client that only sends: pointer and key events reach the
    compositor through wayvnc's virtual pointer and keyboard."""

    def __init__(self, path):
        self.socket = socket.socket(socket.AF_UNIX)
        self.socket.settimeout(10)
        self.socket.connect(path)
        self._read(12)  # the server's protocol version
        self.socket.sendall(b"RFB 003.008\n")
        types = self._read(self._read(1)[0])
        if 1 not in types:
            raise Failure(f"wayvnc offers no unauthenticated access: {list(types)}")
        self.socket.sendall(b"\x01")
        if struct.unpack(">I", self._read(4))[0] != 0:
            raise Failure("wayvnc refused the connection")
        self.socket.sendall(b"\x01")  # shared
        self.size = struct.unpack(">HH", self._read(4))
        self._read(16)
        self._read(struct.unpack(">I", self._read(4))[0])
        self.buttons = 0
        self.position = (0, 0)

    def _read(self, count):
        data = b""
        while len(data) < count:
            chunk = self.socket.recv(count - len(data))
            if not chunk:
                raise Failure("wayvnc closed the connection")
            data += chunk
        return data

    def close(self):
        self.socket.close()

    def move(self, x, y):
        self.position = (x, y)
        self.socket.sendall(struct.pack(">BBHH", 5, self.buttons, x, y))

    def button(self, button, down):
        bit = {1: 1, 2: 2, 3: 4}[button]
        self.buttons = self.buttons | bit if down else self.buttons & ~bit
        self.socket.sendall(struct.pack(">BBHH", 5, self.buttons, *self.position))

    def click(self, x, y, button=1):
        self.move(x, y)
        time.sleep(0.05)
        self.button(button, True)
        time.sleep(0.05)
        self.button(button, False)

    def key(self, keysym, down):
        self.socket.sendall(struct.pack(">BBxxI", 4, 1 if down else 0, keysym))

    def press(self, *names):
        """A chord: the keys go down in order and come up in reverse."""
        syms = [KEYS.get(name, ord(name) if len(name) == 1 else None) for name in names]
        if None in syms:
            raise ValueError(f"no keysym for {names}")
        for sym in syms:
            self.key(sym, True)
            time.sleep(0.02)
        for sym in reversed(syms):
            self.key(sym, False)
            time.sleep(0.02)


def ppm_gray(data):
    """Rows of 8-bit gray values from a binary PPM (grim's -t ppm)."""
    fields = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    width, height = int(fields.group(1)), int(fields.group(2))
    pixels = data[fields.end():]
    rows = []
    for y in range(height):
        row = pixels[y * width * 3:(y + 1) * width * 3]
        rows.append(bytes((row[i] * 30 + row[i + 1] * 59 + row[i + 2] * 11) // 100 for i in range(0, len(row), 3)))
    return rows


class WaylandDesktop(DesktopBase):
    """sway, a session bus, waybar and waynvc, run as an ordinary user."""

    BAR = 30

    def __init__(self, tray, log_folder):
        assert tray == "wayland"
        user = desktop_user()
        super().__init__(tray, log_folder)
        self.user = user
        self.cwd = self.state
        self.run_dir = os.path.join(self.state, "run")
        self.vnc = None
        # The cases' program folders: the desktop's user must reach them,
        # which it cannot in the build folder of a clone under /root (0700).
        # Each program's output is kept beside the suite's logs at the end.
        self.cases = tempfile.mkdtemp(prefix="kestova-desk-wayland-cases-")
        self.give(self.cases)

    # -- as the desktop's user ---------------------------------------------
    def command(self, argv):
        return self.as_user(argv)

    def as_user(self, argv):
        if os.geteuid() != 0:
            return list(argv)
        # The parent-death signal is set after the change of user, which
        # would clear one set before it.
        return ["setpriv", f"--reuid={self.user.pw_uid}", f"--regid={self.user.pw_gid}", "--init-groups",
                "--pdeathsig=SIGKILL", "--"] + list(argv)

    def give(self, path):
        """Hands a file or folder (and what it holds) to the desktop's user."""
        if os.geteuid() == 0:
            os.chown(path, self.user.pw_uid, self.user.pw_gid)
            for root, folders, files in os.walk(path):
                for name in folders + files:
                    os.chown(os.path.join(root, name), self.user.pw_uid, self.user.pw_gid, follow_symlinks=False)

    def env(self, program=False):
        env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "HOME": self.state, "USER": self.user.pw_name,
               "LOGNAME": self.user.pw_name, "XDG_RUNTIME_DIR": self.run_dir,
               "XDG_CONFIG_HOME": f"{self.state}/config", "XDG_CACHE_HOME": f"{self.state}/cache",
               "XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": "sway", "NO_AT_BRIDGE": "1",
               "GTK_A11Y": "none", "GSETTINGS_BACKEND": "memory", "GIO_USE_VFS": "local",
               "LANG": os.environ.get("LANG", "C.UTF-8"), "WAYLAND_DISPLAY": "wayland-1"}
        sockets = glob.glob(f"{self.run_dir}/wayland-[0-9]")
        if sockets:
            env["WAYLAND_DISPLAY"] = os.path.basename(sockets[0])
        ipc = glob.glob(f"{self.run_dir}/sway-ipc.*.sock")
        if ipc:
            env["SWAYSOCK"] = ipc[0]
        env["DBUS_SESSION_BUS_ADDRESS"] = self.bus or "disabled:"
        if program:
            # The requests the program makes of the compositor go to its
            # output: the error box's parent is read from there.
            env.update(QT_QPA_PLATFORM="wayland", WAYLAND_DEBUG="client")
        return env

    # -- start and stop ----------------------------------------------------
    def start(self):
        for folder in ("config/waybar", "cache", "run"):
            os.makedirs(f"{self.state}/{folder}", mode=0o700, exist_ok=True)
        with open(f"{self.state}/sway.conf", "w") as file:
            file.write(SWAY_CONFIG.format(width=self.WIDTH, height=self.HEIGHT))
        with open(f"{self.state}/config/waybar/config", "w") as file:
            json.dump(WAYBAR_CONFIG, file)
        with open(f"{self.state}/config/waybar/style.css", "w") as file:
            file.write(WAYBAR_STYLE)
        os.chmod(self.state, 0o700)
        self.give(self.state)

        env_sway = ["env", "WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1"]
        sway = self.spawn("sway", env_sway + ["sway", "-c", f"{self.state}/sway.conf"])
        self.wait_for_part("sway", sway, lambda: glob.glob(f"{self.run_dir}/sway-ipc.*.sock")
                           and glob.glob(f"{self.run_dir}/wayland-[0-9]")
                           and self.run("swaymsg", "-t", "get_version", check=False), "the compositor")
        self.bus = private_bus.start_at(self, f"{self.run_dir}/bus")
        vnc_socket = f"{self.run_dir}/vnc"
        wayvnc = self.spawn("wayvnc", ["wayvnc", "--unix-socket", vnc_socket])
        self.wait_for_part("wayvnc", wayvnc, lambda: os.path.exists(vnc_socket), "the VNC socket")
        self.vnc = Vnc(vnc_socket)
        # wayvnc adds its pointer and keyboard to the seat as the client comes.
        wait_for(lambda: '"capabilities": 3' in self.run("swaymsg", "-t", "get_seats", check=False),
                 "the virtual pointer and keyboard")
        self.vnc.move(self.WIDTH // 2, self.HEIGHT // 2)
        self.start_part("waybar")

    def start_part(self, name):
        assert name == "waybar"
        process = self.spawn("waybar", ["waybar"])
        self.wait_for_part(name, process,
                           lambda: "boolean true" in self.watcher_property("IsStatusNotifierHostRegistered"),
                           "waybar's tray")
        # The strip is drawn: the bottom rows turn the bar's colour.
        wait_for(lambda: self.gray((0, self.HEIGHT - 2, 8, 1))[0][0] < 0x30, "waybar's strip to show")

    def stop_part(self, name):
        self.end_part(name)
        # waybar is the watcher as well: the bus loses both.
        wait_for(lambda: "int32" not in self.watcher_property("ProtocolVersion"),
                 "the StatusNotifierWatcher to leave the bus")

    def stop(self):
        super().stop()
        for name in sorted(os.listdir(self.cases)):
            output = os.path.join(self.cases, name, "output.log")
            if os.path.exists(output):
                shutil.copy(output, self.log_path(f"{name}-output"))
        shutil.rmtree(self.cases, ignore_errors=True)

    def disconnect(self):
        if self.vnc:
            self.vnc.close()
            self.vnc = None

    # -- looking -----------------------------------------------------------
    def views(self, pid=None):
        """The compositor's windows (of one process): dicts with id, name,
        app_id, pid, rect, focused and floating."""
        tree = json.loads(self.run("swaymsg", "-t", "get_tree", "-r"))
        found = []

        def walk(node, floating=False):
            if node.get("pid") and (pid is None or node["pid"] == pid):
                found.append(dict(id=node["id"], name=node.get("name"), app_id=node.get("app_id"), pid=node["pid"],
                                  rect=node["rect"], focused=node.get("focused", False), floating=floating))
            for child in node.get("nodes", []):
                walk(child, floating)
            for child in node.get("floating_nodes", []):
                walk(child, True)

        walk(tree)
        return found

    def grim(self, box, kind):
        x, y, w, h = box
        result = subprocess.run(self.as_user(["grim", "-t", kind, "-g", f"{x},{y} {w}x{h}", "-"]), env=self.env(),
                                capture_output=True, check=True)
        return result.stdout

    def gray(self, box):
        return ppm_gray(self.grim(box, "ppm"))

    def screenshot(self, path, box=None):
        with open(path, "wb") as file:
            file.write(self.grim(box or (0, 0, self.WIDTH, self.HEIGHT), "png"))
        return path


class WaylandProgram(Program):
    """The program in a folder of the desktop's user, run as that user on the
    wayland platform, in a network namespace with only loopback."""

    def __init__(self, desktop, executable, folder):
        super().__init__(desktop, executable, folder)
        desktop.give(folder)
        # Run as an ordinary user under the kernel's default ping_group_range,
        # the copy needs what the package's installation gives the program:
        # the raw-socket capability on the file (after the change of owner,
        # which clears it).
        if os.geteuid() == 0:
            subprocess.run(["setcap", "cap_net_raw+ep", self.executable], check=True)

    def start(self):
        script = ('ip link set lo up && [ -z "$(ip route show)" ] && '
                  '[ "$(ip -o link | grep -vc " lo:")" = 0 ] || { echo "namespace not isolated" >&2; exit 99; }; '
                  'exec "$@"')
        argv = self.desktop.as_user([self.executable])
        unshare = ["unshare", "--net"] if os.geteuid() == 0 else ["unshare", "--net", "--map-root-user"]
        env = dict(self.desktop.env(program=True), **getattr(self, "extra_env", {}))
        self.process = subprocess.Popen(unshare + ["sh", "-c", script, "sh"] + argv, preexec_fn=end_with_harness,
                                        cwd=self.folder, env=env,
                                        stdout=open(self.output, "wb"), stderr=subprocess.STDOUT)
        return self

    def requests(self):
        """The program's requests to the compositor so far (WAYLAND_DEBUG)."""
        with open(self.output, errors="replace") as file:
            return file.read()


class WaylandSession:
    """One run of the program on the Wayland desktop, acted on as a user would."""

    def __init__(self, suite, name, prepare=None):
        self.suite = suite
        self.desktop = suite.desktop
        self.program = WaylandProgram(self.desktop, suite.executable, os.path.join(self.desktop.cases, name))
        if prepare:
            prepare(self.program)
            for name in os.listdir(self.program.folder):
                if name != "kestova":
                    self.desktop.give(os.path.join(self.program.folder, name))

    def __enter__(self):
        self.program.start()
        return self

    def __exit__(self, *exc):
        self.program.stop()
        if self.desktop.bus and "int32" in self.desktop.watcher_property("ProtocolVersion"):
            wait_for(lambda: not self.desktop.sni_items(), "the ended program's item to leave the watcher",
                     timeout=15)
            wait_for(lambda: not self.icon_box(), "the ended program's icon to leave the tray", timeout=10)

    # -- the program's windows ---------------------------------------------
    def window(self):
        """The main window while it is shown, else None."""
        found = [v for v in self.desktop.views(self.program.pid) if v["name"] == "Kestova" and not v["floating"]]
        return found[0] if found else None

    def error_box(self):
        found = [v for v in self.desktop.views(self.program.pid) if v["name"] == "Kestova" and v["floating"]]
        return found[0] if found else None

    # WAYLAND_DEBUG names an object interface@id, or interface#id from
    # libwayland 1.23 on (Debian 13): the patterns here take either.
    def toplevels_made(self):
        """How many windows the program has asked the compositor for so far."""
        return len(re.findall(r"-> xdg_surface[@#]\d+\.get_toplevel\(", self.program.requests()))

    def started(self):
        """The window shows for a moment, then only the tray icon is left."""
        wait_for(lambda: self.toplevels_made() >= 1, "the window to show", timeout=15)
        wait_for(lambda: re.search(r"-> xdg_toplevel[@#]\d+\.destroy\(\)", self.program.requests()),
                 "the window to hide to the tray", timeout=15)
        if self.window():
            raise Failure("the window is still shown after start-up")
        wait_for(self.desktop.sni_items, "the program's item to register with the watcher", timeout=15)
        self.icon = wait_for(self.icon_box, "the tray icon", timeout=15)
        return self

    def icon_box(self):
        """The icon waybar draws on its strip."""
        # The compositor draws the pointer into the picture: it waits elsewhere.
        if self.desktop.vnc.position[1] > self.desktop.HEIGHT - self.desktop.BAR - 32:
            self.desktop.vnc.move(self.desktop.WIDTH // 2, 10)
            time.sleep(0.1)
        return find_icon_box(self.desktop, self.desktop.BAR)

    def icon_point(self):
        x, y, w, h = self.icon
        return x + w // 2, y + h // 2

    # -- acting ------------------------------------------------------------
    def window_shown(self):
        return wait_for(lambda: (lambda v: v if v and v["focused"] else None)(self.window()),
                        "the window to come back with the keyboard")

    def window_hidden(self):
        wait_for(lambda: not self.window(), "the window to hide")
        self.icon = wait_for(self.icon_box, "the tray icon to come back")

    def keys(self, *names):
        self.desktop.vnc.press(*names)

    def type_text(self, text):
        for char in text:
            self.desktop.vnc.press(char)
            time.sleep(0.03)

    def restore(self):
        """One click on the icon: waybar asks the item to activate."""
        self.icon = wait_for(self.icon_box, "the tray icon", timeout=15)
        self.desktop.vnc.click(*self.icon_point())
        self.window_shown()

    def hide(self, how):
        if how == "Esc":
            self.keys("Escape")
        elif how == "Alt+F4":
            self.keys("alt", "F4")
        else:  # the compositor's close request, as sway's kill binding sends it
            self.desktop.run("swaymsg", f"[con_id={self.window()['id']}] kill")
        self.window_hidden()

    def menu_area(self):
        """Where waybar opens the menu: above the strip, towards the icon."""
        return (self.desktop.WIDTH - 400, self.desktop.HEIGHT - self.desktop.BAR - 300, 400, 300)

    def open_menu(self):
        """A right click on the icon; returns the menu's box once it has painted."""
        area = self.menu_area()
        before = self.desktop.gray(area)
        self.icon = wait_for(self.icon_box, "the tray icon", timeout=15)
        self.desktop.vnc.click(*self.icon_point(), button=3)

        def menu():
            now = self.desktop.gray(area)
            xs, ys = [], []
            for y, (row_before, row_now) in enumerate(zip(before, now)):
                for x in range(0, len(row_now)):
                    if abs(row_before[x] - row_now[x]) > 24:
                        xs.append(x)
                        ys.append(y)
            if len(xs) < 500:
                return None
            return area[0] + min(xs), area[1] + min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1

        from session import MENU_TEXTS

        box = wait_for(menu, "the tray menu to open", timeout=5)
        box = wait_for(lambda: (lambda b: b if b and len(MenuLayout(self.desktop.gray(b)).items) == len(MENU_TEXTS)
                                else None)(menu()), "the tray menu's items to show", timeout=5)
        return box

    def choose(self, text):
        from session import MENU_TEXTS

        box = self.open_menu()
        layout = MenuLayout(self.desktop.gray(box))
        top, bottom = layout.items[MENU_TEXTS.index(text)]
        x, y = box[0] + box[2] // 2, box[1] + (top + bottom) // 2
        # Moved onto the item first: a menu takes a click for the item it has highlighted.
        self.desktop.vnc.move(x - 5, y)
        time.sleep(0.15)
        self.desktop.vnc.click(x, y)

    def parent_of_last_toplevel(self):
        """The parent the program gave its newest window (xdg_toplevel.set_parent), None for none."""
        requests = self.program.requests()
        made = list(re.finditer(r"-> xdg_surface[@#]\d+\.get_toplevel\(new id xdg_toplevel[@#](\d+)\)", requests))
        if not made:
            return None
        newest = made[-1].group(1)
        parent = re.search(rf"-> xdg_toplevel[@#]{newest}\.set_parent\((?:xdg_toplevel[@#](\d+)|nil)\)",
                           requests[made[-1].end():])
        return parent.group(1) if parent and parent.group(1) else None
