#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the whole test suite inside a network namespace that has nothing but
# loopback: a test that needed any other host fails here. Arguments go to
# ctest. Builds first, like scripts/test.sh.
#   KESTOVA_BUILD_DIR   build folder (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=$(cd "${KESTOVA_BUILD_DIR:-build}" && pwd)
namespace=(unshare --net)
((EUID == 0)) || namespace=(unshare --net --map-root-user)
exec "${namespace[@]}" bash -c '
  set -euo pipefail
  ip link set lo up
  # Nothing but loopback may be reachable in here.
  if ip -o link show | grep -v ": lo:" | grep -q .; then echo "offline: a link besides lo" >&2; exit 1; fi
  cd "$1"
  shift
  exec ctest --output-on-failure -j"$(nproc)" "$@"
' bash "$build" "$@"
