#!/bin/bash
# Builds Kestova (installing what is missing) and runs the whole test suite.
# Arguments, if any, go to one ctest run; without them the desktop suite runs
# on its own after the rest, so that a loaded machine cannot slow its waits.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cd "${KESTOVA_BUILD_DIR:-build}"
if (($#)); then
  exec ctest --output-on-failure -j"$(nproc)" "$@"
fi
status=0
ctest --output-on-failure -j"$(nproc)" -LE desktop || status=$?
ctest --output-on-failure -L desktop || status=$?
exit $status
