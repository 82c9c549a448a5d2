# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Cases of accessibility: the window as a screen reader reads it through a
real AT-SPI bus (at-spi2-core's bus launcher on the session bus, Qt's
bridge switched on), driven by keys alone once it is shown.

A new case of this area goes here: a function case_NAME(suite) marked @case
(every tray) or @case(trays=ONCE); the suite runs it after the cases above
it. `--case NAME` runs it alone.
"""

import datetime
import json
import os
import subprocess
import time

from harness import Failure, wait_for
from session import Session, day_log
from suite import case

TREE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_tree.py")
# The interpreter that Debian's python3-pyatspi installs into.
ATSPI_PYTHON = "/usr/bin/python3"
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
# Qt's AT-SPI bridge: on whatever the bus's status says.
ACCESSIBLE_ENV = "export QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1; "
DAY = datetime.date(2013, 10, 10)
# Roles a user reaches with Tab or acts on; each must carry a name.
CONTROLS = {"push button", "text", "spin button", "table", "chart", "page tab", "check box", "combo box"}


def start_accessibility_bus(desktop):
    """The AT-SPI bus launcher on the desktop's session bus, its status set to enabled."""
    launcher = desktop.spawn("atspi", [LAUNCHER, "--launch-immediately"])
    desktop.wait_for_part("atspi", launcher, lambda: "org.a11y.Bus" in desktop.run(
        "dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
        "org.freedesktop.DBus.ListNames", check=False), "the accessibility bus")
    desktop.run("dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                "variant:boolean:true")
    return launcher


def tree(desktop, pid):
    result = subprocess.run([ATSPI_PYTHON, TREE, str(pid)], env=desktop.env(), capture_output=True, text=True,
                            timeout=30)
    if result.returncode == 3:
        return None
    if result.returncode != 0:
        raise Failure(f"reading the accessibility tree failed: {result.stderr.strip()[-500:]}")
    return json.loads(result.stdout)


def reachable(nodes):
    """The controls a user can reach now: focusable, showing, enabled."""
    return [n for n in nodes if {"focusable", "showing", "enabled"} <= set(n["states"])
            and n["role"] in CONTROLS]


def check_named(nodes, page):
    controls = reachable(nodes)
    if not controls:
        raise Failure(f"no control reachable on the {page} page")
    unnamed = [f"{n['role']} at {n['path']}" for n in controls if not n["name"].strip()]
    if unnamed:
        raise Failure(f"unnamed controls on the {page} page: {', '.join(unnamed)}")
    return controls


def expected_description(day):
    values = [20 + (minute * 7) % 90 for minute in range(0, 600, 5)]  # as day_log writes them
    months = ["enero", "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto", "septiembre", "octubre",
              "noviembre", "diciembre"]
    mean = f"{sum(values) / len(values):.1f}"
    return (f"{day.day} de {months[day.month - 1]} de {day.year}: {len(values)} sondeos, 0 fallidos; "
            f"tiempo de respuesta mínimo {min(values)} ms, medio {{}} ms, máximo {max(values)} ms.", mean)


@case(trays=("sni",))
def case_screen_reader_and_keys(suite):
    # Through the AT-SPI bus and by keys alone: every control reachable on
    # each page has a name, Right and Enter on the calendar chart 10 October
    # 2013 and the chart's description then gives that day's figures, and
    # Ctrl+Q ends the program with the notes written.
    desktop = suite.desktop
    launcher = start_accessibility_bus(desktop)
    try:
        def prepare(program):
            day_log(DAY)(program)
            program.namespace_setup = ACCESSIBLE_ENV

        with Session(suite, "screen-reader", prepare) as s:
            s.started()
            # A second start brings the window up, as a launcher's key does;
            # from here on only keys.
            s.hand_over()
            nodes = wait_for(lambda: tree(desktop, s.program.pid), "the program on the accessibility bus",
                             timeout=15)
            frames = [n for n in nodes if len(n["path"]) == 1]
            if [n["role"] for n in frames if "showing" in n["states"]] != ["frame"] or \
                    frames[0]["name"] != "Kestova":
                raise Failure(f"the window is not one frame named Kestova: {frames}")
            controls = check_named(nodes, "chart")
            suite_names = sorted({n["name"] for n in controls})
            print(f"note: chart page controls: {suite_names}", flush=True)
            chart = [n for n in nodes if n["role"] == "chart"]
            if len(chart) != 1 or chart[0]["name"] != "Tiempo de PING a lo largo del día":
                raise Failure(f"the chart is not one chart named by its title: {chart}")

            # The calendar has the focus on 9 October 2013: the next day, then Enter.
            focused = [n for n in nodes if "focused" in n["states"]]
            if not any(n["role"] in ("table", "table cell") for n in focused):
                raise Failure(f"the calendar does not have the focus: {focused}")
            s.keys("Right", "Return")
            text, mean = expected_description(DAY)
            want = text.format(mean.replace(".", ","))
            also = text.format(mean)  # the locale's decimal point may be "."

            seen = []

            def described():
                nodes = tree(desktop, s.program.pid) or []
                seen[:] = [n["description"] for n in nodes if n["role"] == "chart"]
                return seen and seen[0] in (want, also) and seen[0]

            try:
                wait_for(described, "the chart's description", timeout=10)
            except Failure:
                raise Failure(f"the chart's description reads {seen}, not {want!r}")
            # The focused day's ring and the theme's colours, for a look.
            desktop.screenshot(os.path.join(suite.work, "keyboard-chart-page.png"), s.window_box())

            # The configuration page: Alt+C.
            s.switch_page("alt+c")
            nodes = tree(desktop, s.program.pid)
            controls = check_named(nodes, "configuration")
            spins = {n["name"].strip(): n.get("value") for n in controls if n["role"] == "spin button"}
            if spins.get("Intervalo (sg):") != [60, 1, 3600] or spins.get("Reintentos:") != [3, 1, 25]:
                raise Failure(f"the spin fields read {spins}")
            if not any(n["role"] == "text" and n["name"].startswith("Host") for n in controls):
                raise Failure("the host field is not named by its label")

            # The notes page: Alt+T takes the focus into the notes.
            s.switch_page("alt+t")
            nodes = tree(desktop, s.program.pid)
            check_named(nodes, "notes")
            notes = [n for n in nodes if n["name"] == "Notas" and "focused" in n["states"]]
            if not notes:
                raise Failure("the notes field does not have the focus on the notes page")
            s.type_text("dicho por teclado")
            time.sleep(0.5)
            s.keys("ctrl+q")
            if s.program.wait_exit(15) != 0:
                raise Failure(f"Ctrl+Q ended the program with {s.program.process.returncode}")
            with open(s.program.notes_path, "rb") as file:
                written = file.read()
            if b"dicho por teclado" not in written:
                raise Failure(f"the notes file holds {written[:200]!r}")
            if not os.path.exists(os.path.join(s.program.log_folder, "20131010.jpg")):
                raise Failure("the exit did not save the picture of the day charted")
    finally:
        desktop.kill(launcher)
        desktop.processes = [(name, p) for name, p in desktop.processes if p is not launcher]
