# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The suite's ordered list of cases and the Suite that runs them.

A case is a function of the Suite, named case_NAME, marked with @case in one
of the cases_*.py modules. The suite runs the cases area by area, in the
order of run_suite.py's AREAS, and within a module from top to bottom.
"""

import os
import shutil
import time
import traceback

from harness import Desktop, Failure

TRAYS = ("xembed", "sni")
# For a case whose behaviour is the same on every tray: run once, on the X11 tray.
ONCE = ("xembed",)
# The Wayland pass (sway and waybar) runs only the cases marked for it.
WAYLAND = ("wayland",)


class Case:
    def __init__(self, function, trays):
        self.function = function
        self.name = function.__name__[len("case_"):]
        self.trays = trays


CASES = []  # every case, in the order the suite runs them


def case(function=None, *, trays=TRAYS):
    """Adds the function to the suite's cases: @case runs it on every tray,
    @case(trays=ONCE) on one."""
    def mark(function):
        if not function.__name__.startswith("case_"):
            raise ValueError(f"a case's name begins with case_: {function.__name__}")
        if any(c.name == function.__name__[len("case_"):] for c in CASES):
            raise ValueError(f"two cases named {function.__name__}")
        CASES.append(Case(function, trays))
        return function

    return mark(function) if function else mark


def chosen_cases(areas, tray, names=None):
    """The cases to run on that tray, in the suite's order (the areas' modules
    in that order): all of that tray's, or only those named. Raises
    ValueError for a name that is not a case of that tray."""
    ordered = [c for area in areas for c in CASES if c.function.__module__ == area.__name__]
    if len(ordered) != len(CASES):
        strays = {c.function.__module__ for c in CASES} - {area.__name__ for area in areas}
        raise ValueError(f"cases in modules missing from the areas: {', '.join(sorted(strays))}")
    if not names:
        return [c for c in ordered if tray in c.trays]
    known = {c.name: c for c in ordered}
    for name in names:
        if name not in known:
            raise ValueError(f"no case named {name!r}; the cases are: {', '.join(known)}")
        if tray not in known[name].trays:
            raise ValueError(f"the case {name!r} runs on {', '.join(known[name].trays)} only, not on {tray}")
    return [c for c in ordered if c.name in names]


class Suite:
    def __init__(self, args, cases):
        self.executable = os.path.abspath(args.program)
        self.work = os.path.abspath(args.work)
        self.tray = args.tray
        self.screenshots = args.screenshots
        self.cases = cases
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        self.failures = []

    def shot(self, name, box=None):
        path = self.desktop.screenshot(os.path.join(self.work, f"{name}.png"), box)
        if self.screenshots and self.tray == "xembed":
            os.makedirs(self.screenshots, exist_ok=True)
            shutil.copy(path, os.path.join(self.screenshots, f"{name}.png"))
        return path

    def run(self):
        if self.tray == "wayland":
            from wayland import WaylandDesktop as desktop
        else:
            desktop = Desktop
        with desktop(self.tray, self.work) as self.desktop:
            for chosen in self.cases:
                name = chosen.name
                began = time.monotonic()
                try:
                    chosen.function(self)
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
