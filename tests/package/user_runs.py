# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""What the package check does with the installed program on each desktop,
as a user would, through the desktop suite's Session; and what it reads of
the running process."""

import datetime
import os
import struct
import time

import private_bus
from harness import Failure, wait_for
from session import HOST_FIELD, INTERVAL_FIELD, MENU_TEXTS, Session, log_values, today_log
from user_desktops import PROGRAM

USER = "kestova-ci"
CAPABILITY_SETS = ("CapInh", "CapPrm", "CapEff", "CapAmb")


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
    user is told, once: by a message from the tray icon on the X11 tray; on
    the StatusNotifierItem tray by a notification where the session bus
    offers a notification service, else by a box over the window, since the
    tray's message would be lost."""
    with session(desktop, program, work, f"no-capability-{desktop.tray}") as s:
        before = {w.id for w in desktop.windows()}
        s.started()
        check_process(s.program.pid, program.user, capability=False)

        def notice():
            found = [w for w in desktop.windows(pid=s.program.pid, width=(200, 900), height=(60, 400),
                                                exclude=before | {s.window})]
            return found[0] if found else None

        if desktop.notifications:
            sent = wait_for(lambda: private_bus.notices(desktop.notifications),
                            "the notification that no probe can be sent", timeout=10)
            if len(sent) != 1 or sent[0]["summary"] != "Kestova no puede hacer ping" or \
                    f"sudo setcap cap_net_raw+ep {program.executable}" not in sent[0]["body"]:
                raise Failure(f"the notification service was asked to show {sent}")
            time.sleep(1.0)  # time for a box that should not come
            if notice():
                raise Failure("a box came beside the notification")
            shown = None
        else:
            shown = wait_for(notice, "the notice that no probe can be sent", timeout=10)
            desktop.screenshot(os.path.join(work, f"no-capability-notice-{desktop.tray}.png"), shown.box)
        if desktop.tray == "sni" and shown:
            title = desktop.run("xdotool", "getwindowname", str(shown.id), check=False)
            if not title.startswith("Kestova no puede hacer ping"):
                raise Failure(f"the notice box is titled {title!r}")
            desktop.xdotool("windowactivate", "--sync", str(shown.id))
            desktop.xdotool("key", "--clearmodifiers", "Return")
            wait_for(lambda: not s.mapped(shown.id), "the notice box to close on Return")
        s.restore(s.icon_restore)
        s.switch_page("alt+c")
        s.set_field(HOST_FIELD, "127.0.0.1")
        s.set_field(INTERVAL_FIELD, "1")
        log = today_log(program)
        values = wait_for(lambda: len(log_values(log)) >= 2 and log_values(log), f"probes in {log}", timeout=20)
        if any(v != -1 for v in values):
            raise Failure(f"probes without any ICMP socket logged {values}")
    if desktop.notifications:
        how = "a notification, with the session bus's notification service"
    elif desktop.tray == "sni":
        how = f"a box over the window ({shown.width}x{shown.height}), with no notification service"
    else:
        how = f"a message from the tray icon ({shown.width}x{shown.height})"
    check.ok(f"{desktop.tray} without the capability: {how}, and -1 for every probe")
