#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the sources' habits: every C++ file git tracks is formatted as
# .clang-format says (clang-format 14), and clang-tidy's checks in .clang-tidy
# find nothing in the program, the tests and the benchmarks. Fails on the
# first finding of either. CI runs it first, since it answers in a minute.
#   scripts/check-style.sh [format|tidy]   one of the two only
#   KESTOVA_TIDY_BUILD_DIR   folder of the compile database (default build-tidy)
#   KESTOVA_JOBS             clang-tidy processes at once (default: one per core)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
what=${1:-all}

# clang-tidy reads a configured tree, which needs the build's packages too.
scripts/install-packages.sh style clang-format clang-tidy cmake g++ make qt6-base-dev libgl-dev libxcb1-dev \
  libjpeg62-turbo-dev libcap-dev libgtest-dev libgmock-dev libbenchmark-dev pkg-config python3

if [[ $what == all || $what == format ]]; then
  mapfile -t sources < <(git ls-files '*.cpp' '*.h')
  clang-format --dry-run --Werror "${sources[@]}"
  echo "style: ${#sources[@]} files formatted as .clang-format says"
fi

if [[ $what == all || $what == tidy ]]; then
  # A configured tree is enough: clang-tidy reads the compile database, and no
  # source includes what the build generates.
  build=${KESTOVA_TIDY_BUILD_DIR:-build-tidy}
  cmake -S . -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DKESTOVA_BUILD_TESTS=ON -DKESTOVA_BUILD_BENCH=ON \
    >/dev/null
  ours="^$root/(app|bench|core|platform|tests|ui)/"
  # GCC's own warning options mean nothing to clang; the build checks them.
  if ! run-clang-tidy -quiet -j "${KESTOVA_JOBS:-$(nproc)}" -p "$build" -header-filter="$ours" \
    -extra-arg=-Wno-unknown-warning-option "$ours" >"$build/tidy.log" 2>&1; then
    grep -E 'warning:|error:' "$build/tidy.log" | sort -u || cat "$build/tidy.log"
    echo "style: clang-tidy found the above (full output in $build/tidy.log)" >&2
    exit 1
  fi
  echo "style: clang-tidy found nothing"
fi
