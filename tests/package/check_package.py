#!/usr/bin/env python3
"""The Debian package as a new user meets it: build it (scripts/package.sh),
install it with apt-get, run the installed program as an unprivileged user on
a private desktop with an X11 tray, inside a network namespace with nothing
but loopback, and check that its probes of 127.0.0.1 and its notes land in
that user's ~/.local/share/kestova; then remove the package and check that
the user's files stay.

    tests/package/check_package.py [--deb PATH] [--work DIR]

Needs root (apt-get, a user of its own, network namespaces). The user is
"kestova-ci", made here when missing; its data folder is emptied first.
Exit code 0 when every check passed, 1 otherwise.
"""

import argparse
import datetime
import os
import pwd
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "desktop"))

from harness import Desktop, Failure, ensure_packages, wait_for  # noqa: E402

USER = "kestova-ci"
PROGRAM = "/usr/bin/kestova"
# Offsets inside the window's client area, from the window's layout.
PAGE = (4, 24)
HOST_FIELD = (96 + 10, 85 + 10)
INTERVAL_FIELD = (124 + 10, 112 + 10)
LOG_LINE = re.compile(r"^\d{4}\D\d\d\D\d\d \d\d\D\d\d\D\d\d (-?\d+)$")

# In the program's namespace: loopback only, checked, then ping sockets
# opened to every group as systemd's default does on a desktop (a new
# namespace starts with them closed), then the program as the user.
NAMESPACE_SCRIPT = """
set -e
ip link set lo up
[ -z "$(ip route show)" ] && [ "$(ip -o link | grep -vc ' lo:')" = 0 ] || { echo "namespace not isolated" >&2; exit 99; }
sysctl -q -w net.ipv4.ping_group_range="0 2147483647"
exec setpriv --reuid="$1" --regid="$2" --init-groups "$3"
"""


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


def check_no_privilege():
    info = os.stat(PROGRAM)
    if info.st_mode & 0o7000:
        raise Failure(f"{PROGRAM} has mode {oct(info.st_mode)}: set-id bits")
    try:
        os.getxattr(PROGRAM, "security.capability")
        raise Failure(f"{PROGRAM} carries file capabilities")
    except OSError:
        pass


def ensure_user():
    try:
        return pwd.getpwnam(USER)
    except KeyError:
        run("useradd", "--create-home", "--shell", "/bin/sh", "--comment", "Kestova package check", USER)
        return pwd.getpwnam(USER)


def read_lines(path):
    try:
        with open(path, "rb") as file:
            return [line for line in file.read().decode("ascii", "replace").split("\r\n") if line]
    except FileNotFoundError:
        return []


class InstalledProgram:
    """/usr/bin/kestova run as the user on the desktop, in a namespace of its own."""

    def __init__(self, desktop, user, runtime, output):
        self.desktop, self.user = desktop, user
        env = desktop.env(program=True)
        for name in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"):
            env.pop(name, None)
        env.update(HOME=user.pw_dir, USER=user.pw_name, LOGNAME=user.pw_name, XDG_RUNTIME_DIR=runtime)
        self.env = env
        self.output = output

    def start(self):
        return subprocess.Popen(["unshare", "--net", "sh", "-c", NAMESPACE_SCRIPT, "sh", str(self.user.pw_uid),
                                 str(self.user.pw_gid), PROGRAM], cwd="/", env=self.env,
                                stdout=open(self.output, "ab"), stderr=subprocess.STDOUT)


def status_of(pid):
    with open(f"/proc/{pid}/status") as file:
        return dict(line.split(":", 1) for line in file.read().splitlines() if ":" in line)


def drive(check, desktop, program, data):
    d = desktop
    first = program.start()
    pid = first.pid

    def main_window():
        found = d.windows(pid=pid, mapped=None, width=(300, 1 << 16), height=(300, 1 << 16))
        return found[0].id if found else None

    def icon():
        found = d.windows(pid=pid, width=(1, 64), height=(1, 64))
        return found[0].box if found else None

    def mapped(window):
        info = d.window_info(window)
        return bool(info and info.mapped)

    window = wait_for(main_window, "the main window", timeout=20)
    box = wait_for(icon, "the tray icon", timeout=20)
    if mapped(window):
        wait_for(lambda: not mapped(window), "the window to go to the tray", timeout=10)
    status = status_of(pid)
    uid = str(program.user.pw_uid)
    if status["Uid"].split()[0] != uid or int(status["CapEff"].strip(), 16) != 0:
        raise Failure(f"the program runs as uid {status['Uid'].split()[0]} with capabilities {status['CapEff']}")
    check.ok(f"installed program in the tray as {USER}, no capabilities")

    # A second start of the same user's program brings the window up and ends.
    second = program.start()
    code = second.wait(20)
    if code != 0:
        raise Failure(f"the second start ended with {code}")
    wait_for(lambda: mapped(window), "the window to come back on the second start")
    if not first.poll() is None:
        raise Failure("the first copy ended")
    check.ok("a second start restored the window and ended with 0")

    wait_for(lambda: d.run("xdotool", "getactivewindow", check=False).strip() == str(window),
             "the window to have the focus", timeout=5)
    time.sleep(0.3)

    def set_field(point, text):
        info = d.window_info(window)
        x, y = info.x + PAGE[0] + point[0], info.y + PAGE[1] + point[1]
        d.xdotool("mousemove", x, y, "click", "1")
        d.xdotool("key", "--clearmodifiers", "ctrl+a")
        d.xdotool("type", "--delay", "30", text)

    d.xdotool("key", "--clearmodifiers", "alt+c")
    time.sleep(0.3)
    set_field(HOST_FIELD, "127.0.0.1")
    set_field(INTERVAL_FIELD, "1")
    log = os.path.join(data, "LOG", datetime.date.today().strftime("%Y%m%d") + ".log")

    def replies():
        values = [LOG_LINE.match(line) for line in read_lines(log)]
        if any(v is None for v in values):
            raise Failure(f"a line of {log} is not laid out as a log line")
        return len(values) >= 3 and all(0 <= int(v.group(1)) < 1000 for v in values)

    wait_for(replies, f"loopback replies in {log}", timeout=20)
    check.ok(f"probes of 127.0.0.1 at 1 s in {log}: {', '.join(read_lines(log)[:3])}, ...")

    # Notes typed on the notes page; "&Close" from the tray menu writes them.
    d.xdotool("key", "--clearmodifiers", "alt+t")
    time.sleep(0.3)
    d.xdotool("key", "--clearmodifiers", "ctrl+Home")
    d.xdotool("type", "--delay", "30", "nota del paquete")
    d.xdotool("key", "--clearmodifiers", "Escape")
    wait_for(lambda: not mapped(window), "the window to hide")
    box = wait_for(icon, "the tray icon after hiding")
    time.sleep(0.3)
    d.xdotool("mousemove", box[0] + box[2] // 2, box[1] + box[3] // 2)
    d.xdotool("click", "3")
    time.sleep(0.6)
    d.xdotool("key", "c")  # the accelerator of "&Close"
    try:
        code = first.wait(20)
    except subprocess.TimeoutExpired:
        raise Failure("the program did not end after \"&Close\"")
    if code != 0:
        raise Failure(f"the program ended with {code}")
    notes = os.path.join(data, "kestova.todo")
    with open(notes, "rb") as file:
        content = file.read()
    if b"nota del paquete" not in content:
        raise Failure(f"{notes} holds {content!r}")
    for path in (notes, os.path.join(data, "LOG"), log):
        if os.stat(path).st_uid != program.user.pw_uid:
            raise Failure(f"{path} is not owned by {USER}")
    picture = os.path.join(data, "LOG", datetime.date.today().strftime("%Y%m%d") + ".jpg")
    if not os.path.getsize(picture):
        raise Failure("no chart picture at exit")
    check.ok(f"\"&Close\" wrote the notes to {notes} and the picture, exit code 0")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--deb", help="an already built package instead of building one")
    parser.add_argument("--work", default=os.path.join(ROOT, "build-package", "check"))
    args = parser.parse_args()
    if os.geteuid() != 0:
        print("package check: needs root (apt-get, useradd, network namespaces)", file=sys.stderr)
        return 1
    # sysctl, useradd, setpriv, unshare and ip; the desktop's own come with it.
    run(os.path.join(ROOT, "scripts", "install-packages.sh"), "package check", "procps", "passwd", "util-linux",
        "iproute2")
    check = Check()
    failed = None
    try:
        deb = args.deb or check.timed("build and check the package", build_package)
        check.ok(f"package built and checked: {deb}")
        check.timed("install", lambda: install(deb))
        check_no_privilege()
        check.ok(f"installed with apt-get: {PROGRAM}, no set-id bits, no capabilities")

        user = ensure_user()
        data = os.path.join(user.pw_dir, ".local", "share", "kestova")
        shutil.rmtree(data, ignore_errors=True)
        ensure_packages()
        shutil.rmtree(args.work, ignore_errors=True)
        os.makedirs(args.work)
        runtime = tempfile.mkdtemp(prefix="kestova-ci-run-")
        os.chown(runtime, user.pw_uid, user.pw_gid)
        try:
            with Desktop("xembed", args.work) as desktop:
                program = InstalledProgram(desktop, user, runtime, os.path.join(args.work, "program.log"))
                check.timed("run on the desktop", lambda: drive(check, desktop, program, data))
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
        if os.path.exists(os.path.join(args.work, "program.log")):
            with open(os.path.join(args.work, "program.log"), errors="replace") as file:
                print(file.read()[-2000:])
    for what, seconds in check.timings:
        print(f"time {what}: {seconds:.1f} s")
    print(f"time total: {time.monotonic() - check.began:.1f} s")
    print(f"package: {len(check.passed)} passed, {1 if failed else 0} failed", flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
