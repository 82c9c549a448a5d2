#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The Debian package as a new user of a stock Debian meets it: build it
(scripts/package.sh), install it with apt-get, and run the installed program
as an unprivileged user on a private desktop, once with an X11 tray and once
with a StatusNotifierItem tray, inside a network namespace with nothing but
loopback that keeps the kernel's default ping range ("1 0": no ping sockets
for anyone). The program must ping 127.0.0.1 with real response times through
the raw socket the package's capability lets it open, hold no capability
while it runs, find its tray although the capability starts it in secure-
execution mode, and keep its probes and notes in that user's
~/.local/share/kestova. Without the capability it must say so once and log
-1; its maintainer script must end well and quietly where setcap is missing or
fails. Then remove the package and check that the user's files stay.

    tests/package/check_package.py [--deb PATH] [--work DIR]

Needs root (apt-get, a user of its own, network namespaces). The user is
"kestova-ci", made here when missing; its data folder is emptied first.
Exit code 0 when every check passed, 1 otherwise; 77 when it cannot run
here (not root, or what it needs cannot be installed), except under CI
(CI=true), where that is a failure too.
"""

import argparse
import fcntl
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "desktop"))

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import SKIP, Failure, Skip, ensure_packages, in_ci  # noqa: E402
from user_desktops import PROGRAM, InstalledProgram, UserDesktop, WaylandDesktop  # noqa: E402
from user_runs import USER, drive, drive_on_wayland, drive_without_capability  # noqa: E402


class Check:
    def __init__(self):
        self.passed = []
        self.timings = []
        self.began = time.monotonic()

    def ok(self, what):
        self.passed.append(what)
        print(f"ok   {what}", flush=True)

    def timed(self, what, action):
        began = time.monotonic()
        result = action()
        self.timings.append((what, time.monotonic() - began))
        return result


def run(*argv, **kwargs):
    return subprocess.run(argv, check=True, text=True, **kwargs)


def build_package():
    out = run(os.path.join(ROOT, "scripts", "package.sh"), stdout=subprocess.PIPE).stdout
    return out.strip().splitlines()[-1]


def install(deb):
    # apt-get takes a local package by a path that starts with "./" or "/".
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    run("apt-get", "-o", "DPkg::Lock::Timeout=600", "install", "-y", "-qq", "--reinstall",
        "./" + os.path.basename(deb), cwd=os.path.dirname(deb), env=env, stdout=subprocess.DEVNULL)


def remove():
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    run("apt-get", "-o", "DPkg::Lock::Timeout=600", "remove", "-y", "-qq", "kestova", env=env,
        stdout=subprocess.DEVNULL)


def file_capabilities():
    """What getcap reports for the program: "cap_net_raw=ep" or empty."""
    out = run("getcap", PROGRAM, stdout=subprocess.PIPE).stdout.split()
    return out[-1] if len(out) > 1 else ""


def check_installed_file():
    info = os.stat(PROGRAM)
    if info.st_mode & 0o7000:
        raise Failure(f"{PROGRAM} has mode {oct(info.st_mode)}: set-id bits")
    capabilities = file_capabilities()
    if capabilities != "cap_net_raw=ep":
        raise Failure(f"{PROGRAM} carries the capabilities \"{capabilities}\", not cap_net_raw=ep")


def check_postinst_skips(deb, work):
    """The maintainer script where setcap is missing, and where it fails (a
    file system that cannot hold the capability): it ends well and quietly."""
    control = os.path.join(work, "control")
    run("dpkg-deb", "-e", deb, control)
    fake = os.path.join(work, "failing-setcap")
    os.makedirs(fake)
    with open(os.path.join(fake, "setcap"), "w") as file:
        file.write("#!/bin/sh\necho 'Failed to set capabilities on file: Operation not supported' >&2\nexit 1\n")
    os.chmod(os.path.join(fake, "setcap"), 0o755)
    for name, path in (("no setcap", "/usr/bin:/bin"), ("a failing setcap", f"{fake}:/usr/bin:/bin")):
        done = subprocess.run(["sh", os.path.join(control, "postinst"), "configure"], capture_output=True, text=True,
                              env=dict(os.environ, PATH=path))
        if done.returncode != 0 or done.stdout or done.stderr:
            raise Failure(f"the postinst with {name} ended with {done.returncode}: {done.stdout}{done.stderr}")


def ensure_user():
    try:
        return pwd.getpwnam(USER)
    except KeyError:
        run("useradd", "--create-home", "--shell", "/bin/sh", "--comment", "Kestova package check", USER)
        return pwd.getpwnam(USER)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--deb", help="an already built package instead of building one")
    parser.add_argument("--work", default=os.path.join(ROOT, "build-package", "check"))
    args = parser.parse_args()
    try:
        if os.geteuid() != 0:
            raise Skip("needs root (apt-get, useradd, network namespaces)")
        # useradd, setpriv, unshare, ip, getcap, and the Wayland desktop; the
        # X11 desktops' own come with them.
        if subprocess.run([os.path.join(ROOT, "scripts", "install-packages.sh"), "package check", "passwd",
                           "util-linux", "iproute2", "libcap2-bin", "sway", "qt6-wayland", "dbus",
                           # the notification service of the desktop that has one
                           "python3-gi", "gir1.2-glib-2.0"]).returncode:
            raise Skip("cannot install what it needs")
        ensure_packages()
    except Skip as reason:
        # Under CI a check that did not run fails, saying why; elsewhere it
        # may be skipped.
        if in_ci():
            print(f"FAIL package check: cannot run here (CI=true): {reason}", flush=True)
            return 1
        print(f"package check: skipped: {reason}", flush=True)
        return SKIP
    check = Check()
    failed = None
    work = os.path.abspath(args.work)
    try:
        deb = args.deb or check.timed("build and check the package", build_package)
        check.ok(f"package built and checked: {deb}")
        # The machine (or the Debian tree) has one installed kestova: a second
        # check, another clone's CI, waits here rather than removing the
        # package under this one's running program. The lock lies in /var/lib,
        # which a Debian tree keeps between the commands run in it (its /run
        # is new at each).
        turn = open("/var/lib/kestova-package-check.lock", "w")
        check.timed("wait for another package check", lambda: fcntl.flock(turn, fcntl.LOCK_EX))
        check.timed("install", lambda: install(deb))
        check_installed_file()
        check.ok(f"installed with apt-get: {PROGRAM}, no set-id bits, the capability cap_net_raw=ep")

        user = ensure_user()
        data = os.path.join(user.pw_dir, ".local", "share", "kestova")
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        check_postinst_skips(deb, work)
        check.ok("the postinst ends well and says nothing without setcap and where setcap fails")
        runtime = tempfile.mkdtemp(prefix="kestova-ci-run-")
        os.chown(runtime, user.pw_uid, user.pw_gid)

        def on_desktop(tray, name, action, notifications=False):
            shutil.rmtree(data, ignore_errors=True)
            folder = os.path.join(work, name)
            os.makedirs(folder)
            if tray == "wayland":
                desktop = WaylandDesktop(user, runtime, folder)
            else:
                record = os.path.join(folder, "notifications.jsonl") if notifications else None
                desktop = UserDesktop(tray, folder, notifications=record)
            with desktop:
                program = InstalledProgram(desktop, user, runtime, os.path.join(folder, "program.log"))
                check.timed(f"run: {name}", lambda: action(check, desktop, program, folder))

        try:
            # As where the file system holds no capability: the notice.
            run("setcap", "-r", PROGRAM)
            for tray in ("xembed", "sni"):
                on_desktop(tray, f"no-capability-{tray}", drive_without_capability)
            # A desktop with a notification service (KDE's, GNOME's) shows
            # the notice as a notification instead of the box.
            on_desktop("sni", "no-capability-sni-notifications", drive_without_capability, notifications=True)
            # A reinstall, like an upgrade, gives the capability back.
            check.timed("reinstall", lambda: install(deb))
            check_installed_file()
            check.ok("reinstalled: the capability is set again")
            on_desktop("wayland", "wayland", drive_on_wayland)
            for tray in ("xembed", "sni"):
                on_desktop(tray, tray, drive)
        finally:
            shutil.rmtree(runtime, ignore_errors=True)
        for beside in ("/usr/bin/LOG", "/usr/bin/kestova.todo", "/usr/bin/kestova.lock"):
            if os.path.lexists(beside):
                raise Failure(f"the installed program wrote {beside}")
        check.ok("nothing written under /usr/bin")

        before = sorted(os.path.relpath(os.path.join(folder, name), data)
                        for folder, _, names in os.walk(data) for name in names)
        check.timed("remove", remove)
        if os.path.exists(PROGRAM):
            raise Failure(f"{PROGRAM} is still there after apt-get remove")
        after = sorted(os.path.relpath(os.path.join(folder, name), data)
                       for folder, _, names in os.walk(data) for name in names)
        if after != before or "kestova.todo" not in after:
            raise Failure(f"the user's files changed on removal: {before} -> {after}")
        check.ok(f"removed; {data} still holds {', '.join(after)}")
    except (Failure, subprocess.CalledProcessError, subprocess.TimeoutExpired, OSError) as error:
        failed = error
        print(f"FAIL {error}", flush=True)
        # The machine is left as it was: no package of ours stays installed.
        if os.path.exists(PROGRAM):
            subprocess.run(["apt-get", "remove", "-y", "-qq", "kestova"], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
        for folder, _, names in os.walk(work):
            if "program.log" in names:
                with open(os.path.join(folder, "program.log"), errors="replace") as file:
                    print(f"--- {folder}/program.log\n{file.read()[-2000:]}")
    for what, seconds in check.timings:
        print(f"time {what}: {seconds:.1f} s")
    print(f"time total: {time.monotonic() - check.began:.1f} s")
    print(f"package: {len(check.passed)} passed, {1 if failed else 0} failed", flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
