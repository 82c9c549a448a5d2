#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Kestova (installing what is missing) and runs the whole test suite.
# Arguments, if any, go to one ctest run; without them the desktop suite runs
# after the rest, so that a loaded machine cannot slow its waits, with its two
# passes side by side (each has a display of its own).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
source=$(pwd)
cd "${KESTOVA_BUILD_DIR:-build}"
if (($#)); then
  exec ctest --output-on-failure -j"$(nproc)" "$@"
fi
status=0
# The desktop passes' packages, installed once before any pass starts; a pass
# that still lacks them says why (and fails under CI).
python3 "$source/tests/desktop/packages.py" || true
ctest --output-on-failure -j"$(nproc)" -LE desktop || status=$?
# Each pass asks for two processors; four lets both run at once also on a
# machine with fewer cores.
ctest --output-on-failure -j4 -L desktop || status=$?
exit $status
