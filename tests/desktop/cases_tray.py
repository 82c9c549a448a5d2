# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Cases of the tray icon and the window it hides and restores: start-up
into the tray, the icon's tooltip, its menu, the ways to restore and hide
the window, and restoring to the front over another application.

A new case of this area goes here: a function case_NAME(suite) marked @case
(every tray) or @case(trays=ONCE); the suite runs it after the cases above
it. `--case NAME` runs it alone.
"""

import datetime
import os
import time

from harness import Failure, wait_for
from screen import MenuLayout, changed_fraction, jpeg_size
from session import MENU_TEXTS, NOTHING_FOLLOWS, RIGHT_CLICK_GAP, Session, make_log_folder
from suite import ONCE, case


@case
def case_start(suite):
    with Session(suite, "start") as s:
        s.started()
        if s.error_box():
            raise Failure("a message box is open after start-up")
        if suite.tray == "sni":
            tip = suite.desktop.dbus_get(s.sni_service(), "/StatusNotifierItem",
                                         "org.kde.StatusNotifierItem", "ToolTip")
            if '"Kestova"' not in tip:
                raise Failure(f"the item's tooltip is not \"Kestova\": {tip}")
        else:
            tip = s.hover_tooltip()
            suite.shot(f"tooltip-{suite.tray}", tip.box)
            # "Kestova" at the window's font: a box a few dozen pixels wide.
            if not (30 <= tip.width <= 120):
                raise Failure(f"the tooltip is {tip.width} pixels wide, not one short word")
        if not s.program.running():
            raise Failure("the program ended")


@case
def case_menu(suite):
    with Session(suite, "menu") as s:
        s.started()
        pointer, box = s.open_menu()
        suite.shot("tray-menu" if suite.tray == "xembed" else "tray-menu-sni",
                   (box[0] - 20, box[1] - 20, box[2] + 60, box[3] + 60))
        layout = MenuLayout(suite.desktop.gray(box))
        layout.check_against(["item", "separator", "item", "separator", "item", "item"])
        if suite.tray == "xembed":
            near = abs(box[0] - pointer[0]) <= 3 and \
                min(abs(box[1] - pointer[1]), abs(box[1] + box[3] - pointer[1])) <= 40
            if not near:
                raise Failure(f"the menu at {box} is not at the pointer {pointer}")
        else:
            s.check_dbus_menu()
        # "Sin datos..." does nothing.
        s.keys("Escape")
        s.choose(0)
        time.sleep(NOTHING_FOLLOWS)
        if s.mapped(s.window) or not s.program.running():
            raise Failure("\"Sin datos...\" did something")


@case
def case_restore_and_hide(suite):
    with Session(suite, "restore") as s:
        s.started()
        if suite.tray == "xembed":
            # A single left click on an X11 tray does nothing.
            x, y = s.icon_point()
            suite.desktop.xdotool("mousemove", x, y, "click", "1")
            time.sleep(2 * RIGHT_CLICK_GAP)  # past a double click's interval: nothing may follow
            if s.mapped(s.window):
                raise Failure("a single left click restored the window")
        s.restore(s.icon_restore)
        s.switch_page("alt+c")  # the configuration page
        window_box = s.window_box()
        page = s.page
        second = s.icon_restore
        for hide, restore in (("Esc", "&Restaurar"), ("close box", second), ("Alt+F4", "&Restaurar")):
            s.hide(hide)
            if not s.program.running():
                raise Failure(f"{hide} ended the program")
            wait_for(s.icon_box, f"the tray icon after {hide}", timeout=10)
            s.restore(restore)
            if changed_fraction(page, suite.desktop.gray(window_box)) > 0.02:
                suite.shot(f"restore-{suite.tray}-after-{hide}")
                raise Failure(f"after {hide} and {restore} the window is not on the page it showed")
        s.hide("Esc")
        if not s.program.running():
            raise Failure("the program ended")


@case
def case_restore_to_front(suite):
    # Another application has the keyboard, its window over the
    # program's: each way of restoring brings the window to the front
    # with the keyboard in it (a word typed at once lands in the notes),
    # and the first Esc hides it again.
    def prepare(program):
        os.makedirs(program.log_folder, exist_ok=True)  # so that "&Close" ends the program

    with Session(suite, "front", prepare) as s:
        # On a D-Bus tray a double click is two activations, and the
        # second may come after the Esc and rightly restore once more.
        ways = [s.icon_restore, "&Restaurar"]
        s.started()
        s.restore(s.icon_restore)
        s.switch_page("alt+t")
        box = s.window_box()
        s.hide("Esc")
        suite.desktop.spawn("other", ["xev", "-name", "other", "-geometry", f"{box[2]}x{box[3]}+{box[0]}+{box[1]}"])
        words = []
        try:
            def other_shown():
                # xev names no process of its own: found by its title.
                found = suite.desktop.run("xdotool", "search", "--onlyvisible", "--name", "^other$", check=False)
                return [suite.desktop.window_info(int(w)) for w in found.split()]

            other_window = wait_for(other_shown, "the other application's window")[0]
            for way in ways:
                suite.desktop.xdotool("windowactivate", "--sync", other_window.id)
                wait_for(lambda: suite.desktop.xlib.input_focus() == other_window.id,
                         "the other application to have the keyboard")
                suite.desktop.xdotool("mousemove", *other_window.centre, "click", "1")
                s.restore(way)  # waits until the window holds the keyboard
                if not suite.desktop.in_front(s.window, other_window.id):
                    raise Failure(f"after {way} the window is behind the other application's")
                words.append(f"tras{len(words)}")
                s.type_text(words[-1] + " ")
                s.keys("Escape")
                wait_for(lambda: not s.mapped(s.window), f"the first Esc after {way} to hide the window",
                         timeout=5)
                s.window_hidden()
        finally:
            suite.desktop.stop_part("other")
        s.choose(MENU_TEXTS.index("&Close"))
        s.program.wait_exit(15)
        with open(s.program.notes_path, "rb") as file:
            notes = file.read().decode("utf-8", "replace")
        if " ".join(words) not in notes:
            raise Failure(f"the words typed after restoring, {words}, are not all in the notes: {notes!r}")


@case(trays=ONCE)
def case_without_tray(suite):
    """No tray host (GNOME's default session): the window stays on screen,
    Esc minimises it, a second start brings it up, and the close box runs
    the exit sequence."""
    desktop = suite.desktop
    desktop.stop_part("tint2")
    try:
        with Session(suite, "no-tray", make_log_folder) as s:
            s.window = wait_for(s.main_window, "the main window", timeout=15)
            s.window_shown()
            time.sleep(1.5)  # the start-up's hiding would have come by now
            if not s.mapped(s.window):
                raise Failure("without a tray the window did not stay on screen")
            if s.xembed_icon():
                raise Failure("an icon window shows without a tray")
            s.type_notes("sin bandeja")

            def wm_state():
                return desktop.run("xprop", "-id", str(s.window), "WM_STATE", check=False)

            s.keys("Escape")
            wait_for(lambda: "Iconic" in wm_state(), "Esc to minimise the window")
            if not s.program.running():
                raise Failure("Esc ended the program")
            s.hand_over()
            if "Normal" not in wm_state():
                raise Failure("the second start did not bring the window up")

            x, y = s.client_origin()
            info = desktop.window_info(s.window)
            desktop.xdotool("mousemove", x + info.width - 10, y - 10, "click", "1")  # the close box
            code = s.program.wait_exit(15)
            if code != 0:
                raise Failure(f"the close box ended the program with {code}")
            with open(s.program.notes_path, "rb") as file:
                notes = file.read()
            if b"sin bandeja" not in notes:
                raise Failure(f"the notes file holds {notes!r}")
            picture = os.path.join(s.program.log_folder, datetime.date.today().strftime("%Y%m%d") + ".jpg")
            if not jpeg_size(picture):
                raise Failure("the chart picture was not written at exit")
    finally:
        desktop.start_part("tint2")
