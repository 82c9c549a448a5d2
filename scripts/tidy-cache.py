#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Remembers which sources clang-tidy found clean, so that a later check of
the same code checks only what changed.

Run from the top of the sources. A source's key is the hash of everything
its verdict depends on: the preprocessed translation unit with its comments
(every header it includes, and NOLINT marks), its compile command, the
.clang-tidy file, the style check's script that calls clang-tidy, and the
clang-tidy version. A key is kept only after a whole check found nothing.

  tidy-cache.py pending BUILD REGEX CACHE TIDY   sources to check, a regular
                                                 expression a line (their
                                                 keys wait in BUILD)
  tidy-cache.py keep BUILD CACHE                 the check found nothing:
                                                 keep the waiting keys
"""
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys


def preprocessed(entry):
    """The unit as the compiler sees it, comments kept; None if that fails."""
    arguments = entry.get("arguments") or shlex.split(entry["command"])
    command, skip = [], False
    for argument in arguments:
        if skip:
            skip = False
            continue
        if argument == "-o":
            skip = True
            continue
        if argument == "-c":
            continue
        command.append(argument)
    result = subprocess.run(command + ["-E", "-C"], cwd=entry["directory"], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    return result.stdout if result.returncode == 0 else None


def key(entry, common):
    unit = preprocessed(entry)
    if unit is None:
        return None
    # A clone elsewhere is the same code: the keys hold no path of the clone.
    root = os.getcwd().encode()
    digest = hashlib.sha256(common)
    digest.update(json.dumps(entry.get("arguments") or entry["command"]).encode().replace(root, b"."))
    digest.update(unit.replace(root, b"."))
    return digest.hexdigest()


def pending(build, regex, cache, tidy):
    with open(os.path.join(build, "compile_commands.json")) as database:
        entries = [e for e in json.load(database) if re.search(regex, e["file"])]
    version = subprocess.run([tidy, "--version"], stdout=subprocess.PIPE, check=True).stdout
    # The check's own call (its header filter, its extra arguments) is part
    # of the verdict too.
    with open(".clang-tidy", "rb") as config, open("scripts/check-style.sh", "rb") as call:
        common = version + config.read() + call.read()
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
        keys = list(pool.map(lambda e: key(e, common), entries))
    waiting, checked = [], 0
    for entry, k in zip(entries, keys):
        if k is None or not os.path.exists(os.path.join(cache, k)):
            print("^" + re.escape(entry["file"]) + "$")
            checked += 1
            if k is not None:
                waiting.append(k)
    print(f"style: clang-tidy checks {checked} of {len(entries)} sources, the others as they were when found clean",
          file=sys.stderr)
    with open(os.path.join(build, "tidy-keys"), "w") as out:
        out.write("".join(k + "\n" for k in waiting))


def keep(build, cache):
    os.makedirs(cache, exist_ok=True)
    with open(os.path.join(build, "tidy-keys")) as keys:
        for k in keys.read().split():
            open(os.path.join(cache, k), "w").close()


if __name__ == "__main__":
    if sys.argv[1:2] == ["pending"] and len(sys.argv) == 6:
        pending(*sys.argv[2:])
    elif sys.argv[1:2] == ["keep"] and len(sys.argv) == 4:
        keep(*sys.argv[2:])
    else:
        sys.exit(__doc__)
