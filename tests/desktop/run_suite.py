#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The desktop suite: the built kestova executable, nothing stubbed, driven
through xdotool as a user would and checked by what the screen, the process
and the disk then show.

    run_suite.py --program PATH --tray xembed|sni|wayland --work DIR [--screenshots DIR] [--case NAME ...]

--case runs only the cases named (repeated, or names joined by commas), in
the suite's order. Exit code 0 when every case passed, 1 when one failed, 77
when this machine cannot run the suite (ctest reports that as skipped);
under CI (CI=true) a suite that cannot run ends with 1, a failure.

The driver of one run is session.py; the cases are in cases_*.py by area,
and suite.py runs them.
"""

import argparse
import os
import signal
import sys

from harness import Skip, SKIP, check_namespaces, ensure_packages, in_ci
from suite import Suite, chosen_cases

import cases_desktop
import cases_lifecycle
import cases_pages
import cases_probing
import cases_tray
import cases_wayland

# The modules of cases, in the order the suite runs them; a new module is
# imported above and placed in this list.
AREAS = [cases_tray, cases_lifecycle, cases_pages, cases_desktop, cases_probing, cases_wayland]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--tray", choices=["xembed", "sni", "wayland"], required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--screenshots")
    parser.add_argument("--case", action="append", metavar="NAME",
                        help="run only this case (repeat it, or join names with commas)")
    args = parser.parse_args()
    names = [name for value in args.case or [] for name in value.split(",") if name]
    try:
        cases = chosen_cases(AREAS, args.tray, names)
    except ValueError as error:
        parser.error(str(error))
    if os.environ.get("KESTOVA_UPDATE_SCREENSHOTS") != "1":
        args.screenshots = None
    # A runner's timeout ends the suite with SIGTERM: unwind, so that every
    # part of the desktop is stopped.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("ended by SIGTERM"))
    try:
        if args.tray == "wayland":
            from wayland import ensure_wayland_packages
            ensure_wayland_packages()
        else:
            ensure_packages()
        check_namespaces()
    except Skip as reason:
        # Under CI a skip would pass for a run: there it fails, saying why.
        if in_ci():
            print(f"FAIL {args.tray}: the pass cannot run here (CI=true): {reason}", flush=True)
            return 1
        print(f"skipped: {reason}")
        return SKIP
    return Suite(args, cases).run()


if __name__ == "__main__":
    sys.exit(main())
