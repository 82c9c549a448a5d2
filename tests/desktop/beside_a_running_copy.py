#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""A developer's desktop with Kestova running on it, and a command run there.

    beside_a_running_copy.py --program PATH -- COMMAND...

Starts a desktop of the suite's (Xvfb, a window manager, a session bus with
a StatusNotifierItem tray), a copy of the program on files of its own (a
notes file, its LOG) in a network namespace with only loopback, then runs
COMMAND (the test suite, say) with that desktop's DISPLAY,
DBUS_SESSION_BUS_ADDRESS and XDG_RUNTIME_DIR, as a developer's terminal has
them. Exit code: the command's; 1 when the command passed but the copy's
files other than its own log changed, the copy stopped, or its tray item
went.
"""

import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

from harness import Desktop, Program, wait_for

SESSION = ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")


def files_of(folder):
    """Each file's digest but those the copy itself keeps writing (its log, its output)."""
    found = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            relative = os.path.relpath(path, folder)
            if relative == "output.log" or relative.startswith("LOG" + os.sep):
                continue
            with open(path, "rb") as file:
                found[relative] = hashlib.sha256(file.read()).hexdigest()
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("command", nargs="+")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="kestova-beside-")
    with Desktop("sni", work) as desktop:
        copy = Program(desktop, os.path.abspath(args.program), os.path.join(work, "copy"))
        with open(copy.notes_path, "w") as file:
            file.write("notas de quien desarrolla\r\n")
        copy.start()
        items = wait_for(desktop.sni_items, "the running copy's tray item", timeout=30)
        before = files_of(copy.folder)
        env = dict(os.environ, **{name: desktop.env()[name] for name in SESSION})
        print(f"beside: a copy runs in {copy.folder} on {env['DISPLAY']}, item {items[0]}", flush=True)
        status = subprocess.run(args.command, env=env).returncode
        after = files_of(copy.folder)
        changed = sorted(name for name in set(before) | set(after) if before.get(name) != after.get(name))
        faults = []
        if changed:
            faults.append(f"the copy's files changed: {', '.join(changed)}")
        if not copy.running():
            faults.append("the copy stopped")
        elif desktop.sni_items() != items:
            faults.append(f"the copy's tray item went: {desktop.sni_items()}")
        copy.stop()
    for fault in faults:
        print(f"FAIL beside a running copy: {fault}", flush=True)
    if not faults:
        print("beside: the copy ran on, its files as they were", flush=True)
        shutil.rmtree(work, ignore_errors=True)
    return status or (1 if faults else 0)


if __name__ == "__main__":
    sys.exit(main())
