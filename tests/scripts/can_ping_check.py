#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""scripts/can-ping.sh as an ordinary Debian user meets it: PATH without
/usr/sbin and /sbin (where getcap lives), in a network namespace that keeps
the kernel's default ping range ("1 0") unless a case opens it. Its verdict
must be the program's: a ping socket where the range holds the user's group,
else the raw-socket capability on a file system that honours it.

    tests/scripts/can_ping_check.py --program PATH

Needs root (a user to become, setcap, namespaces). Exit code 0 when every
case passed, 1 when one failed, 77 when it cannot run here (a failure under
CI, CI=true).
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "desktop"))
from packages import in_ci  # noqa: E402

SCRIPT = os.path.join(ROOT, "scripts", "can-ping.sh")
NOBODY = 65534

# (what, shell lines run as root in the namespace first, capability, verdict)
CASES = [
    ("no ping socket, no capability", "", None, 1),
    ("the raw-socket capability on the file", "", "cap_net_raw+ep", 0),
    ("the capability permitted but not effective", "", "cap_net_raw+p", 1),
    ("ping sockets open to every group", "echo '0 2147483647' >/proc/sys/net/ipv4/ping_group_range", None, 0),
    ("the capability on a nosuid file system", "mount -o remount,nosuid \"$1\"", "cap_net_raw+ep", 1),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    needed = [c for c in ("unshare", "setpriv", "setcap", "findmnt", "python3") if shutil.which(c) is None]
    if os.geteuid() != 0 or needed:
        reason = "needs root" if os.geteuid() != 0 else f"missing {', '.join(needed)}"
        print(f"{'FAIL' if in_ci() else 'skipped'}: {reason}")
        return 1 if in_ci() else 77
    failed = 0
    for what, setup, capability, verdict in CASES:
        folder = tempfile.mkdtemp(prefix="kestova-can-ping-")
        try:
            # A tmpfs of the case's own, which the nosuid case remounts.
            # The script too, which the user may not reach where the clone is
            # (/root is 0700).
            script = ('set -e; mount -t tmpfs -o mode=0755 tmpfs "$1"; cp "$2" "$1/kestova"; cp "$3" "$1/can-ping"; '
                      + (f'setcap {capability} "$1/kestova"; ' if capability else "")
                      + (setup + "; " if setup else "")
                      + f'exec setpriv --reuid={NOBODY} --regid={NOBODY} --clear-groups '
                        f'env -i PATH=/usr/bin:/bin "$1/can-ping" "$1/kestova"')
            done = subprocess.run(["unshare", "--net", "--mount", "--propagation", "private", "sh", "-c", script,
                                   "sh", folder, args.program, SCRIPT], capture_output=True, text=True)
            says = done.stderr.strip().replace("\n", " / ")
            if done.returncode == verdict:
                print(f"ok   {what}: exit {done.returncode} {says}")
            else:
                failed += 1
                print(f"FAIL {what}: exit {done.returncode}, expected {verdict}: {says}")
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
