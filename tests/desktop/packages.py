#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""What the desktop suite needs from the machine, and its installation.

Every pass installs through scripts/install-packages.sh, which lets its
callers take turns and waits for apt's locks, so passes that start side by
side do not meet each other's apt. scripts/test.sh runs this file before
ctest starts the passes, so that they find everything in place:

    tests/desktop/packages.py        install what any pass lacks

A pass that cannot get what it needs is skipped, saying why; under CI
(CI=true) it fails instead, since a skip there would hide that it never ran.
"""

import os
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
INSTALLER = os.path.join(ROOT, "scripts", "install-packages.sh")


class Skip(Exception):
    """This machine cannot run the suite (and cannot be made to)."""


def in_ci():
    """True under a CI runner, where a pass that cannot run must fail."""
    return os.environ.get("CI", "").lower() in ("true", "1")


class Needs:
    """The packages of one desktop, and the commands and files that show they are there."""

    def __init__(self, who, packages, commands, files=()):
        self.who, self.packages, self.commands, self.files = who, packages, commands, files

    def missing(self):
        return [c for c in self.commands if shutil.which(c) is None] + \
            [f for f in self.files if not os.path.exists(f)]

    def ensure(self):
        missing = self.missing()
        if not missing:
            return
        print(f"desktop suite: installing the packages of {self.who} (for {', '.join(missing)})", flush=True)
        done = subprocess.run([INSTALLER, self.who] + self.packages, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if done.returncode != 0:
            words = " / ".join(done.stdout.strip().splitlines()[-3:])
            raise Skip(f"missing {', '.join(missing)} and cannot install the packages of {self.who}: {words}")
        still = self.missing()
        if still:
            raise Skip(f"still missing after installing the packages of {self.who}: {', '.join(still)}")


X11 = Needs("the X11 desktops",
            ["xvfb", "openbox", "tint2", "xdotool", "wmctrl", "x11-utils", "imagemagick", "coreutils", "iproute2",
             "util-linux", "dbus", "locales", "haskell-status-notifier-item-utils", "haskell-gtk-sni-tray-utils"],
            ["xev", "stdbuf", "Xvfb", "openbox", "tint2", "xdotool", "wmctrl", "xwininfo", "xdpyinfo", "import",
             "convert", "ip", "unshare", "dbus-daemon", "dbus-send", "status-notifier-watcher",
             "gtk-sni-tray-standalone", "localedef"],
            # Files of the packages that bring no command of their own: the
            # definitions localedef builds a region's locale from.
            ["/usr/share/i18n/locales/ko_KR", "/usr/share/i18n/charmaps/UTF-8.gz"])

WAYLAND = Needs("the Wayland desktop",
                ["sway", "waybar", "wayvnc", "grim", "qt6-wayland", "dbus", "util-linux", "iproute2", "passwd",
                 "libcap2-bin",
                 # KWin, which keeps minimised windows (kwin.py), and what its
                 # activation-token client is built with.
                 "kwin-wayland", "libwayland-dev", "wayland-protocols", "libwayland-bin", "gcc", "pkg-config"],
                ["sway", "swaymsg", "waybar", "wayvnc", "grim", "dbus-daemon", "dbus-send", "setpriv", "unshare",
                 "useradd", "setcap", "kwin_wayland", "wayland-scanner", "cc", "pkg-config"],
                ["/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so"])


def main():
    status = 0
    for needs in (X11, WAYLAND):
        try:
            needs.ensure()
        except Skip as reason:
            print(f"desktop suite: {reason}", file=sys.stderr)
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
