# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The desktops and the program of the package check: the installed
/usr/bin/kestova run as an ordinary user, inside a network namespace with
only loopback that keeps the kernel's default ping range, on the desktop
suite's X11 desktops (whose session bus lets the user in) or on a Wayland
desktop of the user's own."""

import glob
import os
import subprocess

import private_bus
from harness import Desktop, Program, end_with_harness, wait_for

PROGRAM = "/usr/bin/kestova"

# In the program's namespace: loopback only, checked, and the kernel's default
# ping range of a new namespace, checked too (nothing opens it); then the
# program as the user.
NAMESPACE_SCRIPT = """
set -e
ip link set lo up
[ -z "$(ip route show)" ] && [ "$(ip -o link | grep -vc ' lo:')" = 0 ] ||
  { echo "namespace not isolated" >&2; exit 99; }
[ "$(tr -s '\\t ' ' ' </proc/sys/net/ipv4/ping_group_range)" = "1 0" ] || { echo "ping range opened" >&2; exit 98; }
exec setpriv --reuid="$1" --regid="$2" --init-groups "$3"
"""


class UserDesktop(Desktop):
    """The desktop suite's desktop, whose session bus the user may join (the
    tray's parts run as root, the program as the user), with or without a
    notification service (the file it records the notices in)."""

    bus_everyone = True

    def __init__(self, tray, log_folder, notifications=None):
        super().__init__(tray, log_folder)
        self.notifications = notifications

    def start(self):
        super().start()
        # The bus's socket lies in the desktop's own folder.
        os.chmod(self.state, 0o711)


class WaylandDesktop:
    """sway on its headless back end with swaybar's StatusNotifierItem tray,
    and a session bus, all run as the user (a Wayland compositor serves its
    own user only). No X tools drive it: the check is the tray and the
    process, the rest is the same program as on X11."""

    tray = "wayland"
    CONFIG = "output HEADLESS-1 resolution 1280x800\nbar {\n  position bottom\n  status_command true\n}\n"

    def __init__(self, user, runtime, folder):
        self.user, self.runtime, self.folder = user, runtime, folder
        self.bus = f"unix:path={runtime}/bus"
        self.processes = []

    def spawn(self, name, argv, env):
        as_user = ["setpriv", f"--reuid={self.user.pw_uid}", f"--regid={self.user.pw_gid}", "--init-groups"]
        with open(os.path.join(self.folder, f"wayland-{name}.log"), "wb") as log:
            process = subprocess.Popen(as_user + argv, stdout=log, stderr=subprocess.STDOUT, env=env,
                                       cwd=self.user.pw_dir, preexec_fn=end_with_harness)
        self.processes.append(process)
        return process

    def base_env(self):
        return {"PATH": os.environ["PATH"], "HOME": self.user.pw_dir, "USER": self.user.pw_name,
                "LOGNAME": self.user.pw_name, "XDG_RUNTIME_DIR": self.runtime,
                "DBUS_SESSION_BUS_ADDRESS": self.bus}

    def env(self, program=False):
        env = dict(self.base_env(), WAYLAND_DISPLAY=self.display, XDG_SESSION_TYPE="wayland")
        if program:
            env["QT_QPA_PLATFORM"] = "wayland"
        return env

    def run(self, *argv):
        return subprocess.run(["setpriv", f"--reuid={self.user.pw_uid}", f"--regid={self.user.pw_gid}",
                               "--init-groups"] + list(argv), env=self.base_env(), capture_output=True,
                              text=True).stdout

    def connection_pid(self, name):
        out = self.run("dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                       "/org/freedesktop/DBus", "org.freedesktop.DBus.GetConnectionUnixProcessID", f"string:{name}")
        return int(out.split()[-1]) if "uint32" in out else None

    def sni_items(self):
        out = self.run("dbus-send", "--session", "--print-reply", "--dest=org.kde.StatusNotifierWatcher",
                       "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties.Get",
                       "string:org.kde.StatusNotifierWatcher", "string:RegisteredStatusNotifierItems")
        return [item for item in out.split('"')[1::2] if "/" in item]

    def __enter__(self):
        try:
            config = private_bus.write_config(self.runtime)
            self.spawn("dbus", ["dbus-daemon", f"--config-file={config}", "--nofork", f"--address={self.bus}"],
                       self.base_env())
            wait_for(lambda: os.path.exists(f"{self.runtime}/bus"), "the session bus", timeout=10)
            config = os.path.join(self.runtime, "sway.conf")
            with open(config, "w") as file:
                file.write(self.CONFIG)
            sway_env = dict(self.base_env(), WLR_BACKENDS="headless", WLR_RENDERER="pixman",
                            WLR_LIBINPUT_NO_DEVICES="1")
            self.spawn("sway", ["sway", "-c", config], sway_env)
            sockets = wait_for(lambda: glob.glob(f"{self.runtime}/wayland-[0-9]"), "sway's display", timeout=15)
            self.display = os.path.basename(sockets[0])
            # swaybar's tray is the watcher and the host.
            wait_for(lambda: "boolean true" in self.run("dbus-send", "--session", "--print-reply",
                                                        "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                        "org.freedesktop.DBus.NameHasOwner",
                                                        "string:org.kde.StatusNotifierWatcher"),
                     "swaybar's StatusNotifierWatcher", timeout=15)
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            Desktop.kill(process)
        self.processes = []


class InstalledProgram(Program):
    """/usr/bin/kestova itself, run as the user in a namespace of its own; its
    files are in the user's data folder."""

    def __init__(self, desktop, user, runtime, output):
        self.desktop, self.user = desktop, user
        self.executable = PROGRAM
        self.folder = os.path.dirname(output)
        self.output = output
        self.process = None
        # Its log stays on the user's disk: no folder of it is mounted in memory.
        self.memory = None
        self.data = os.path.join(user.pw_dir, ".local", "share", "kestova")
        env = desktop.env(program=True)
        for name in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"):
            env.pop(name, None)
        env.update(HOME=user.pw_dir, USER=user.pw_name, LOGNAME=user.pw_name, XDG_RUNTIME_DIR=runtime)
        self.env = env

    @property
    def notes_path(self):
        return os.path.join(self.data, "kestova.todo")

    @property
    def log_folder(self):
        return os.path.join(self.data, "LOG")

    def start(self):
        self.process = subprocess.Popen(["unshare", "--net", "sh", "-c", NAMESPACE_SCRIPT, "sh",
                                         str(self.user.pw_uid), str(self.user.pw_gid), PROGRAM],
                                        cwd="/", env=self.env, stdout=open(self.output, "ab"),
                                        stderr=subprocess.STDOUT)
        return self
