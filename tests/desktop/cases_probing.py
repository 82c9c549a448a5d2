# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Cases of the probes: the log of a host that answers and of one that does
not resolve, the window still answering its user while a probe waits on a
slow host or a silent name server, the log's separators in a region whose
time format holds a blank, a silent host's line a second with an error
box open as without, another writer that holds the log locked for a moment
at every cycle (and the tray menu live while it holds it for good), and a sparse gigabyte for today's log.

A new case of this area goes here: a function case_NAME(suite) marked @case
(every tray) or @case(trays=ONCE); the suite runs it after the cases above
it. `--case NAME` runs it alone.
"""

import datetime
import fcntl
import os
import re
import shutil
import subprocess
import threading
import time

from harness import Failure, wait_for
from screen import MenuLayout, changed_fraction
from session import (AFTER_HIDE, HOST_FIELD, INTERVAL_FIELD, LOG_LINE, MENU_TEXTS, RIGHT_CLICK_GAP, Session,
                     check_holds, log_lines, log_values, silent_name_server, slow_host, today_log)
from suite import ONCE, case

# While a probe waits, the window still answers its user within this time.
LIVE = 0.3


@case(trays=ONCE)
def case_probing(suite):
    with Session(suite, "probing") as s:
        s.started()
        s.restore(s.icon_restore)
        log = s.probe_each_second()

        def lines_ending(predicate, start):
            values = [LOG_LINE.match(line) for line in log_lines(log)[start:]]
            if any(v is None for v in values):
                raise Failure(f"a line of {log} is not laid out as a log line")
            return len(values) >= 2 and all(predicate(int(v.group(1))) for v in values[1:])

        wait_for(lambda: lines_ending(lambda ms: 0 <= ms < 100, 0), "loopback replies in the log",
                 timeout=15)
        s.set_field(HOST_FIELD, "no-such-host.invalid")
        # The line being written as the host changes may still be of the old one.
        start = len(log_lines(log)) + 1
        wait_for(lambda: lines_ending(lambda ms: ms == -1, start), "-1 lines for a host that does not resolve",
                 timeout=20)


def into_a_wait(suite, log, offset):
    """Returns `offset` seconds after the next log line: inside the wait of the next cycle."""
    count = len(log_values(log))
    wait_for(lambda: len(log_values(log)) > count, "the next cycle's log line", timeout=40, interval=0.01)
    time.sleep(offset)


def choose_inside_a_wait(suite, s, log, item, offset):
    """Opens the tray menu, points at the item and clicks it once the next probe waits (see into_a_wait)."""
    _, box = s.open_menu()
    rows = suite.desktop.gray(box)
    top, bottom = MenuLayout(rows).items[MENU_TEXTS.index(item)]
    suite.desktop.xdotool("mousemove", box[0] + box[2] // 2, box[1] + (top + bottom) // 2)
    band = (box[0], box[1] + top, box[2], bottom - top + 1)
    wait_for(lambda: changed_fraction(rows[top:bottom + 1], suite.desktop.gray(band)) > 0.05,
             "the menu item to light up under the pointer", timeout=40)
    into_a_wait(suite, log, offset)
    suite.desktop.xdotool("click", "1")


def menu_latency(suite, s):
    """Seconds from a right-click on the icon to its menu on screen; the menu is closed again."""
    time.sleep(max(0.0, RIGHT_CLICK_GAP - (time.monotonic() - s.last_right_click),
                   AFTER_HIDE - (time.monotonic() - s.last_hide)))

    # The menu is the program's own window on this tray. One search per
    # look, so that looking costs little of the time measured.
    def shown():
        out = suite.desktop.run("xdotool", "search", "--onlyvisible", "--pid", str(s.program.pid), check=False)
        return {int(w) for w in out.split()}

    before = shown()
    x, y = s.icon_point()
    suite.desktop.xdotool("mousemove", x, y)
    began = time.monotonic()
    suite.desktop.xdotool("click", "3")
    s.last_right_click = began

    def menu():
        return next(iter(shown() - before - {s.window}), None)

    window = wait_for(menu, "the tray menu to open", timeout=40, interval=0.01)
    took = time.monotonic() - began
    s.keys("Escape")
    wait_for(lambda: not s.mapped(window), "the tray menu to close", timeout=40)
    return took


def live_while_probing(suite, s, host, offset, expected):
    """Drives the window while probes of `host` wait; returns the worst latencies and the log's values."""
    s.started()
    s.restore("double click")
    log = s.probe_each_second(host)
    first = time.monotonic()
    wait_for(lambda: len(log_values(log)) >= 2, "the first cycles' log lines", timeout=40)
    worst = {"menu": 0.0, "Esc": 0.0}
    s.switch_page("alt+t")
    s.keys("ctrl+End")
    into_a_wait(suite, log, offset)
    s.type_text(" tecleado")
    for _ in range(3):
        into_a_wait(suite, log, offset)
        began = time.monotonic()
        s.keys("Escape")
        wait_for(lambda: not s.mapped(s.window), "the window to hide", timeout=40, interval=0.01)
        worst["Esc"] = max(worst["Esc"], time.monotonic() - began)
        s.last_hide = time.monotonic()
        into_a_wait(suite, log, offset)
        worst["menu"] = max(worst["menu"], menu_latency(suite, s))
        s.restore("double click")
    print(f"note: {suite.tray} {host}: worst wait for the menu {worst['menu'] * 1000:.0f} ms, "
          f"for Esc {worst['Esc'] * 1000:.0f} ms", flush=True)
    s.hide("Esc")
    choose_inside_a_wait(suite, s, log, "&Close", offset)
    began = time.monotonic()
    s.ended(40)
    worst["&Close"] = time.monotonic() - began
    span = time.monotonic() - first
    values = log_values(log)
    print(f"note: {suite.tray} {host}: \"&Close\" ended it after {worst['&Close']:.2f} s; "
          f"{len(values)} log lines in {span:.0f} s, {min(values)} to {max(values)} ms", flush=True)
    if worst["menu"] > LIVE or worst["Esc"] > LIVE:
        raise Failure(f"the window froze while a probe waited: {worst}")
    if worst["&Close"] > 2.0:
        raise Failure(f"\"&Close\" took {worst['&Close']:.2f} s to end the program")
    # One line per cycle, at most one cycle a second, each with the probe's value.
    if len(values) > span + 2:
        raise Failure(f"{len(values)} log lines in {span:.0f} s: more than one per cycle")
    wrong = [v for v in values if not expected(v)]
    if wrong:
        raise Failure(f"log values {wrong} are not what the probe measured")
    check_holds(s.program.notes_path, b" tecleado", "what was typed while a probe waited is not in the notes")


@case(trays=ONCE)
def case_slow_host(suite):
    with Session(suite, "slow-host", slow_host(0.9)) as s:
        live_while_probing(suite, s, "127.0.0.1", 0.2, lambda ms: 880 <= ms < 1000)


@case(trays=ONCE)
def case_silent_name_server(suite):
    with Session(suite, "silent-dns", silent_name_server) as s:
        live_while_probing(suite, s, "unanswered.invalid", 1.2, lambda ms: ms == -1)


@case(trays=ONCE)
def case_korean_clock(suite):
    # ko_KR's short time "AP h:mm" sets the day-period marker apart with a
    # blank: the time separator is still ":", as the region's own clock
    # writes it, and the date's is ".".
    def prepare(program):
        locales = os.path.join(program.folder, "locales")
        os.makedirs(locales)
        subprocess.run(["localedef", "-i", "ko_KR", "-f", "UTF-8", os.path.join(locales, "ko_KR.UTF-8")],
                       check=True, capture_output=True)
        program.namespace_setup = f'export LOCPATH="{locales}" LANG=ko_KR.UTF-8 LC_ALL=ko_KR.UTF-8; '

    with Session(suite, "korean", prepare) as s:
        s.started()
        s.restore(s.icon_restore)
        s.switch_page("alt+c")
        s.set_field(INTERVAL_FIELD, "1")
        log = today_log(s.program)
        wait_for(lambda: len(log_lines(log)) >= 2, "log lines", timeout=15)
        wrong = [line for line in log_lines(log)
                 if not re.match(r"^\d{4}\.\d\d\.\d\d \d\d:\d\d:\d\d -?\d+$", line)]
        if wrong:
            raise Failure(f"under ko_KR.UTF-8 the log reads {wrong[:3]}, not yyyy.mm.dd hh:nn:ss")


# How long the silent host's lines are counted, with the error box open and without.
SILENT_SPAN = 30


@case(trays=ONCE)
def case_silent_host_with_an_error_box(suite):
    def prepare(program):
        slow_host(None)(program)
        # A folder where the picture belongs: "Grabar gráfico" fails with an error box.
        os.makedirs(os.path.join(program.log_folder, datetime.date.today().strftime("%Y%m%d") + ".jpg"))

    # The lines are counted, and a busy disk would make the syncs of their
    # appends cost seconds: the log is kept in memory.
    with Session(suite, "silent-host-box", prepare, log_in_memory=True) as s:
        log = s.probing("double click", timeout=40)
        s.hide("Esc")
        lines = {}
        # The box opens while a probe waits, as almost any box does with a
        # silent host: 1.4 s after a line is inside a wait whether the next
        # cycle starts at once or a second later.
        choose_inside_a_wait(suite, s, log, "&Grabar gráfico", 1.4)
        box = wait_for(s.error_box, "the error box")
        count = len(log_values(log))
        time.sleep(SILENT_SPAN)
        lines["with the error box open"] = len(log_values(log)) - count
        if s.error_box() != box:
            raise Failure("the error box did not stay open")
        suite.desktop.xdotool("windowactivate", "--sync", box)
        s.keys("Return")
        wait_for(lambda: not s.error_box(), "the error box to close")
        count = len(log_values(log))
        time.sleep(SILENT_SPAN)
        lines["without a box"] = len(log_values(log)) - count
        values = log_values(log)
        print(f"note: {suite.tray} silent host at 1 s: "
              + ", ".join(f"{n} lines in {SILENT_SPAN} s {what}" for what, n in lines.items()), flush=True)
        # A probe takes the echo's full second: about a line a second, never more.
        for what, n in lines.items():
            if not SILENT_SPAN - 4 <= n <= SILENT_SPAN + 1:
                raise Failure(f"{n} log lines in {SILENT_SPAN} s {what}, not about one a second")
        if any(v != -1 for v in values):
            raise Failure(f"a silent host logged {sorted(set(values))}, not only -1")


@case(trays=ONCE)
def case_log_locked_by_another_writer(suite):
    # Another program holds today's log locked for 300 ms of every second,
    # from 150 ms before each of the program's ticks to 150 ms after it:
    # every append meets the lock, waits for it and still writes its line.
    # Then it holds the log for good, and the tray menu still opens at once.
    with Session(suite, "locked-log") as s:
        log = s.probing()
        # A tick's line comes within milliseconds of the tick on loopback.
        count = len(log_values(log))
        wait_for(lambda: len(log_values(log)) > count, "a tick's log line", timeout=15, interval=0.005)
        tick = time.monotonic()
        before = len(log_values(log))
        holds = 12
        stop = threading.Event()

        def hold():
            for k in range(1, holds + 1):
                time.sleep(max(0.0, tick + k - 0.15 - time.monotonic()))
                if stop.is_set():
                    return
                with open(log, "rb") as file:
                    fcntl.flock(file, fcntl.LOCK_EX)
                    time.sleep(0.3)

        holder = threading.Thread(target=hold)
        holder.start()
        holder.join(holds + 5)
        stop.set()
        time.sleep(0.5)  # the line of the last tick held
        written = len(log_values(log)) - before
        print(f"note: {written} lines for {holds} ticks with the log held locked 300 ms at each", flush=True)
        if written < holds - 1:
            raise Failure(f"{holds - written} of {holds} cycles lost their line to a lock held 300 ms")

        # Held for good: every cycle's append waits its second for the lock,
        # one after the other, and the window stays live all the while.
        s.hide("Esc")
        # A window that froze in each wait would open the menu at the end of
        # the wait under way, a moment anywhere in the second: of four
        # right-clicks, one or other comes early in a wait.
        with open(log, "rb") as file:
            fcntl.flock(file, fcntl.LOCK_EX)
            time.sleep(1.2)  # a tick has come and its append waits
            took = max(menu_latency(suite, s) for _ in range(4))
        print(f"note: worst wait for the menu {took * 1000:.0f} ms with the log held locked", flush=True)
        if took > LIVE:
            raise Failure(f"the tray menu took {took:.2f} s to open while the log was held locked")


def peak_megabytes(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    raise Failure("no VmHWM in the program's status")


@case(trays=ONCE)
def case_sparse_day_log(suite):
    # Today's log is a line, then a gigabyte of NULs that take no disk, as a
    # torn write or a stray truncate leaves it. The start loads it, the first
    # append rewrites it; neither costs the gigabyte's memory or time, and
    # the tray menu opens at once.
    def prepare(program):
        os.makedirs(program.log_folder)
        name = os.path.join(program.log_folder, datetime.date.today().strftime("%Y%m%d") + ".log")
        with open(name, "wb") as file:
            file.write(f"{datetime.date.today():%Y/%m/%d} 00:00:00 15\r\n".encode())
            file.truncate(1 << 30)

    with Session(suite, "sparse-log", prepare) as s:
        s.started()
        s.restore(s.icon_restore)
        log = s.probe_each_second()
        wait_for(lambda: os.path.getsize(log) < 4096, "the first append's rewrite of the log", timeout=15)
        s.hide("Esc")
        took = menu_latency(suite, s)
        peak = peak_megabytes(s.program.pid)
        values = log_values(log)
        print(f"note: sparse log: menu after {took * 1000:.0f} ms, peak {peak:.0f} MB", flush=True)
        if values[0] != 15 or len(values) < 2:
            raise Failure(f"the rewritten log holds {values}, not its line and the new ones")
        if peak > 100:
            raise Failure(f"the program's peak memory reached {peak:.0f} MB")
        if took > 1.0:
            raise Failure(f"the tray menu took {took:.2f} s to open")


@case(trays=ONCE)
def case_renamed_folder(suite):
    # The files' folder renamed under the running program: its lines go on
    # into the folder under its new name, and nothing of the old name comes
    # back, where a copy started later would run beside it on files of its
    # own.
    with Session(suite, "renamed-folder") as s:
        log = s.probing()
        old = s.program.folder
        new = old + "-renamed"
        shutil.rmtree(new, ignore_errors=True)
        os.rename(old, new)
        try:
            moved = os.path.join(new, "LOG", os.path.basename(log))
            count = len(log_values(moved))
            wait_for(lambda: len(log_values(moved)) >= count + 3, "lines in the renamed folder", timeout=15)
            if os.path.exists(old):
                raise Failure(f"the program made {old} again after its folder was renamed")
        finally:
            # What a faulty program made under the old name is set aside, so
            # the session ends in its own folder and the failure is the one
            # reported.
            if os.path.exists(old):
                shutil.rmtree(old + "-made-again", ignore_errors=True)
                os.rename(old, old + "-made-again")
            os.rename(new, old)
