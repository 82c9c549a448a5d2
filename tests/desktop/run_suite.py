#!/usr/bin/env python3
"""The desktop suite: the built kestova executable, nothing stubbed, driven
through xdotool as a user would and checked by what the screen, the process
and the disk then show.

    run_suite.py --program PATH --tray xembed|sni --work DIR [--screenshots DIR]

Exit code 0 when every case passed, 1 when one failed, 77 when this machine
cannot run the suite (ctest reports that as skipped).
"""

import argparse
import datetime
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import traceback

from harness import Desktop, Failure, Program, Skip, SKIP, check_namespaces, ensure_packages, wait_for
from screen import MenuLayout, changed_fraction, find_icon_box, jpeg_size, selection_box

# Offsets inside the window's client area (the window's layout).
PAGE = (4, 24)  # the pages' top left corner
HOST_FIELD = (96 + 10, 85 + 10)  # edtHost, a point inside it, page coordinates
INTERVAL_FIELD = (124 + 10, 112 + 10)  # edtIntervalo
CHART = (13, 245, 710, 236)  # Chart1 at the design size, page coordinates
CALENDAR = (13, 93, 225, 143)  # MonthCalendar1, page coordinates
NEXT_MONTH = (CALENDAR[0] + CALENDAR[2] - 14, CALENDAR[1] + 11)  # the header's right arrow
# tint2's task buttons along the bottom of the screen, left of its tray and
# clock; the first button, the window's own, is about 150 pixels wide.
TASK_BUTTONS = (112, 770, 998, 30)
SECOND_TASK_BUTTON_ON = 272

# Waits a driver of this program needs (measured): right-clicks closer than
# 400 ms make a double click; the program turns inactive 100 ms after losing
# focus, which closes a menu opened at that moment.
RIGHT_CLICK_GAP = 0.45
AFTER_HIDE = 0.25
# How long to watch for something that must not happen.
NOTHING_FOLLOWS = 0.5

MENU_TEXTS = ["Sin datos...", "&Grabar gráfico", "&Restaurar", "&Close"]


class Session:
    """One run of the program on the suite's desktop."""

    def __init__(self, suite, name, prepare=None):
        self.suite = suite
        self.desktop = suite.desktop
        self.program = Program(self.desktop, suite.executable, os.path.join(suite.work, name))
        self.last_right_click = 0.0
        self.last_hide = 0.0
        if prepare:
            prepare(self.program)

    def __enter__(self):
        # The window shows for a moment only: a listener on the root window
        # records it, where polling could miss it.
        self.events_path = os.path.join(self.program.folder, "x-events.log")
        self.events = self.desktop.spawn_listener(self.events_path)
        def listening():
            self.desktop.xlib.poke()  # a CreateNotify the listener reports once it listens
            return os.path.getsize(self.events_path) > 0 or self.events.poll() is not None

        wait_for(listening, "the X event listener", timeout=5, interval=0.1)
        self.program.start()
        return self

    def __exit__(self, *exc):
        self.program.stop()
        self.desktop.kill(self.events)
        if self.desktop.tray == "sni" and self.desktop.bus:
            # The tray host drops the icon of an ended program a moment
            # later; until then the next session could take it for its own.
            wait_for(lambda: not self.desktop.sni_items(), "the ended program's item to leave the watcher",
                     timeout=15)
            try:
                wait_for(lambda: not find_icon_box(self.desktop), "the ended program's icon to leave the tray",
                         timeout=5)
            except Failure:
                # gtk-sni-tray now and then keeps the icon of an item that
                # is gone; the next session's icon would then sit beside it.
                # The watcher goes too: a host restarted alone was seen to
                # ask for the dead item again and give the next one an
                # empty menu. No program runs now that would need to
                # register again.
                print("note: the tray host kept an ended program's icon; restarting it", flush=True)
                self.desktop.stop_part("snitray")
                self.desktop.stop_part("watcher")
                self.desktop.start_part("watcher")
                self.desktop.start_part("snitray")
                wait_for(lambda: not find_icon_box(self.desktop), "an empty tray", timeout=10)

    def was_mapped(self, window):
        """True once the window manager has mapped the frame holding the window."""
        with open(self.events_path, errors="replace") as file:
            blocks = file.read().split("\n\n")
        frames = set()
        for block in blocks:
            m = re.search(r"window (0x[0-9a-f]+), parent (0x[0-9a-f]+)", block)
            if block.startswith("ReparentNotify") and m and int(m.group(1), 16) == window:
                return True  # the window manager took it in to show it
            m = re.search(r"event 0x[0-9a-f]+, window (0x[0-9a-f]+)", block)
            if block.startswith("MapNotify") and m and int(m.group(1), 16) in frames | {window}:
                return True
        return False

    # -- the program's windows ---------------------------------------------
    def program_windows(self, **bounds):
        """The program's mapped windows within the given size bounds (see Desktop.windows)."""
        return self.desktop.windows(pid=self.program.pid, **bounds)

    def main_window(self):
        found = self.program_windows(mapped=None, width=(300, 1 << 16), height=(300, 1 << 16))
        return found[0].id if found else None

    def mapped(self, window):
        info = self.desktop.window_info(window)
        return bool(info and info.mapped)

    def has_keyboard(self):
        return self.desktop.xlib.input_focus() == self.window

    def client_origin(self):
        info = self.desktop.window_info(self.window)
        return info.x, info.y

    def at_page(self, point):
        x, y = self.client_origin()
        return x + PAGE[0] + point[0], y + PAGE[1] + point[1]

    def small_mapped_windows(self):
        """(id, window) of every mapped window of the program but the main one."""
        return [(w.id, w) for w in self.program_windows(exclude={self.window})]

    def started(self):
        """The window appears, then only the tray icon is left."""
        self.window = wait_for(self.main_window, "the main window", timeout=15)
        # Shown and hidden within one pass of the event loop, the window may
        # be gone before the window manager maps its frame; the tray icon
        # then shows that start-up went on. Both outcomes end in the tray.
        try:
            wait_for(lambda: self.was_mapped(self.window), "the window to show", timeout=5)
        except Failure:
            print("note: the window's brief showing was not seen by the window manager", flush=True)
        wait_for(lambda: not self.mapped(self.window), "the window to hide to the tray", timeout=15)
        self.last_hide = time.monotonic()  # a menu opened at once would close again (see AFTER_HIDE)
        if self.desktop.tray == "sni":
            wait_for(self.desktop.sni_items, "the program's item to register with the watcher", timeout=15)
        self.icon = wait_for(self.icon_box, "the tray icon", timeout=15)
        return self

    @property
    def icon_restore(self):
        """How a user restores from the icon: a double click on an X11 tray;
        on a D-Bus tray, where every click is an activation, one click."""
        return "double click" if self.desktop.tray == "xembed" else "click"

    def xembed_icon(self):
        """Qt's own icon window on an X11 tray, None when it shows none."""
        # The icon's tooltip is a window of the same size range.
        found = [w for w in self.program_windows(width=(1, 64), height=(1, 64), exclude={self.window})
                 if "_NET_WM_WINDOW_TYPE_TOOLTIP" not in self.desktop.run(
                     "xprop", "-id", str(w.id), "_NET_WM_WINDOW_TYPE", check=False)]
        return found[0] if found else None

    def icon_box(self):
        if self.desktop.tray == "xembed":
            icon = self.xembed_icon()
            return icon.box if icon else None
        return find_icon_box(self.desktop)

    def icon_docked(self):
        """On an X11 tray: the icon's window sits inside the tray's window, not on the root window."""
        icon = self.xembed_icon()
        if not icon:
            return False
        tree = self.desktop.run("xwininfo", "-children", "-id", str(icon.id))
        parent = tree.split("Parent window id:")[1].splitlines()[0] if "Parent window id:" in tree else ""
        return bool(parent) and "(the root window)" not in parent

    def icon_point(self):
        x, y, w, h = self.icon
        return x + w // 2, y + h // 2

    # -- acting ------------------------------------------------------------
    def window_shown(self):
        """Waits until the window is mapped, holds the keyboard and has painted."""
        wait_for(lambda: self.mapped(self.window), "the window to come back")
        # Keys go where the X server's keyboard focus is: a key sent before
        # it has arrived is lost to the window. Once it is there, the focus
        # change reaches the program before any key sent after it.
        wait_for(self.has_keyboard, "the window to have the keyboard", timeout=10)
        self.page = self.desktop.settled_gray(self.window_box(), "the window's first paint")

    def window_hidden(self):
        wait_for(lambda: not self.mapped(self.window), "the window to hide")
        self.last_hide = time.monotonic()

    def keys(self, *keys):
        self.desktop.xdotool("key", "--clearmodifiers", *keys)

    def switch_page(self, key):
        """Alt+key to a page of the window; returns once the new page has painted."""
        before = self.desktop.gray(self.window_box())
        self.keys(key)
        self.page = self.desktop.settled_gray(self.window_box(), f"the page of {key} to show", changed_from=before)

    def type_text(self, text):
        self.desktop.xdotool("type", "--delay", "30", text)

    def hover_tooltip(self):
        """Rests the pointer on the icon until its tooltip shows; returns the tooltip's window."""
        before = set(self.desktop.top_windows())
        events_seen = os.path.getsize(self.events_path)
        moved = 0.0

        def shown():
            nonlocal moved
            found = self.desktop.windows(exclude=before)
            if found:
                return found
            # Qt shows a tooltip once the pointer has rested 0.7 s on the
            # icon. If none came, the pointer leaves and comes back, as a
            # user's would: a new entry, looked for where the icon is now.
            if time.monotonic() - moved > 1.5:
                self.icon = wait_for(self.icon_box, "the tray icon", timeout=5)
                x, y = self.icon_point()
                self.desktop.xdotool("mousemove", x, y - 100, "mousemove", x - 2, y, "mousemove", x, y)
                moved = time.monotonic()
            return None

        try:
            return wait_for(shown, "the tooltip", timeout=10, interval=0.05)[0]
        except Failure as failure:
            raise Failure(f"{failure}; {self.hover_report(events_seen)}") from None

    def hover_report(self, events_seen):
        """What a failed hover found: where the pointer and the icon are, and
        which windows were mapped on the root window meanwhile, however briefly."""
        pointer = " ".join(self.desktop.run("xdotool", "getmouselocation", check=False).split())
        with open(self.events_path, "rb") as file:
            file.seek(events_seen)
            events = file.read().decode(errors="replace")
        flashed = sorted(set(re.findall(r"^MapNotify event.*\n.*window (0x[0-9a-f]+)", events, re.MULTILINE)))
        return (f"pointer {pointer}, icon {self.icon_box()}, windows mapped since the hover began "
                f"{flashed or 'none'}, program {'running' if self.program.running() else 'ended'}")

    def double_click_icon(self):
        x, y = self.icon_point()
        self.desktop.xdotool("mousemove", x, y, "click", "--repeat", "2", "--delay", "80", "1")

    def open_menu(self):
        """Right-click on the icon; returns the pointer and the menu's box once it has painted."""
        # Two right clicks closer than the double-click interval make a
        # double click; a menu opened while the program still takes the
        # hidden window's loss of focus in is closed again at once.
        wait = max(RIGHT_CLICK_GAP - (time.monotonic() - self.last_right_click),
                   AFTER_HIDE - (time.monotonic() - self.last_hide))
        if wait > 0:
            time.sleep(wait)
        # The tray host may reuse its menu window: look for one newly mapped.
        before = {w.id for w in self.desktop.windows()}
        self.icon = wait_for(self.icon_box, "the tray icon", timeout=15)
        x, y = self.icon_point()
        self.desktop.xdotool("mousemove", x, y)
        self.desktop.xdotool("click", "3")
        self.last_right_click = time.monotonic()

        def menu():
            found = self.desktop.windows(width=(60, 400), height=(60, 300), exclude=before | {self.window})
            return found[0].box if found else None

        box = wait_for(menu, "the tray menu to open", timeout=5)
        # Drawn once every item shows.
        wait_for(lambda: len(MenuLayout(self.desktop.gray(box)).items) == len(MENU_TEXTS),
                 "the tray menu's items to show", timeout=5)
        return (x, y), box

    def choose(self, index):
        """Opens the menu and clicks its item at that index."""
        _, box = self.open_menu()
        rows = self.desktop.gray(box)
        layout = MenuLayout(rows)
        if len(layout.items) != len(MENU_TEXTS):
            raise Failure(f"the menu shows {len(layout.items)} items, not {len(MENU_TEXTS)}")
        top, bottom = layout.items[index]
        self.desktop.xdotool("mousemove", box[0] + box[2] // 2, box[1] + (top + bottom) // 2)
        # A menu takes a click for the item it has highlighted under the pointer.
        band = (box[0], box[1] + top, box[2], bottom - top + 1)
        wait_for(lambda: changed_fraction(rows[top:bottom + 1], self.desktop.gray(band)) > 0.05,
                 "the menu item to light up under the pointer", timeout=5)
        self.desktop.xdotool("click", "1")

    def restore(self, how):
        # A tray host that shows the icon again (after a hide, or after it
        # restarted) takes a moment to draw it; a click before that is lost.
        self.icon = wait_for(self.icon_box, "the tray icon", timeout=15)
        if how == "double click":
            self.double_click_icon()
        elif how == "click":
            x, y = self.icon_point()
            self.desktop.xdotool("mousemove", x, y, "click", "1")
        else:
            self.choose(MENU_TEXTS.index("&Restaurar"))
        self.window_shown()

    def hide(self, how):
        if how == "Esc":
            self.keys("Escape")
        elif how == "Alt+F4":
            self.keys("alt+F4")
        else:  # the window manager's close box, at the right end of the title bar
            x, y = self.client_origin()
            info = self.desktop.window_info(self.window)
            self.desktop.xdotool("mousemove", x + info.width - 10, y - 10, "click", "1")
        self.window_hidden()

    def set_field(self, point, text):
        x, y = self.at_page(point)
        self.desktop.xdotool("mousemove", x, y, "click", "1")
        self.keys("ctrl+a")
        self.type_text(text)

    def window_box(self):
        return self.desktop.window_info(self.window).box

    def sni_service(self):
        items = self.desktop.watcher_property("RegisteredStatusNotifierItems")
        names = re.findall(r'string "([^"]+)"', items)
        if len(names) != 1:
            raise Failure(f"expected one item registered with the watcher: {items}")
        return names[0].split("/")[0]

    def check_dbus_menu(self):
        # The tray host draws the menu from the program's exported menu.
        layout = self.desktop.run("dbus-send", "--session", "--print-reply", f"--dest={self.sni_service()}",
                                  "/MenuBar", "com.canonical.dbusmenu.GetLayout", "int32:0", "int32:-1",
                                  "array:string:")
        labels = re.findall(r'string "label"\s+variant\s+string "([^"]*)"', layout)
        expected = [text.replace("&", "_") for text in MENU_TEXTS]
        if labels != expected:
            raise Failure(f"the exported menu reads {labels}, expected {expected}")
        if len(re.findall(r'string "separator"', layout)) != 2:
            raise Failure("the exported menu does not hold two separators")

    def error_box(self):
        # Wider than the tray menu, named by the program's title, and a window
        # of its own (the window manager's WM_STATE), not one of the native
        # child windows of the shown window.
        for box in self.program_windows(width=(180, 1 << 16), height=(60, 1 << 16), exclude={self.window}):
            if self.desktop.run("xdotool", "getwindowname", str(box.id), check=False).strip() == "Kestova" and \
                    "not found" not in self.desktop.run("xprop", "-id", str(box.id), "WM_STATE", check=False):
                return box.id
        return None


def today_log(program):
    return os.path.join(program.log_folder, datetime.date.today().strftime("%Y%m%d") + ".log")


def read_lines(path):
    try:
        with open(path, "rb") as file:
            return file.read().decode("ascii", "replace").split("\r\n")
    except FileNotFoundError:
        return []


# Date and time separators follow the regional settings: any one character.
LOG_LINE = re.compile(r"^\d{4}\D\d\d\D\d\d \d\d\D\d\d\D\d\d (-?\d+)$")


PEERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "loopback_peers.py")


def slow_host(delay):
    """Loopback answers echo requests only after `delay` seconds, or never (None)."""
    def prepare(program):
        setup = "echo 1 > /proc/sys/net/ipv4/icmp_echo_ignore_all || exit 98; "
        if delay is not None:
            setup += f'python3 "{PEERS}" echo {delay} & '
        program.namespace_setup = setup
    return prepare


def silent_name_server(program):
    """The only name server, on 127.0.0.1, reads every query and never answers."""
    files = {"resolv.conf": "nameserver 127.0.0.1\n", "nsswitch.conf": "hosts: dns\n"}
    for name, text in files.items():
        with open(os.path.join(program.folder, name), "w") as file:
            file.write(text)
    program.private_mounts = True
    program.namespace_setup = "".join(f'mount --bind "{program.folder}/{name}" /etc/{name} || exit 97; '
                                      for name in files) + f'python3 "{PEERS}" dns & '


def day_log(day):
    """A log for that day: a line every five minutes for ten hours, the values rising and falling."""
    def prepare(program):
        os.makedirs(program.log_folder)
        with open(os.path.join(program.log_folder, day.strftime("%Y%m%d") + ".log"), "wb") as file:
            for minute in range(0, 600, 5):
                value = 20 + (minute * 7) % 90
                file.write(f"{day:%Y/%m/%d} {minute // 60:02}:{minute % 60:02}:00 {value}\r\n".encode())
    return prepare


def log_values(log):
    values = [LOG_LINE.match(line) for line in read_lines(log) if line]
    if any(v is None for v in values):
        raise Failure(f"a line of {log} is not laid out as a log line")
    return [int(v.group(1)) for v in values]


# While a probe waits, the window still answers its user within this time.
LIVE = 0.3


class Suite:
    def __init__(self, args):
        self.executable = os.path.abspath(args.program)
        self.work = os.path.abspath(args.work)
        self.tray = args.tray
        self.screenshots = args.screenshots
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        self.failures = []

    def shot(self, name, box=None):
        path = self.desktop.screenshot(os.path.join(self.work, f"{name}.png"), box)
        if self.screenshots and self.tray == "xembed":
            os.makedirs(self.screenshots, exist_ok=True)
            shutil.copy(path, os.path.join(self.screenshots, f"{name}.png"))
        return path

    # -- cases ---------------------------------------------------------------
    def case_start(self):
        with Session(self, "start") as s:
            s.started()
            if s.error_box():
                raise Failure("a message box is open after start-up")
            if self.tray == "sni":
                tip = self.desktop.dbus_get(s.sni_service(), "/StatusNotifierItem",
                                            "org.kde.StatusNotifierItem", "ToolTip")
                if '"Kestova"' not in tip:
                    raise Failure(f"the item's tooltip is not \"Kestova\": {tip}")
            else:
                tip = s.hover_tooltip()
                self.shot(f"tooltip-{self.tray}", tip.box)
                # "Kestova" at the window's font: a box a few dozen pixels wide.
                if not (30 <= tip.width <= 120):
                    raise Failure(f"the tooltip is {tip.width} pixels wide, not one short word")
            if not s.program.running():
                raise Failure("the program ended")

    def case_menu(self):
        with Session(self, "menu") as s:
            s.started()
            pointer, box = s.open_menu()
            self.shot("tray-menu" if self.tray == "xembed" else "tray-menu-sni",
                      (box[0] - 20, box[1] - 20, box[2] + 60, box[3] + 60))
            layout = MenuLayout(self.desktop.gray(box))
            layout.check_against(["item", "separator", "item", "separator", "item", "item"])
            if self.tray == "xembed":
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

    def case_restore_and_hide(self):
        with Session(self, "restore") as s:
            s.started()
            if self.tray == "xembed":
                # A single left click on an X11 tray does nothing.
                x, y = s.icon_point()
                self.desktop.xdotool("mousemove", x, y, "click", "1")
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
                if changed_fraction(page, self.desktop.gray(window_box)) > 0.02:
                    self.shot(f"restore-{self.tray}-after-{hide}")
                    raise Failure(f"after {hide} and {restore} the window is not on the page it showed")
            s.hide("Esc")
            if not s.program.running():
                raise Failure("the program ended")

    def case_restore_to_front(self):
        # Another application has the keyboard, its window over the
        # program's: each way of restoring brings the window to the front
        # with the keyboard in it (a word typed at once lands in the notes),
        # and the first Esc hides it again.
        def prepare(program):
            os.makedirs(program.log_folder, exist_ok=True)  # so that "&Close" ends the program

        with Session(self, "front", prepare) as s:
            # On a D-Bus tray a double click is two activations, and the
            # second may come after the Esc and rightly restore once more.
            ways = [s.icon_restore, "&Restaurar"]
            s.started()
            s.restore(s.icon_restore)
            s.switch_page("alt+t")
            box = s.window_box()
            s.hide("Esc")
            self.desktop.spawn("other", ["xev", "-name", "other", "-geometry", f"{box[2]}x{box[3]}+{box[0]}+{box[1]}"])
            words = []
            try:
                def other_shown():
                    # xev names no process of its own: found by its title.
                    found = self.desktop.run("xdotool", "search", "--onlyvisible", "--name", "^other$", check=False)
                    return [self.desktop.window_info(int(w)) for w in found.split()]

                other_window = wait_for(other_shown, "the other application's window")[0]
                for way in ways:
                    self.desktop.xdotool("windowactivate", "--sync", other_window.id)
                    wait_for(lambda: self.desktop.xlib.input_focus() == other_window.id,
                             "the other application to have the keyboard")
                    self.desktop.xdotool("mousemove", *other_window.centre, "click", "1")
                    s.restore(way)  # waits until the window holds the keyboard
                    if not self.desktop.in_front(s.window, other_window.id):
                        raise Failure(f"after {way} the window is behind the other application's")
                    words.append(f"tras{len(words)}")
                    s.type_text(words[-1] + " ")
                    s.keys("Escape")
                    wait_for(lambda: not s.mapped(s.window), f"the first Esc after {way} to hide the window",
                             timeout=5)
                    s.window_hidden()
            finally:
                self.desktop.stop_part("other")
            s.choose(MENU_TEXTS.index("&Close"))
            s.program.wait_exit(15)
            with open(s.program.notes_path, "rb") as file:
                notes = file.read().decode("utf-8", "replace")
            if " ".join(words) not in notes:
                raise Failure(f"the words typed after restoring, {words}, are not all in the notes: {notes!r}")

    def case_tray_restart(self):
        # The desktop's tray host crashes and comes back: the icon must come back and work.
        if self.tray == "xembed":
            restarts = [("tint2", ["tint2"])]
        else:
            # The tray host restarting. (A restarted StatusNotifierWatcher, which the program
            # also registers with again, is not checked here: with Debian's standalone watcher
            # the new registration is sometimes dropped again, a race not settled yet.)
            restarts = [("the tray", ["snitray"])]
        with Session(self, "tray-restart") as s:
            s.started()
            for what, parts in restarts:
                for part in parts:
                    self.desktop.stop_part(part)
                wait_for(lambda: not s.icon_box(), f"the tray icon to go with {what}", timeout=10)
                for part in parts:
                    self.desktop.start_part(part)
                    if part == "watcher":
                        wait_for(lambda: 'string ":' in self.desktop.watcher_property(
                            "RegisteredStatusNotifierItems"), "the item to register with the new watcher",
                            timeout=10)
                s.icon = wait_for(s.icon_box, f"the tray icon to come back after restarting {what}",
                                  timeout=15)
                if s.mapped(s.window):
                    raise Failure(f"restarting {what} showed the window")
                if self.tray == "xembed":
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

    def case_probing(self):
        with Session(self, "probing") as s:
            s.started()
            s.restore(s.icon_restore)
            s.switch_page("alt+c")
            s.set_field(HOST_FIELD, "127.0.0.1")
            s.set_field(INTERVAL_FIELD, "1")
            log = today_log(s.program)

            def lines_ending(predicate, start):
                values = [LOG_LINE.match(l) for l in read_lines(log)[start:] if l]
                if any(v is None for v in values):
                    raise Failure(f"a line of {log} is not laid out as a log line")
                return len(values) >= 2 and all(predicate(int(v.group(1))) for v in values[1:])

            wait_for(lambda: lines_ending(lambda ms: 0 <= ms < 100, 0), "loopback replies in the log",
                     timeout=15)
            s.set_field(HOST_FIELD, "no-such-host.invalid")
            # The line being written as the host changes may still be of the old one.
            start = len([l for l in read_lines(log) if l]) + 1
            wait_for(lambda: lines_ending(lambda ms: ms == -1, start), "-1 lines for a host that does not resolve",
                     timeout=20)

    def case_alt_letters_in_fields(self):
        # Alt+letters that match no accelerator of the page shown, typed in
        # the host field, type nothing there: the probes go on answered.
        with Session(self, "alt-letters") as s:
            s.started()
            s.restore(s.icon_restore)
            s.switch_page("alt+c")
            s.set_field(INTERVAL_FIELD, "1")
            s.set_field(HOST_FIELD, "127.0.0.1")
            s.keys("alt+r", "alt+x", "alt+g")
            log = today_log(s.program)
            # The line being written as the keys arrive may be of an earlier host.
            start = len(log_values(log)) + 1
            wait_for(lambda: len(log_values(log)) >= start + 3, "probes after the Alt+letters", timeout=15)
            values = log_values(log)[start:]
            if not all(0 <= ms < 100 for ms in values):
                raise Failure(f"after Alt+R, Alt+X and Alt+G in the host field the probes logged {values}")

    def case_maximise_undone(self):
        # The window manager offers a maximise all the same (openbox keeps
        # its button for any resizable window); a request to maximise leaves
        # the window as it was.
        with Session(self, "maximise") as s:
            s.started()
            s.restore(s.icon_restore)
            before = s.window_box()
            self.desktop.run("wmctrl", "-i", "-r", str(s.window), "-b", "add,maximized_vert,maximized_horz")
            time.sleep(NOTHING_FOLLOWS)

            def as_before():
                state = self.desktop.run("xprop", "-id", str(s.window), "_NET_WM_STATE", check=False)
                box = s.window_box()
                return "MAXIMIZED" not in state and box[2:] == before[2:] and box

            try:
                wait_for(as_before, "the window to be as it was", timeout=5)
            except Failure:
                raise Failure(f"a maximise request left the window at {s.window_box()[2:]}, "
                              f"not {before[2:]}") from None
            if before[2] != 744:
                raise Failure(f"the window is {before[2]} pixels wide, not 744")

    def case_korean_clock(self):
        # ko_KR's short time "AP h:mm" sets the day-period marker apart with a
        # blank: the time separator is still ":", as the region's own clock
        # writes it, and the date's is ".".
        def prepare(program):
            locales = os.path.join(program.folder, "locales")
            os.makedirs(locales)
            subprocess.run(["localedef", "-i", "ko_KR", "-f", "UTF-8", os.path.join(locales, "ko_KR.UTF-8")],
                           check=True, capture_output=True)
            program.namespace_setup = f'export LOCPATH="{locales}" LANG=ko_KR.UTF-8 LC_ALL=ko_KR.UTF-8; '

        with Session(self, "korean", prepare) as s:
            s.started()
            s.restore(s.icon_restore)
            s.switch_page("alt+c")
            s.set_field(INTERVAL_FIELD, "1")
            log = today_log(s.program)
            wait_for(lambda: len([l for l in read_lines(log) if l]) >= 2, "log lines", timeout=15)
            lines = [l for l in read_lines(log) if l]
            wrong = [l for l in lines if not re.match(r"^\d{4}\.\d\d\.\d\d \d\d:\d\d:\d\d -?\d+$", l)]
            if wrong:
                raise Failure(f"under ko_KR.UTF-8 the log reads {wrong[:3]}, not yyyy.mm.dd hh:nn:ss")

    def case_calendar(self):
        with Session(self, "calendar", day_log(datetime.date(2013, 10, 10))) as s:
            s.started()
            s.restore(s.icon_restore)
            x, y = s.at_page((0, 0))
            chart_box = (x + CHART[0], y + CHART[1], CHART[2], CHART[3])
            before = self.desktop.gray(chart_box)
            # The calendar opens on 9 October 2013; the 10th is the next cell.
            calendar = (x + 13, y + 93, 225, 143)
            selected = selection_box(self.desktop.pixels(calendar), calendar[2], calendar[3])
            cx = calendar[0] + selected[0] + selected[2] * 3 // 2
            cy = calendar[1] + selected[1] + selected[3] // 2
            self.desktop.xdotool("mousemove", cx, cy, "click", "1")
            self.desktop.settled_gray(chart_box, "the chart to show the day's curve", changed_from=before)
            self.shot("chart-page", s.window_box())
            s.keys("alt+g")
            picture = os.path.join(s.program.log_folder, "20131010.jpg")
            wait_for(lambda: os.path.exists(picture) and jpeg_size(picture), "the picture of the day")
            if jpeg_size(picture) != (CHART[2], CHART[3]):
                raise Failure(f"the picture is {jpeg_size(picture)}, not the chart's {CHART[2:]}")

    def case_notes_and_close(self):
        def prepare(program):
            os.makedirs(program.log_folder)

        with Session(self, "notes", prepare) as s:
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
            code = s.program.wait_exit(15)
            if code != 0:
                raise Failure(f"the program ended with {code}")
            with open(s.program.notes_path, "rb") as file:
                notes = file.read()
            if b"primera nota\r\nsegunda nota\r\n" not in notes or re.search(rb"[^\r]\n|\r[^\n]", notes):
                raise Failure(f"the notes file holds {notes!r}")
            picture = os.path.join(s.program.log_folder, datetime.date.today().strftime("%Y%m%d") + ".jpg")
            if not jpeg_size(picture):
                raise Failure("the chart picture was not written at exit")

    def case_close_without_log_folder(self):
        # "&Close" in the first minute, before a probe has made the log folder:
        # the export makes it, as an append does, and the program ends.
        with Session(self, "close-first-minute") as s:
            s.started()
            s.restore("&Restaurar")
            s.switch_page("alt+t")
            s.type_text("primer minuto")
            s.hide("Esc")
            s.choose(MENU_TEXTS.index("&Close"))
            code = s.program.wait_exit(15)
            if code != 0:
                raise Failure(f"the program ended with {code}")
            if os.path.exists(today_log(s.program)):
                raise Failure("a probe ran: the case no longer shows the first minute")
            picture = os.path.join(s.program.log_folder, datetime.date.today().strftime("%Y%m%d") + ".jpg")
            if not jpeg_size(picture):
                raise Failure("the chart picture was not written at exit")
            with open(s.program.notes_path, "rb") as file:
                if b"primer minuto" not in file.read():
                    raise Failure("the notes were not saved at exit")

    def check_error_box_off_task_bar(self, s, box, task_bar_before, state):
        """The box belongs to the window and has no task-bar button of its own."""
        props = self.desktop.run("xprop", "-id", str(box), "_NET_WM_STATE", "WM_TRANSIENT_FOR")
        if "_NET_WM_STATE_SKIP_TASKBAR" not in props:
            raise Failure(f"the error box ({state} window) does not skip the task bar: {props}")
        owner = re.search(r"window id # (0x[0-9a-f]+)", props)
        if not owner or int(owner.group(1), 16) != s.window:
            raise Failure(f"the error box ({state} window) is not transient for the window: {props}")
        if self.tray == "xembed":
            self.desktop.screenshot(os.path.join(self.work, f"task-bar-error-box-{state}.png"),
                                    (0, TASK_BUTTONS[1], Desktop.WIDTH, TASK_BUTTONS[3]))
            if changed_fraction(task_bar_before, self.desktop.gray(self.task_bar_box(state))) > 0.01:
                raise Failure(f"a task-bar button came with the error box ({state} window)")

    def task_bar_box(self, state):
        # While the window shows, its own button is there; a second one may not come.
        if state == "hidden":
            return TASK_BUTTONS
        x, y, w, h = TASK_BUTTONS
        return SECOND_TASK_BUTTON_ON, y, x + w - SECOND_TASK_BUTTON_ON, h

    def close_error_box(self, s, box):
        self.desktop.xdotool("windowactivate", "--sync", box)
        s.keys("Return")
        wait_for(lambda: not s.error_box(), "the error box to close")

    def case_close_when_the_picture_fails(self):
        original = b"nota guardada\r\n"

        def prepare(program):
            with open(program.notes_path, "wb") as file:
                file.write(original)
            # A folder where the picture belongs: no export can write it.
            os.makedirs(os.path.join(program.log_folder, datetime.date.today().strftime("%Y%m%d") + ".jpg"))

        with Session(self, "close-fails", prepare) as s:
            s.started()
            s.restore("&Restaurar")
            # The task bar shows the window's own button.
            time.sleep(NOTHING_FOLLOWS)
            before = self.desktop.settled_gray(self.task_bar_box("shown"), "the task bar")
            s.keys("alt+g")
            box = wait_for(s.error_box, "the error box over the window")
            time.sleep(NOTHING_FOLLOWS)
            self.check_error_box_off_task_bar(s, box, before, "shown")
            self.close_error_box(s, box)

            s.switch_page("alt+t")
            s.type_text("sin guardar")
            s.hide("Esc")
            # The window's button has gone from the task bar.
            time.sleep(NOTHING_FOLLOWS)
            before = self.desktop.settled_gray(self.task_bar_box("hidden"), "the task bar")
            s.choose(MENU_TEXTS.index("&Close"))
            box = wait_for(s.error_box, "the error box")
            time.sleep(NOTHING_FOLLOWS)
            boxes = [w for w, info in s.small_mapped_windows() if info.width >= 180]
            if len(boxes) != 1:
                raise Failure(f"{len(boxes)} boxes open instead of one")
            self.check_error_box_off_task_bar(s, box, before, "hidden")
            self.close_error_box(s, box)
            time.sleep(NOTHING_FOLLOWS)
            if not s.program.running():
                raise Failure("the program ended although the picture could not be written")
            with open(s.program.notes_path, "rb") as file:
                if file.read() != original:
                    raise Failure("the notes file changed")

    def case_calendar_paging(self):
        # The month arrow moves the selection to the same day of the next month
        # and loads it; a letter typed on the calendar is an accelerator.
        with Session(self, "calendar-paging", day_log(datetime.date(2013, 11, 9))) as s:
            s.started()
            s.restore("&Restaurar")
            x, y = s.at_page((0, 0))
            chart_box = (x + CHART[0], y + CHART[1], CHART[2], CHART[3])
            before = self.desktop.gray(chart_box)
            # The calendar shows October 2013 with the 9th selected.
            self.desktop.xdotool("mousemove", x + NEXT_MONTH[0], y + NEXT_MONTH[1], "click", "1")
            self.desktop.settled_gray(chart_box, "the chart to show 9 November 2013", changed_from=before)
            # A click on the day selected gives the calendar the focus; "g"
            # typed there then saves the picture of the day the chart shows.
            calendar = (x + CALENDAR[0], y + CALENDAR[1], CALENDAR[2], CALENDAR[3])
            selected = selection_box(self.desktop.pixels(calendar), calendar[2], calendar[3])
            self.desktop.xdotool("mousemove", calendar[0] + selected[0] + selected[2] // 2,
                                 calendar[1] + selected[1] + selected[3] // 2, "click", "1")
            time.sleep(NOTHING_FOLLOWS)
            self.desktop.screenshot(os.path.join(self.work, "calendar-paged.png"), s.window_box())
            s.keys("g")
            picture = os.path.join(s.program.log_folder, "20131109.jpg")
            wait_for(lambda: os.path.exists(picture) and jpeg_size(picture), "the picture of 9 November 2013")
            if not s.mapped(s.window) or not s.program.running():
                raise Failure("the window went away")

    def case_sigterm(self):
        with Session(self, "sigterm") as s:
            s.started()
            s.restore(s.icon_restore)
            s.switch_page("alt+t")
            s.type_text("antes de la senal")
            s.program.process.send_signal(signal.SIGTERM)
            code = s.program.wait_exit(15)
            if code != 0:
                raise Failure(f"the program ended with {code} on SIGTERM")
            with open(s.program.notes_path, "rb") as file:
                if b"antes de la senal" not in file.read():
                    raise Failure("the notes typed before SIGTERM were not saved")

    def case_single_instance(self):
        # A second start of the same files hands over to the running copy:
        # its window comes back, the second ends with 0, no second tray icon
        # and no second writer of the log. A copy killed with SIGKILL leaves
        # its lock behind, and that does not block the next start.
        def tray_icons(*programs):
            return [icon for program in programs
                    for icon in self.desktop.windows(pid=program.pid, width=(1, 64), height=(1, 64))]

        with Session(self, "single-instance") as s:
            s.started()
            s.restore("double click")
            s.switch_page("alt+c")
            s.set_field(HOST_FIELD, "127.0.0.1")
            s.set_field(INTERVAL_FIELD, "1")
            s.hide("Esc")
            log = today_log(s.program)
            wait_for(lambda: len([l for l in read_lines(log) if l]) >= 2, "probes in the log", timeout=15)

            second = Program(self.desktop, s.program.executable, s.program.folder)
            second.output = os.path.join(s.program.folder, "second-output.log")
            second.start()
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
            stamps = [l[:19] for l in read_lines(log) if l]
            if len(stamps) != len(set(stamps)):
                raise Failure(f"doubled lines in {log}: {stamps}")

            s.program.process.kill()
            s.program.process.wait()
            lock = os.path.join(s.program.folder, "kestova.lock")
            if not os.path.exists(lock):
                raise Failure("the killed copy left no lock behind to test with")
        with Session(self, "single-instance") as again:
            again.started()
            time.sleep(1)
            if not again.program.running():
                raise Failure("the start after a killed copy did not keep running")

    # -- the window while a probe waits -------------------------------------
    def into_a_wait(self, log, offset):
        """Returns `offset` seconds after the next log line: inside the wait of the next cycle."""
        count = len(log_values(log))
        wait_for(lambda: len(log_values(log)) > count, "the next cycle's log line", timeout=40, interval=0.01)
        time.sleep(offset)

    def menu_latency(self, s):
        """Seconds from a right-click on the icon to its menu on screen; the menu is closed again."""
        time.sleep(max(0.0, RIGHT_CLICK_GAP - (time.monotonic() - s.last_right_click),
                       AFTER_HIDE - (time.monotonic() - s.last_hide)))
        # The menu is the program's own window on this tray. One search per
        # look, so that looking costs little of the time measured.
        def shown():
            out = self.desktop.run("xdotool", "search", "--onlyvisible", "--pid", str(s.program.pid), check=False)
            return {int(w) for w in out.split()}

        before = shown()
        x, y = s.icon_point()
        self.desktop.xdotool("mousemove", x, y)
        began = time.monotonic()
        self.desktop.xdotool("click", "3")
        s.last_right_click = began

        def menu():
            return next(iter(shown() - before - {s.window}), None)

        window = wait_for(menu, "the tray menu to open", timeout=40, interval=0.01)
        took = time.monotonic() - began
        s.keys("Escape")
        wait_for(lambda: not s.mapped(window), "the tray menu to close", timeout=40)
        return took

    def live_while_probing(self, s, host, offset, expected):
        """Drives the window while probes of `host` wait; returns the worst latencies and the log's values."""
        s.started()
        s.restore("double click")
        s.switch_page("alt+c")
        s.set_field(HOST_FIELD, host)
        s.set_field(INTERVAL_FIELD, "1")
        log = today_log(s.program)
        first = time.monotonic()
        wait_for(lambda: len(log_values(log)) >= 2, "the first cycles' log lines", timeout=40)
        worst = {"menu": 0.0, "Esc": 0.0}
        s.switch_page("alt+t")
        s.keys("ctrl+End")
        self.into_a_wait(log, offset)
        s.type_text(" tecleado")
        for _ in range(3):
            self.into_a_wait(log, offset)
            began = time.monotonic()
            s.keys("Escape")
            wait_for(lambda: not s.mapped(s.window), "the window to hide", timeout=40, interval=0.01)
            worst["Esc"] = max(worst["Esc"], time.monotonic() - began)
            s.last_hide = time.monotonic()
            self.into_a_wait(log, offset)
            worst["menu"] = max(worst["menu"], self.menu_latency(s))
            s.restore("double click")
        print(f"note: {self.tray} {host}: worst wait for the menu {worst['menu'] * 1000:.0f} ms, "
              f"for Esc {worst['Esc'] * 1000:.0f} ms", flush=True)
        s.hide("Esc")
        # The menu opens, and "&Close" is clicked once the next probe waits.
        _, box = s.open_menu()
        rows = self.desktop.gray(box)
        top, bottom = MenuLayout(rows).items[MENU_TEXTS.index("&Close")]
        self.desktop.xdotool("mousemove", box[0] + box[2] // 2, box[1] + (top + bottom) // 2)
        band = (box[0], box[1] + top, box[2], bottom - top + 1)
        wait_for(lambda: changed_fraction(rows[top:bottom + 1], self.desktop.gray(band)) > 0.05,
                 "the menu item to light up under the pointer", timeout=40)
        self.into_a_wait(log, offset)
        self.desktop.xdotool("click", "1")
        began = time.monotonic()
        code = s.program.wait_exit(40)
        worst["&Close"] = time.monotonic() - began
        if code != 0:
            raise Failure(f"the program ended with {code}")
        span = time.monotonic() - first
        values = log_values(log)
        print(f"note: {self.tray} {host}: \"&Close\" ended it after {worst['&Close']:.2f} s; "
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
        with open(s.program.notes_path, "rb") as file:
            if b" tecleado" not in file.read():
                raise Failure("what was typed while a probe waited is not in the notes")

    def case_slow_host(self):
        with Session(self, "slow-host", slow_host(0.9)) as s:
            self.live_while_probing(s, "127.0.0.1", 0.2, lambda ms: 880 <= ms < 1000)

    def case_silent_name_server(self):
        with Session(self, "silent-dns", silent_name_server) as s:
            self.live_while_probing(s, "unanswered.invalid", 1.2, lambda ms: ms == -1)

    def run(self):
        cases = [self.case_start, self.case_menu, self.case_restore_and_hide, self.case_restore_to_front,
                 self.case_notes_and_close, self.case_close_without_log_folder,
                 self.case_close_when_the_picture_fails, self.case_calendar_paging, self.case_tray_restart]
        if self.tray == "xembed":  # the same on both trays: run once
            cases += [self.case_probing, self.case_calendar, self.case_sigterm, self.case_single_instance,
                      self.case_slow_host, self.case_silent_name_server, self.case_alt_letters_in_fields,
                      self.case_maximise_undone, self.case_korean_clock]
        with Desktop(self.tray, self.work) as self.desktop:
            for case in cases:
                name = case.__name__[len("case_"):]
                began = time.monotonic()
                try:
                    case()
                    print(f"ok   {self.tray} {name} ({time.monotonic() - began:.1f} s)", flush=True)
                except Exception as error:  # noqa: BLE001 - every failure is reported, the rest go on
                    self.failures.append(name)
                    print(f"FAIL {self.tray} {name}: {error}", flush=True)
                    if not isinstance(error, Failure):
                        traceback.print_exc()
                    try:
                        self.desktop.screenshot(os.path.join(self.work, f"failed-{name}.png"))
                    except Exception:  # noqa: BLE001
                        pass
        return 1 if self.failures else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--tray", choices=["xembed", "sni"], required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--screenshots")
    args = parser.parse_args()
    if os.environ.get("KESTOVA_UPDATE_SCREENSHOTS") != "1":
        args.screenshots = None
    # A runner's timeout ends the suite with SIGTERM: unwind, so that every
    # part of the desktop is stopped.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(f"ended by SIGTERM"))
    try:
        ensure_packages()
        check_namespaces()
    except Skip as reason:
        print(f"skipped: {reason}")
        return SKIP
    return Suite(args).run()


if __name__ == "__main__":
    sys.exit(main())
