# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Cases of how the program ends and starts: "&Close" saving the notes and
the chart's picture (also in the first minute, and when the picture cannot
be written), SIGTERM, the X server going away, and a second start handing
over to the running copy.

A new case of this area goes here: a function case_NAME(suite) marked @case
(every tray) or @case(trays=ONCE); the suite runs it after the cases above
it. `--case NAME` runs it alone.
"""

import contextlib
import datetime
import fcntl
import os
import re
import signal
import time

from harness import Desktop, Failure, wait_for
from screen import changed_fraction, jpeg_size
from session import (MENU_TEXTS, NOTHING_FOLLOWS, SECOND_TASK_BUTTON_ON, TASK_BUTTONS, Session, check_holds,
                     log_lines, make_log_folder, today_log)
from suite import ONCE, case


@case
def case_notes_and_close(suite):
    with Session(suite, "notes", make_log_folder) as s:
        s.started()
        s.restore(s.icon_restore)
        s.switch_page("alt+t")
        s.keys("ctrl+Home")
        s.type_text("primera nota")
        s.keys("Return")
        s.type_text("segunda nota")
        s.keys("alt+r", "alt+q")  # no accelerator of the notes page: nothing typed
        s.hide("Esc")
        s.choose(MENU_TEXTS.index("&Close"))
        s.ended()
        with open(s.program.notes_path, "rb") as file:
            notes = file.read()
        if b"primera nota\r\nsegunda nota\r\n" not in notes or re.search(rb"[^\r]\n|\r[^\n]", notes):
            raise Failure(f"the notes file holds {notes!r}")
        picture = os.path.join(s.program.log_folder, datetime.date.today().strftime("%Y%m%d") + ".jpg")
        if not jpeg_size(picture):
            raise Failure("the chart picture was not written at exit")


@case
def case_close_without_log_folder(suite):
    # "&Close" in the first minute, before a probe has made the log folder:
    # the export makes it, as an append does, and the program ends.
    with Session(suite, "close-first-minute") as s:
        s.started()
        s.restore("&Restaurar")
        s.type_notes("primer minuto")
        s.hide("Esc")
        s.choose(MENU_TEXTS.index("&Close"))
        s.ended()
        if os.path.exists(today_log(s.program)):
            raise Failure("a probe ran: the case no longer shows the first minute")
        picture = os.path.join(s.program.log_folder, datetime.date.today().strftime("%Y%m%d") + ".jpg")
        if not jpeg_size(picture):
            raise Failure("the chart picture was not written at exit")
        check_holds(s.program.notes_path, b"primer minuto", "the notes were not saved at exit")


def check_error_box_off_task_bar(suite, s, box, task_bar_before, state):
    """The box belongs to the window and has no task-bar button of its own."""
    props = suite.desktop.run("xprop", "-id", str(box), "_NET_WM_STATE", "WM_TRANSIENT_FOR")
    if "_NET_WM_STATE_SKIP_TASKBAR" not in props:
        raise Failure(f"the error box ({state} window) does not skip the task bar: {props}")
    owner = re.search(r"window id # (0x[0-9a-f]+)", props)
    if not owner or int(owner.group(1), 16) != s.window:
        raise Failure(f"the error box ({state} window) is not transient for the window: {props}")
    if suite.tray == "xembed":
        suite.desktop.screenshot(os.path.join(suite.work, f"task-bar-error-box-{state}.png"),
                                 (0, TASK_BUTTONS[1], Desktop.WIDTH, TASK_BUTTONS[3]))
        if changed_fraction(task_bar_before, suite.desktop.gray(task_bar_box(suite, state))) > 0.01:
            raise Failure(f"a task-bar button came with the error box ({state} window)")


def task_bar_box(suite, state):
    # While the window shows, its own button is there; a second one may not come.
    if state == "hidden":
        return TASK_BUTTONS
    x, y, w, h = TASK_BUTTONS
    return SECOND_TASK_BUTTON_ON, y, x + w - SECOND_TASK_BUTTON_ON, h


def close_error_box(suite, s, box):
    suite.desktop.xdotool("windowactivate", "--sync", box)
    s.keys("Return")
    wait_for(lambda: not s.error_box(), "the error box to close")


@case
def case_close_when_the_picture_fails(suite):
    original = b"nota guardada\r\n"

    def prepare(program):
        with open(program.notes_path, "wb") as file:
            file.write(original)
        # A folder where the picture belongs: no export can write it.
        os.makedirs(os.path.join(program.log_folder, datetime.date.today().strftime("%Y%m%d") + ".jpg"))

    with Session(suite, "close-fails", prepare) as s:
        s.started()
        s.restore("&Restaurar")
        # The task bar shows the window's own button.
        time.sleep(NOTHING_FOLLOWS)
        before = suite.desktop.settled_gray(task_bar_box(suite, "shown"), "the task bar")
        s.keys("alt+g")
        box = wait_for(s.error_box, "the error box over the window")
        time.sleep(NOTHING_FOLLOWS)
        check_error_box_off_task_bar(suite, s, box, before, "shown")
        close_error_box(suite, s, box)

        s.type_notes("sin guardar")
        s.hide("Esc")
        # The window's button has gone from the task bar.
        time.sleep(NOTHING_FOLLOWS)
        before = suite.desktop.settled_gray(task_bar_box(suite, "hidden"), "the task bar")
        s.choose(MENU_TEXTS.index("&Close"))
        box = wait_for(s.error_box, "the error box")
        time.sleep(NOTHING_FOLLOWS)
        boxes = [w for w, info in s.small_mapped_windows() if info.width >= 180]
        if len(boxes) != 1:
            raise Failure(f"{len(boxes)} boxes open instead of one")
        check_error_box_off_task_bar(suite, s, box, before, "hidden")
        close_error_box(suite, s, box)
        time.sleep(NOTHING_FOLLOWS)
        if not s.program.running():
            raise Failure("the program ended although the picture could not be written")
        with open(s.program.notes_path, "rb") as file:
            if file.read() != original:
                raise Failure("the notes file changed")


@case(trays=ONCE)
def case_sigterm(suite):
    with Session(suite, "sigterm") as s:
        s.started()
        s.restore(s.icon_restore)
        s.type_notes("antes de la senal")
        s.program.process.send_signal(signal.SIGTERM)
        s.ended(by="SIGTERM")
        check_holds(s.program.notes_path, b"antes de la senal", "the notes typed before SIGTERM were not saved")


@case(trays=ONCE)
def case_display_lost(suite):
    # With its X server gone, Qt ends the program through exit() at once, with
    # no signal and no quit of the application: the notes typed since the start
    # are saved all the same. On a desktop of its own, whose X server dies.
    with own_desktop(suite, "display-lost-desktop") as own:
        with Session(suite, "display-lost") as s:
            s.started()
            s.restore(s.icon_restore)
            s.type_notes("antes de perder la pantalla")
            end_x_server(own)
            code = s.program.wait_exit(15)
            with open(s.program.output, errors="replace") as file:
                output = file.read()
            if "X11 connection broke" not in output:
                raise Failure(f"the program ended with {code}, not for the lost display: {output.strip()}")
            if not os.path.exists(s.program.notes_path):
                raise Failure("the X server went and no notes file was written")
            check_holds(s.program.notes_path, b"antes de perder la pantalla",
                        "the notes typed before the X server went were not saved")


@contextlib.contextmanager
def own_desktop(suite, name):
    """A desktop with an X11 tray for the case alone, whose X server the case
    may end; it is the suite's desktop until the block ends. Its logs go in
    the folder of that name."""
    suite_desktop = suite.desktop
    logs = os.path.join(suite.work, name)
    os.makedirs(logs, exist_ok=True)
    with Desktop("xembed", logs) as own:
        suite.desktop = own
        try:
            yield own
        finally:
            suite.desktop = suite_desktop


def end_x_server(desktop):
    """Kills the desktop's X server, as a crash of it or a lost link would end it."""
    desktop.xlib.close()
    xvfb = next(process for name, process in desktop.processes if name == "xvfb")
    xvfb.kill()
    xvfb.wait()


@case(trays=ONCE)
def case_single_instance(suite):
    # A second start of the same files hands over to the running copy:
    # its window comes back, the second ends with 0, no second tray icon
    # and no second writer of the log. A copy killed with SIGKILL leaves
    # its socket behind (the kernel drops its lock), and that does not
    # block the next start.
    def tray_icons(*programs):
        return [icon for program in programs
                for icon in suite.desktop.windows(pid=program.pid, width=(1, 64), height=(1, 64))]

    with Session(suite, "single-instance") as s:
        s.started()
        s.restore("double click")
        log = s.probe_each_second()
        s.hide("Esc")
        wait_for(lambda: len(log_lines(log)) >= 2, "probes in the log", timeout=15)

        second = s.second_start()
        icons = []
        deadline = time.monotonic() + 15
        while second.running() and time.monotonic() < deadline:
            icons.append(len(tray_icons(s.program, second)))
            time.sleep(0.05)
        if second.running():
            second.stop()
            raise Failure("the second start kept running beside the first")
        if second.wait_exit() != 0:
            raise Failure(f"the second start ended with {second.process.returncode}")
        s.window_shown()
        if not s.program.running():
            raise Failure("the first copy ended")
        if max(icons, default=0) > 1:
            raise Failure(f"{max(icons)} tray icons while the second start ran")
        s.hide("Esc")
        wait_for(lambda: len(tray_icons(s.program)) == 1, "the first copy's tray icon", timeout=5)
        # One writer: at a 1 s interval, never two lines in one second.
        time.sleep(3)
        stamps = [line[:19] for line in log_lines(log)]
        if len(stamps) != len(set(stamps)):
            raise Failure(f"doubled lines in {log}: {stamps}")

        s.program.process.kill()
        s.program.process.wait()
        runtime = suite.desktop.env()["XDG_RUNTIME_DIR"]
        if not any(name.startswith("kestova-") for name in os.listdir(runtime)):
            raise Failure(f"the killed copy left no socket in {runtime} to test with")
    with Session(suite, "single-instance") as again:
        again.started()
        time.sleep(1)
        if not again.program.running():
            raise Failure("the start after a killed copy did not keep running")


@case(trays=ONCE)
def case_sigterm_while_the_notes_cannot_be_saved(suite):
    # Nobody may be there at a signal: the notes go beside the notes file,
    # standard error says so and the program ends at once, with no box that
    # would hold it. The next start of the same files tells what happened.
    def prepare(program):
        os.symlink(os.path.join(program.folder, "missing", "kestova.todo"), program.notes_path)

    recovered = None
    with Session(suite, "sigterm-unsaved", prepare) as s:
        s.started()
        s.restore(s.icon_restore)
        s.type_notes("sin donde guardar")
        s.program.process.send_signal(signal.SIGTERM)
        s.ended(10, by="SIGTERM")
        with open(s.program.output, errors="replace") as file:
            output = file.read()
        recovered = s.program.notes_path + ".recovered"
        if f'The notes were saved to "{recovered}" instead' not in output:
            raise Failure(f"standard error does not say where the notes went: {output.strip()[-400:]}")
        check_holds(recovered, b"sin donde guardar", "the recovered file does not hold the notes typed before SIGTERM")
    with Session(suite, "sigterm-unsaved") as again:
        again.started()
        box = wait_for(again.error_box, "the notice of the last end", timeout=10)
        if os.path.exists(again.program.notes_path + ".notice"):
            raise Failure("the notice is left for yet another start")
        close_error_box(suite, again, box)


@case(trays=ONCE)
def case_every_end_keeps_notes_typed_over_an_unreadable_file(suite):
    # The notes file is held by another program while the copy starts, so
    # its load fails: what is typed then goes beside it at "&Close", at
    # SIGTERM and when the X server goes, never over it.
    original = b"notas de ayer\r\n"

    def held_notes(s):
        with open(s.program.notes_path, "wb") as file:
            file.write(original)
        holder = os.open(s.program.notes_path, os.O_RDWR)
        fcntl.flock(holder, fcntl.LOCK_EX)
        return holder

    def check(s, how):
        recovered = s.program.notes_path + ".recovered"
        with open(s.program.notes_path, "rb") as file:
            if file.read() != original:
                raise Failure(f"{how}: the notes file that could not be read was written over")
        if not os.path.exists(recovered):
            raise Failure(f"{how}: no recovered file beside the notes file")
        check_holds(recovered, f"escrito tras {how}".encode(),
                    f"{how}: the recovered file does not hold what was typed")

    def run(s, how, end):
        holder = held_notes(s)
        try:
            s.program.start()
            box = wait_for(s.error_box_at_start, "the error box of the failed load", timeout=15)
            suite.desktop.xdotool("windowactivate", "--sync", box)
            suite.desktop.xdotool("key", "Return")
        finally:
            os.close(holder)
        s.started()
        s.restore(s.icon_restore)
        s.type_notes(f"escrito tras {how}")
        end(s)
        check(s, how)

    def close(s):
        s.hide("Esc")
        s.choose(MENU_TEXTS.index("&Close"))
        if s.program.wait_exit(15) != 0:
            raise Failure("close: the program did not end with 0")

    def sigterm(s):
        s.program.process.send_signal(signal.SIGTERM)
        if s.program.wait_exit(15) != 0:
            raise Failure("sigterm: the program did not end with 0")

    for how, end in (("close", close), ("sigterm", sigterm)):
        with UnstartedSession(suite, f"unreadable-notes-{how}") as s:
            run(s, how, end)

    with own_desktop(suite, "unreadable-notes-desktop") as own:
        def display_lost(s):
            end_x_server(own)
            s.program.wait_exit(15)

        with UnstartedSession(suite, "unreadable-notes-display") as s:
            run(s, "display", display_lost)


@case(trays=ONCE)
def case_second_start_while_the_start_up_box_is_open(suite):
    # The running copy shows a box of its start-up (its notes file was held
    # while it started) and answers no restore until it is closed: a second
    # start says that the copy waits for that box, not that it does not
    # answer, and ends with 1. Once the box is closed the copy goes on.
    with UnstartedSession(suite, "second-start-waits") as s:
        with open(s.program.notes_path, "wb") as file:
            file.write(b"notas\r\n")
        holder = os.open(s.program.notes_path, os.O_RDWR)
        fcntl.flock(holder, fcntl.LOCK_EX)
        try:
            s.program.start()
            first_box = wait_for(s.error_box_at_start, "the error box of the failed load", timeout=15)
        finally:
            os.close(holder)
        second = s.second_start()
        box = wait_for(lambda: next((w.id for w in suite.desktop.windows(pid=second.pid, width=(180, 1 << 16))),
                                    None), "the second start's box", timeout=20)
        with open(second.output, errors="replace") as file:
            said = file.read()
        if "waits for a box to be closed" not in said:
            raise Failure(f"the second start does not say that the copy waits for its box: {said.strip()}")
        suite.desktop.xdotool("windowactivate", "--sync", box)
        suite.desktop.xdotool("key", "Return")
        if second.wait_exit(10) != 1:
            raise Failure(f"the second start ended with {second.process.returncode}, not 1")
        suite.desktop.xdotool("windowactivate", "--sync", first_box)
        suite.desktop.xdotool("key", "Return")
        s.started()
        if not s.program.running():
            raise Failure("the running copy ended")


class UnstartedSession(Session):
    """A session whose program the case starts itself, once the files are laid."""

    def __enter__(self):
        start = self.program.start
        self.program.start = lambda: self.program
        try:
            super().__enter__()
        finally:
            self.program.start = start
        return self

    def error_box_at_start(self):
        # Before the window exists: the only window of the program named by its title.
        for box in self.program_windows(width=(180, 1 << 16), height=(60, 1 << 16)):
            if self.desktop.run("xdotool", "getwindowname", str(box.id), check=False).strip() == "Kestova":
                return box.id
        return None
