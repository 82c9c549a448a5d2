#!/usr/bin/env python3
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
Exit code 0 when every check passed, 1 otherwise.
"""

import argparse
import datetime
import glob
import os
import pwd
import shutil
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "desktop"))

from harness import Desktop, Failure, Program, end_with_harness, ensure_packages, wait_for  # noqa: E402
from session import HOST_FIELD, INTERVAL_FIELD, MENU_TEXTS, Session, log_values, today_log  # noqa: E402

USER = "kestova-ci"
PROGRAM = "/usr/bin/kestova"
CAPABILITY_SETS = ("CapInh", "CapPrm", "CapEff", "CapAmb")

# In the program's namespace: loopback only, checked, and the kernel's default
# ping range of a new namespace, checked too (nothing opens it); then the
# program as the user.
NAMESPACE_SCRIPT = """
set -e
ip link set lo up
[ -z "$(ip route show)" ] && [ "$(ip -o link | grep -vc ' lo:')" = 0 ] || { echo "namespace not isolated" >&2; exit 99; }
[ "$(tr -s '\\t ' ' ' </proc/sys/net/ipv4/ping_group_range)" = "1 0" ] || { echo "ping range opened" >&2; exit 98; }
exec setpriv --reuid="$1" --regid="$2" --init-groups "$3"
"""

# A session bus lets in only its own user unless told otherwise; the tray's
# parts run as root, the program as the user.
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <include>/usr/share/dbus-1/session.conf</include>
  <policy context="default"><allow user="*"/></policy>
</busconfig>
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


class UserDesktop(Desktop):
    """The desktop suite's desktop, whose session bus the user may join."""

    def spawn_announcing(self, name, argv, what, timeout=30.0):
        if name == "dbus":
            config = os.path.join(self.state, "bus.conf")
            with open(config, "w") as file:
                file.write(BUS_CONFIG)
            argv = [f"--config-file={config}" if a == "--session" else a for a in argv]
        return super().spawn_announcing(name, argv, what, timeout)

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
            self.spawn("dbus", ["dbus-daemon", "--session", "--nofork", f"--address={self.bus}"], self.base_env())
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


class CheckRun:
    """What a Session needs of the desktop suite: the desktop and a work folder."""

    def __init__(self, desktop, work):
        self.desktop, self.work, self.executable = desktop, work, PROGRAM


def session(desktop, program, work, name):
    s = Session(CheckRun(desktop, work), name)
    s.program = program
    return s


def status_of(pid):
    with open(f"/proc/{pid}/status") as file:
        return dict(line.split(":", 1) for line in file.read().splitlines() if ":" in line)


def secure_execution(pid):
    """AT_SECURE from the process's auxiliary vector: 1 when the kernel
    started it in secure-execution mode, as a file capability does."""
    with open(f"/proc/{pid}/auxv", "rb") as file:
        words = struct.unpack(f"{len(data) // 8}Q", data) if (data := file.read()) else ()
    pairs = dict(zip(words[0::2], words[1::2]))
    return pairs.get(23, 0)  # AT_SECURE


def check_process(pid, user, capability=True):
    status = status_of(pid)
    held = {name: status[name].strip() for name in CAPABILITY_SETS if int(status[name].strip(), 16)}
    if status["Uid"].split()[0] != str(user.pw_uid) or held:
        raise Failure(f"the program runs as uid {status['Uid'].split()[0]} holding {held}")
    if secure_execution(pid) != int(capability):
        raise Failure(f"the program runs {'out of' if capability else 'in'} secure-execution mode")


def drive(check, desktop, program, work):
    """The user's way with the program: start, a second start, real probes of
    loopback, notes, then "&Close" from the tray menu."""
    tray = desktop.tray
    with session(desktop, program, work, f"{tray}-run") as s:
        s.started()
        check_process(s.program.pid, program.user)
        check.ok(f"{tray}: the installed program, started in secure-execution mode by its capability, "
                 f"is in the tray as {USER} and holds no capability ({', '.join(CAPABILITY_SETS)} empty)")

        # A second start of the same user's program brings the window up and ends.
        first = s.program.process
        second = s.program.start().process
        s.program.process = first
        code = second.wait(20)
        if code != 0:
            raise Failure(f"the second start ended with {code}")
        s.window_shown()
        if not s.program.running():
            raise Failure("the first copy ended")
        check.ok(f"{tray}: a second start restored the window and ended with 0")

        s.switch_page("alt+c")
        s.set_field(HOST_FIELD, "127.0.0.1")
        s.set_field(INTERVAL_FIELD, "1")
        log = today_log(program)

        def replies():
            values = log_values(log)
            return len(values) >= 3 and all(0 <= v < 1000 for v in values) and values

        values = wait_for(replies, f"loopback replies in {log}", timeout=20)
        check.ok(f"{tray}: probes of 127.0.0.1 at 1 s through the raw socket, with the kernel's ping range: "
                 f"{', '.join(map(str, values[:3]))} ms, ...")

        # Notes typed on the notes page; "&Close" from the tray menu writes them.
        s.switch_page("alt+t")
        s.keys("ctrl+Home")
        s.type_text("nota del paquete")
        s.hide("Esc")
        s.choose(MENU_TEXTS.index("&Close"))
        code = s.program.wait_exit(20)
        if code != 0:
            raise Failure(f"the program ended with {code}")
    with open(program.notes_path, "rb") as file:
        content = file.read()
    if b"nota del paquete" not in content:
        raise Failure(f"{program.notes_path} holds {content!r}")
    for path in (program.notes_path, program.log_folder, log):
        if os.stat(path).st_uid != program.user.pw_uid:
            raise Failure(f"{path} is not owned by {USER}")
    picture = os.path.join(program.log_folder, datetime.date.today().strftime("%Y%m%d") + ".jpg")
    if not os.path.getsize(picture):
        raise Failure("no chart picture at exit")
    check.ok(f"{tray}: \"&Close\" wrote the notes to {program.notes_path} and the picture, exit code 0")


def drive_on_wayland(check, desktop, program, work):
    """The same program on Wayland: its item in swaybar's tray, in secure-
    execution mode, holding no capability; a SIGTERM ends it as the end of
    a session does."""
    program.start()
    try:
        items = wait_for(desktop.sni_items, "the program's item in swaybar's tray", timeout=20)
        if desktop.connection_pid(items[0].split("/")[0]) != program.pid:
            raise Failure(f"the item {items[0]} is not the program's")
        check_process(program.pid, program.user)
        if not program.running() or items[0] not in desktop.sni_items():
            raise Failure("the program's item did not stay in the tray")
        program.process.terminate()
        code = program.wait_exit(10)
        if code != 0:
            raise Failure(f"the program ended with {code} on SIGTERM")
    finally:
        program.stop()
    check.ok(f"wayland: the installed program, in secure-execution mode, registered {items[0]} with swaybar's "
             f"tray and held no capability")


def drive_without_capability(check, desktop, program, work):
    """Neither a ping socket nor the capability: the probes log -1 and the
    user is told, once, by a message from the tray icon."""
    with session(desktop, program, work, "no-capability") as s:
        before = {w.id for w in desktop.windows()}
        s.started()
        check_process(s.program.pid, program.user, capability=False)

        def notice():
            found = [w for w in desktop.windows(pid=s.program.pid, width=(200, 900), height=(60, 400),
                                                exclude=before | {s.window})]
            return found[0] if found else None

        balloon = wait_for(notice, "the tray icon's message that no probe can be sent", timeout=10)
        desktop.screenshot(os.path.join(work, "no-capability-notice.png"), balloon.box)
        s.restore(s.icon_restore)
        s.switch_page("alt+c")
        s.set_field(HOST_FIELD, "127.0.0.1")
        s.set_field(INTERVAL_FIELD, "1")
        log = today_log(program)
        values = wait_for(lambda: len(log_values(log)) >= 2 and log_values(log), f"probes in {log}", timeout=20)
        if any(v != -1 for v in values):
            raise Failure(f"probes without any ICMP socket logged {values}")
    check.ok(f"without the capability: a message from the tray icon ({balloon.width}x{balloon.height}) "
             f"and -1 for every probe")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--deb", help="an already built package instead of building one")
    parser.add_argument("--work", default=os.path.join(ROOT, "build-package", "check"))
    args = parser.parse_args()
    if os.geteuid() != 0:
        print("package check: needs root (apt-get, useradd, network namespaces)", file=sys.stderr)
        return 1
    # useradd, setpriv, unshare, ip, getcap, and the Wayland desktop; the X11
    # desktops' own come with them.
    run(os.path.join(ROOT, "scripts", "install-packages.sh"), "package check", "passwd", "util-linux",
        "iproute2", "libcap2-bin", "sway", "qt6-wayland", "dbus")
    check = Check()
    failed = None
    work = os.path.abspath(args.work)
    try:
        deb = args.deb or check.timed("build and check the package", build_package)
        check.ok(f"package built and checked: {deb}")
        check.timed("install", lambda: install(deb))
        check_installed_file()
        check.ok(f"installed with apt-get: {PROGRAM}, no set-id bits, the capability cap_net_raw=ep")

        user = ensure_user()
        data = os.path.join(user.pw_dir, ".local", "share", "kestova")
        ensure_packages()
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        check_postinst_skips(deb, work)
        check.ok("the postinst ends well and says nothing without setcap and where setcap fails")
        runtime = tempfile.mkdtemp(prefix="kestova-ci-run-")
        os.chown(runtime, user.pw_uid, user.pw_gid)

        def on_desktop(tray, name, action):
            shutil.rmtree(data, ignore_errors=True)
            folder = os.path.join(work, name)
            os.makedirs(folder)
            desktop = WaylandDesktop(user, runtime, folder) if tray == "wayland" else UserDesktop(tray, folder)
            with desktop:
                program = InstalledProgram(desktop, user, runtime, os.path.join(folder, "program.log"))
                check.timed(f"run: {name}", lambda: action(check, desktop, program, folder))

        try:
            # As where the file system holds no capability: the notice.
            run("setcap", "-r", PROGRAM)
            on_desktop("xembed", "no-capability", drive_without_capability)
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
