#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints, as JSON, what a screen reader sees of one application through
the AT-SPI bus: every accessible object of its windows with its role, name,
description, states and value, and the path of child indexes to it.

    atspi_tree.py PID

Run on the desktop's environment (DISPLAY and the session bus), from which
the AT-SPI library finds the accessibility bus. Exit code 3 when no
application with that process id is registered (yet).
"""

import json
import sys

import pyatspi

STATES = {"focusable": pyatspi.STATE_FOCUSABLE, "focused": pyatspi.STATE_FOCUSED,
          "showing": pyatspi.STATE_SHOWING, "visible": pyatspi.STATE_VISIBLE, "enabled": pyatspi.STATE_ENABLED}
MAX_NODES = 4000  # a day grid has 49 cells; nothing here comes close


def node(accessible, path, out):
    if len(out) >= MAX_NODES:
        return
    states = accessible.getState()
    entry = {"path": path, "role": accessible.getRoleName(), "name": accessible.name or "",
             "description": accessible.description or "",
             "states": [name for name, state in STATES.items() if states.contains(state)]}
    try:
        value = accessible.queryValue()
        entry["value"] = [value.currentValue, value.minimumValue, value.maximumValue]
    except NotImplementedError:
        pass
    out.append(entry)
    # A table's cells are many and named by their text; the day grid's
    # are reported once each all the same, for the focus check.
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            node(child, path + [index], out)


def main():
    pid = int(sys.argv[1])
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        try:
            if application is None or application.get_process_id() != pid:
                continue
        except Exception:  # noqa: BLE001 - an application that has just gone
            continue
        out = []
        node(application, [], out)
        json.dump(out, sys.stdout)
        return 0
    return 3


if __name__ == "__main__":
    sys.exit(main())
