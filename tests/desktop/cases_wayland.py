# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Cases on Wayland: headless sway with waybar's tray, the program on Qt's
wayland platform. Start-up into the tray, restoring with one click on the
icon, hiding (Esc, Alt+F4, the compositor's close request), the notes page
and "&Close", the error box and its parent, and a desktop with no tray host
at all, where the window must stay reachable and the close request ends the
program.

A new case of this area goes here: a function case_NAME(suite) marked
@case(trays=WAYLAND); `--case NAME` runs it alone.
"""

import datetime
import os
import re
import time

from harness import Failure, wait_for
from screen import jpeg_size
from session import NOTHING_FOLLOWS, make_log_folder
from suite import WAYLAND, case
from wayland import WaylandProgram, WaylandSession


def picture_path(program):
    return os.path.join(program.log_folder, datetime.date.today().strftime("%Y%m%d") + ".jpg")


def check_clean_exit(s, notes):
    code = s.program.wait_exit(15)
    if code != 0:
        raise Failure(f"the program ended with {code}")
    with open(s.program.notes_path, "rb") as file:
        saved = file.read()
    if notes not in saved:
        raise Failure(f"the notes file holds {saved!r}, not {notes!r}")
    if not jpeg_size(picture_path(s.program)):
        raise Failure("the chart picture was not written at exit")


@case(trays=WAYLAND)
def case_wayland_tray(suite):
    with WaylandSession(suite, "wayland-tray") as s:
        s.started()
        tip = suite.desktop.dbus_get(s.desktop.sni_items()[0].split("/")[0], "/StatusNotifierItem",
                                     "org.kde.StatusNotifierItem", "ToolTip")
        if '"Kestova"' not in tip:
            raise Failure(f"the item's tooltip is not \"Kestova\": {tip}")
        suite.shot("wayland-tray", (suite.desktop.WIDTH - 200, suite.desktop.HEIGHT - 60, 200, 60))
        for hide in ("Esc", "Alt+F4", "close request"):
            s.restore()
            s.hide(hide)
            time.sleep(NOTHING_FOLLOWS)
            if not s.program.running() or s.window():
                raise Failure(f"after {hide} the window is back or the program ended")
        s.choose("&Restaurar")
        s.window_shown()
        suite.shot("wayland-window")
        s.hide("Esc")


@case(trays=WAYLAND)
def case_wayland_notes_and_close(suite):
    with WaylandSession(suite, "wayland-notes", make_log_folder) as s:
        s.started()
        s.restore()
        s.keys("alt", "t")
        time.sleep(0.3)
        s.type_text("nota en wayland")
        s.hide("Esc")
        s.choose("&Close")
        check_clean_exit(s, b"nota en wayland")


@case(trays=WAYLAND)
def case_wayland_error_box(suite):
    def prepare(program):
        # A file where the log folder belongs: the picture cannot be written.
        with open(program.log_folder, "w"):
            pass

    with WaylandSession(suite, "wayland-error-box", prepare) as s:
        s.started()
        s.restore()
        main = s.toplevels_made()
        window = re.findall(r"-> xdg_surface[@#]\d+\.get_toplevel\(new id xdg_toplevel[@#](\d+)\)",
                            s.program.requests())[-1]
        s.keys("alt", "g")  # "&Grabar gráfico" on the chart page
        box = wait_for(s.error_box, "the error box over the window")
        if s.toplevels_made() != main + 1:
            raise Failure("the error box is not one new window")
        if s.parent_of_last_toplevel() != window:
            raise Failure("the error box over the shown window is not tied to it (no xdg_toplevel.set_parent)")
        suite.shot("wayland-error-box")
        s.keys("Return")
        wait_for(lambda: not s.error_box(), "the error box to close")
        if not box["floating"] or s.window() is None:
            raise Failure("the error box did not float over the window")

        # With the window in the tray the box comes alone; "&Close" stops there.
        s.hide("Esc")
        s.choose("&Close")
        wait_for(s.error_box, "the error box of the failed exit")
        s.keys("Return")
        wait_for(lambda: not s.error_box(), "the error box to close")
        time.sleep(NOTHING_FOLLOWS)
        if not s.program.running() or s.window():
            raise Failure("a failed exit ended the program or showed the window")


@case(trays=WAYLAND)
def case_wayland_tray_gone(suite):
    # waybar (the tray host and watcher) goes while the window is in the
    # tray: the window comes back; when waybar returns, hiding goes to it.
    with WaylandSession(suite, "wayland-tray-gone") as s:
        s.started()
        suite.desktop.stop_part("waybar")
        gone = time.monotonic()
        wait_for(s.window, "the window to come back without a tray", timeout=30)
        if time.monotonic() - gone < 5:
            raise Failure("the window came back sooner than a tray host restarts")
        s.window_shown()
        suite.desktop.start_part("waybar")
        time.sleep(1)  # the tray host announces itself
        s.hide("Esc")
        s.restore()
        s.hide("Esc")


@case(trays=WAYLAND)
def case_wayland_without_tray_host(suite):
    """No tray host: the window stays, Esc keeps it reachable, the close request ends the program."""
    desktop = suite.desktop
    desktop.stop_part("waybar")
    try:
        with WaylandSession(suite, "wayland-no-tray", make_log_folder) as s:
            window = wait_for(s.window, "the window to show", timeout=15)
            time.sleep(1.5)  # the start-up's hiding would have come by now
            if not s.window() or s.window()["id"] != window["id"]:
                raise Failure("without a tray host the window did not stay on screen")
            suite.shot("wayland-no-tray")
            s.window_shown()
            s.keys("alt", "t")
            time.sleep(0.3)
            s.type_text("sin bandeja")
            # Esc minimises; sway keeps no minimised state, so the window stays.
            s.keys("Escape")
            time.sleep(NOTHING_FOLLOWS)
            if not s.program.running():
                raise Failure("Esc ended the program")
            if "set_minimized" not in s.program.requests():
                raise Failure("Esc did not ask the compositor to minimise the window")
            if not s.window():
                raise Failure("Esc took the window away where no tray can bring it back")
            s.keys("alt", "F4")
            check_clean_exit(s, b"sin bandeja")
    finally:
        desktop.start_part("waybar")


def start_again(s, token=None):
    """A second start of the same files, with the activation token a launcher
    would give it; returns it once it has ended with 0."""
    second = WaylandProgram(s.desktop, s.program.executable, s.program.folder)
    second.output = os.path.join(s.program.folder, "second-output.log")
    if token:
        second.extra_env = {"XDG_ACTIVATION_TOKEN": token}
    second.start()
    code = second.wait_exit(15)
    if code != 0:
        with open(second.output, errors="replace") as file:
            raise Failure(f"the second start ended with {code}: {file.read()[-400:]}")
    return second


def activations(s):
    """The tokens the program has activated a window with (xdg_activation_v1.activate)."""
    return re.findall(r'-> xdg_activation_v1[@#]\d+\.activate\("([^"]*)"', s.program.requests())


@case(trays=WAYLAND)
def case_wayland_minimised_window_comes_back_on_kwin(suite):
    # KWin keeps a minimised window (GNOME too), and Wayland has no request
    # to un-minimise one: only an activation with a token the compositor
    # issued brings it back. A second start hands the token its launcher
    # gave it to the running copy. Without a token KWin refuses, as the
    # last step shows: nothing but a token can be had.
    from kwin import KWinDesktop

    suite_desktop = suite.desktop
    logs = os.path.join(suite.work, "kwin-desktop")
    os.makedirs(logs, exist_ok=True)
    with KWinDesktop(logs) as kwin:
        suite.desktop = kwin
        try:
            with WaylandSession(suite, "kwin-minimised") as s:
                # No tray host: the window stays on screen.
                wait_for(lambda: kwin.window_state() == (False, True), "the window to show, active", timeout=15)
                kwin.minimise()
                token = kwin.token()
                start_again(s, token)
                wait_for(lambda: kwin.window_state() == (False, True), "the minimised window to come back, active",
                         timeout=10)
                if token not in activations(s):
                    raise Failure(f"the window was not activated with the second start's token {token}")
                kwin.minimise()
                start_again(s)
                time.sleep(NOTHING_FOLLOWS)
                if kwin.window_state() != (True, False):
                    raise Failure("KWin brought the window back without a token: the case no longer shows why "
                                  "the token is needed")
        finally:
            suite.desktop = suite_desktop


@case(trays=WAYLAND)
def case_wayland_second_start_hands_its_token(suite):
    # A compositor brings a window forward (and back from a minimise) only
    # with an activation token. The one the launcher gave the second start
    # reaches the running copy, whose restore activates its window with it.
    with WaylandSession(suite, "wayland-token") as s:
        s.started()
        start_again(s, "kestova-test-token-1")
        s.window_shown()
        wait_for(lambda: "kestova-test-token-1" in activations(s), "the window to be activated with the token")
        # The window is up: the next start's token activates it again, and a
        # token is used once.
        start_again(s, "kestova-test-token-2")
        wait_for(lambda: "kestova-test-token-2" in activations(s), "the shown window to be activated again")
        if activations(s).count("kestova-test-token-1") != 1:
            raise Failure(f"a token was used more than once: {activations(s)}")
        s.hide("Esc")


@case(trays=WAYLAND)
def case_wayland_app_id_is_the_desktop_entry(suite):
    # The compositor finds the icon and the name through the desktop entry
    # named by the window's app id: "kestova", the package's entry, also for
    # a copy whose file has another name.
    def rename(program):
        renamed = os.path.join(program.folder, "monitor-de-red")
        os.rename(program.executable, renamed)
        program.executable = renamed

    with WaylandSession(suite, "wayland-app-id", rename) as s:
        s.started()
        app_ids = re.findall(r'-> xdg_toplevel[@#]\d+\.set_app_id\("([^"]*)"\)', s.program.requests())
        if not app_ids or set(app_ids) != {"kestova"}:
            raise Failure(f"the window's app id is {app_ids}, not the desktop entry's \"kestova\"")
