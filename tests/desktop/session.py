# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The driver of one run of the program on the suite's desktop: a Session
starts it, finds its window and tray icon, and acts on them as a user would
(clicks, keys, the tray menu). Beside it the window's layout, the waits a
driver needs, and the helpers cases share to prepare a run (a day's log, a
slow host, a silent name server) and to read what it wrote.
"""

import datetime
import os
import re
import time

from harness import Failure, Program, wait_for
from screen import MenuLayout, changed_fraction, find_icon_box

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
# Where successive hovers rest, off the icon's centre: Qt drops a motion to
# the point where it last saw the pointer, and without a motion no tooltip
# wakes up. Each differs from the one before it and from the centre, where
# clicks land.
HOVER_OFFSETS = [(1, 1), (-2, 2), (2, -2), (-1, -1)]

MENU_TEXTS = ["Sin datos...", "&Grabar gráfico", "&Restaurar", "&Close"]


class Session:
    """One run of the program on the suite's desktop."""

    def __init__(self, suite, name, prepare=None, log_in_memory=False):
        self.suite = suite
        self.desktop = suite.desktop
        self.program = Program(self.desktop, suite.executable, os.path.join(suite.work, name),
                               log_in_memory=log_in_memory)
        self.last_right_click = 0.0
        self.last_hide = 0.0
        self.hovers = 0  # pointer rests on the icon so far (see HOVER_OFFSETS)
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

    def type_notes(self, text):
        """Alt+T to the notes page, where the text is typed."""
        self.switch_page("alt+t")
        self.type_text(text)

    def hover_tooltip(self):
        """Rests the pointer on the icon until its tooltip shows; returns the tooltip's window."""
        # Qt's wait for a tooltip ends without one when the program takes a
        # loss of focus in meanwhile: the hidden window's comes a moment late.
        wait = AFTER_HIDE - (time.monotonic() - self.last_hide)
        if wait > 0:
            time.sleep(wait)
        before = set(self.desktop.top_windows())
        events_seen = os.path.getsize(self.events_path)
        moved = 0.0

        def shown():
            nonlocal moved
            found = self.desktop.windows(exclude=before)
            if found:
                return found
            # Qt shows a tooltip once the pointer has rested 0.7 s on the
            # icon. If none came, the pointer leaves and comes back a little
            # beside where it was, as a user's would: a new entry, looked for
            # where the icon is now. Qt wakes its tooltip on a motion only,
            # and takes none to the point where it last saw the pointer.
            if time.monotonic() - moved > 1.5:
                self.icon = wait_for(self.icon_box, "the tray icon", timeout=5)
                x, y = self.icon_point()
                dx, dy = HOVER_OFFSETS[self.hovers % len(HOVER_OFFSETS)]
                self.hovers += 1
                self.desktop.xdotool("mousemove", x, y - 100, "mousemove", x - 3, y + dy,
                                     "mousemove", x + dx, y + dy)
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

    def probe_each_second(self, host="127.0.0.1"):
        """On the configuration page, probes of host once a second; returns today's log."""
        self.switch_page("alt+c")
        self.set_field(HOST_FIELD, host)
        self.set_field(INTERVAL_FIELD, "1")
        return today_log(self.program)

    def probing(self, how=None, timeout=15):
        """Started, restored (as `how` says, the icon's way by default) and
        probing loopback once a second; returns today's log once it holds the
        first cycles' lines."""
        self.started()
        self.restore(how or self.icon_restore)
        log = self.probe_each_second()
        wait_for(lambda: len(log_values(log)) >= 2, "the first cycles' log lines", timeout=timeout)
        return log

    def ended(self, timeout=15, by=None):
        """Waits for the program to end; a Failure unless it ended with 0 (`by`
        names what ended it)."""
        code = self.program.wait_exit(timeout)
        if code != 0:
            raise Failure(f"the program ended with {code}" + (f" on {by}" if by else ""))

    def second_start(self):
        """Starts the program a second time on the same files, its output
        beside them; returns it."""
        second = Program(self.desktop, self.program.executable, self.program.folder)
        second.output = os.path.join(self.program.folder, "second-output.log")
        second.start()
        return second

    def hand_over(self):
        """A second start hands over to this copy: it ends with 0, and the
        window comes up with the keyboard."""
        second = self.second_start()
        if second.wait_exit(15) != 0:
            raise Failure(f"the second start ended with {second.process.returncode}")
        self.window_shown()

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


def make_log_folder(program):
    """A prepare step: the log folder is there before the program starts."""
    os.makedirs(program.log_folder)


def today_log(program):
    return os.path.join(program.log_folder, datetime.date.today().strftime("%Y%m%d") + ".log")


def read_lines(path):
    try:
        with open(path, "rb") as file:
            return file.read().decode("ascii", "replace").split("\r\n")
    except FileNotFoundError:
        return []


def log_lines(log):
    """The log's lines, without the empty text after the last one's end."""
    return [line for line in read_lines(log) if line]


def check_holds(path, data, failure):
    """A Failure with that message unless the file holds the bytes."""
    with open(path, "rb") as file:
        if data not in file.read():
            raise Failure(failure)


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
    values = [LOG_LINE.match(line) for line in log_lines(log)]
    if any(v is None for v in values):
        raise Failure(f"a line of {log} is not laid out as a log line")
    return [int(v.group(1)) for v in values]
