# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Cases of the desktop around the program acting on it: the tray host
crashing and coming back or going for good, the window manager maximising
the window.

A new case of this area goes here: a function case_NAME(suite) marked @case
(every tray) or @case(trays=ONCE); the suite runs it after the cases above
it. `--case NAME` runs it alone.
"""

import re
import time

from harness import Failure, wait_for
from session import NOTHING_FOLLOWS, Session
from suite import ONCE, case


@case
def case_tray_restart(suite):
    # The desktop's tray host crashes and comes back: the icon must come back and work.
    if suite.tray == "xembed":
        restarts = [("tint2", ["tint2"])]
    else:
        # The tray host restarting. (A restarted StatusNotifierWatcher, which the program
        # also registers with again, is not checked here: with Debian's standalone watcher
        # the new registration is sometimes dropped again, a race not settled yet.)
        restarts = [("the tray", ["snitray"])]
    with Session(suite, "tray-restart") as s:
        s.started()
        for what, parts in restarts:
            for part in parts:
                suite.desktop.stop_part(part)
            wait_for(lambda: not s.icon_box(), f"the tray icon to go with {what}", timeout=10)
            for part in parts:
                suite.desktop.start_part(part)
                if part == "watcher":
                    wait_for(lambda: 'string ":' in suite.desktop.watcher_property(
                        "RegisteredStatusNotifierItems"), "the item to register with the new watcher",
                        timeout=10)
            s.icon = wait_for(s.icon_box, f"the tray icon to come back after restarting {what}",
                              timeout=15)
            if s.mapped(s.window):
                raise Failure(f"restarting {what} showed the window")
            if suite.tray == "xembed":
                if not s.icon_docked():
                    raise Failure("the icon came back outside the tray")
            else:
                s.check_dbus_menu()
            # It still works: its menu restores, and so does a click (double on X11).
            s.restore("&Restaurar")
            s.hide("Esc")
            s.restore(s.icon_restore)
            s.hide("Esc")
            if not s.program.running():
                raise Failure(f"the program ended after restarting {what}")


@case
def case_tray_gone(suite):
    # The tray goes for good while the window is in it: once a host's restart
    # could no longer explain it, the window comes back; a tray that comes
    # again takes the window at the next hiding.
    parts = ["tint2"] if suite.tray == "xembed" else ["snitray"]
    with Session(suite, "tray-gone") as s:
        s.started()
        for part in parts:
            suite.desktop.stop_part(part)
        gone = time.monotonic()
        wait_for(lambda: s.mapped(s.window), "the window to come back without a tray", timeout=30)
        if time.monotonic() - gone < 5:
            raise Failure("the window came back sooner than a tray host restarts")
        s.window_shown()
        for part in parts:
            suite.desktop.start_part(part)
        time.sleep(1)  # the tray host announces itself
        s.hide("Esc")
        s.icon = wait_for(s.icon_box, "the tray icon in the new tray", timeout=15)
        s.restore(s.icon_restore)
        s.hide("Esc")


@case(trays=ONCE)
def case_maximise_undone(suite):
    # The window manager offers a maximise all the same (openbox keeps its
    # button for any resizable window); a request to maximise leaves the
    # window as it was.
    with Session(suite, "maximise") as s:
        s.started()
        s.restore(s.icon_restore)
        # What the window asks for: the Motif hints' functions and decorations
        # without maximise. Window managers that honour them (KWin, xfwm4,
        # mutter on X11) draw no maximise button; openbox reads only whether
        # to decorate at all, and keeps its button even for a fixed size.
        hints = suite.desktop.run("xprop", "-id", str(s.window), "_MOTIF_WM_HINTS")
        fields = [int(value, 16) for value in re.findall(r"0x[0-9a-f]+", hints)]
        if len(fields) < 3 or fields[0] & 3 != 3 or fields[1] & 0x10 or fields[2] & 0x40:
            raise Failure(f"the window does not ask for no maximise: {hints.strip()}")
        before = s.window_box()
        suite.desktop.run("wmctrl", "-i", "-r", str(s.window), "-b", "add,maximized_vert,maximized_horz")
        time.sleep(NOTHING_FOLLOWS)

        def as_before():
            state = suite.desktop.run("xprop", "-id", str(s.window), "_NET_WM_STATE", check=False)
            box = s.window_box()
            return "MAXIMIZED" not in state and box[2:] == before[2:] and box

        try:
            wait_for(as_before, "the window to be as it was", timeout=5)
        except Failure:
            raise Failure(f"a maximise request left the window at {s.window_box()[2:]}, "
                          f"not {before[2:]}") from None
        if before[2] != 744:
            raise Failure(f"the window is {before[2]} pixels wide, not 744")
