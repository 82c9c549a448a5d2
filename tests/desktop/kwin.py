# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""A headless KWin (kwin_wayland --virtual), for what sway cannot show: KWin
keeps minimised windows, and brings one back only when it is activated with
a token it issued (xdg-activation), as GNOME does. No tray host runs, so the
program's window stays on screen and minimises, as on GNOME's default
session. The window's state is read and changed through KWin's scripting
over the session bus; tokens come from a small Wayland client built here
(tools/activation_token.c), as a launcher would ask for one.

KWin's file carries a capability (cap_sys_resource) that a container may
refuse to exec; a copy without it runs the same.
"""

import os
import re
import shutil
import subprocess

import private_bus
from harness import wait_for
from wayland import WaylandDesktop

PROTOCOL = "/usr/share/wayland-protocols/staging/xdg-activation/xdg-activation-v1.xml"
HELPER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tools", "activation_token.c")


class KWinDesktop(WaylandDesktop):
    """kwin_wayland on a virtual output with a session bus, as an ordinary user."""

    def __init__(self, log_folder):
        super().__init__("wayland", log_folder)
        self.scripts = 0

    def start(self):
        os.makedirs(self.run_dir, mode=0o700, exist_ok=True)
        os.makedirs(f"{self.state}/config", mode=0o700, exist_ok=True)
        kwin = os.path.join(self.state, "kwin_wayland")
        shutil.copy(shutil.which("kwin_wayland"), kwin)
        self.token_helper = self.build_token_helper()
        os.chmod(self.state, 0o700)
        self.give(self.state)

        # Only KWin's own services: none that the machine's KDE packages
        # install for activation.
        self.bus = private_bus.start_at(self, f"{self.run_dir}/bus")
        # The scripts' print() goes to KWin's output, where the case reads it.
        kwin_process = self.spawn("kwin", ["env", "QT_LOGGING_RULES=kwin_scripting.debug=true", "KWIN_COMPOSE=Q",
                                           kwin, "--virtual", "--socket", "wayland-1", "--no-lockscreen",
                                           "--no-global-shortcuts", "--no-kactivities",
                                           "--width", str(self.WIDTH), "--height", str(self.HEIGHT)])
        self.wait_for_part("kwin", kwin_process,
                           lambda: os.path.exists(f"{self.run_dir}/wayland-1") and "org.kde.KWin" in self.run(
                               "dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
                               "org.freedesktop.DBus.ListNames", check=False), "KWin")

    def build_token_helper(self):
        built = os.path.join(self.state, "activation_token")
        header = os.path.join(self.state, "xdg-activation-v1-client-protocol.h")
        code = os.path.join(self.state, "xdg-activation-v1-protocol.c")
        subprocess.run(["wayland-scanner", "client-header", PROTOCOL, header], check=True)
        subprocess.run(["wayland-scanner", "private-code", PROTOCOL, code], check=True)
        flags = subprocess.run(["pkg-config", "--cflags", "--libs", "wayland-client"], check=True,
                               capture_output=True, text=True).stdout.split()
        subprocess.run(["cc", "-O1", "-I", self.state, "-o", built, HELPER, code] + flags, check=True)
        return built

    def token(self, app_id="kestova"):
        """A token KWin issued, as a launcher gets one for what it starts."""
        return self.run(self.token_helper, app_id).strip()

    def script(self, source):
        """Runs a KWin script once; returns what it printed."""
        self.scripts += 1
        name = f"kestova-case-{self.scripts}"
        path = os.path.join(self.state, f"{name}.js")
        marker = f"{name}:"
        with open(path, "w") as file:
            file.write(SCRIPT_PRELUDE + source.replace("print(", f"print('{marker}' + "))
        self.give(path)
        dest = ["dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", "/Scripting"]
        self.run(*dest, "org.kde.kwin.Scripting.loadScript", f"string:{path}", f"string:{name}")
        self.run(*dest, "org.kde.kwin.Scripting.start")

        def printed():
            with open(self.log_path("kwin"), errors="replace") as log:
                return [line.split(marker, 1)[1].strip() for line in log if marker in line]

        lines = wait_for(printed, "the KWin script's output", timeout=5)
        self.run(*dest, "org.kde.kwin.Scripting.unloadScript", f"string:{name}", check=False)
        return lines

    def window_state(self, caption="Kestova"):
        """(minimised, active) of the window of that caption, None when there is none."""
        lines = self.script("""
            var found = "none";
            windows().forEach(function (c) {
                if (c.caption == "%s") found = c.minimized + " " + (activeWindow() === c);
            });
            print(found);
        """ % caption)
        if lines[0] == "none":
            return None
        minimised, active = lines[0].split()
        return minimised == "true", active == "true"

    def minimise(self, caption="Kestova"):
        self.script("""
            windows().forEach(function (c) { if (c.caption == "%s") c.minimized = true; });
            print("done");
        """ % caption)
        wait_for(lambda: self.window_state(caption) == (True, False), "KWin to minimise the window")


# KWin 6 (Debian 13) renamed the scripting calls of KWin 5 (Debian 12):
# clientList() became windowList(), activeClient activeWindow.
SCRIPT_PRELUDE = """
function windows() { return workspace.windowList ? workspace.windowList() : workspace.clientList(); }
function activeWindow() {
    return workspace.activeWindow !== undefined ? workspace.activeWindow : workspace.activeClient;
}
"""


def activations(program):
    """The tokens the program activated a window with (xdg_activation_v1.activate)."""
    return re.findall(r'-> xdg_activation_v1[@#]\d+\.activate\("([^"]*)"', program.requests())
