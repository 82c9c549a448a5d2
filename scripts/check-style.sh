#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the sources' habits: flake8 finds nothing in the Python (every file
# git tracks that ends in .py or starts as a Python script), with the
# settings of .flake8; every C++ file git tracks is formatted as
# .clang-format says (clang-format 14); and clang-tidy's checks in
# .clang-tidy find nothing in the program, the tests and the benchmarks.
# Fails on the first of the three that finds something. CI runs it first,
# since it answers in a minute.
#
# Both tools are those of LLVM 14, named by version, so that the verdict is
# one wherever it runs: a later clang-format lays out some lines otherwise,
# and a later clang-tidy has more checks under the same names. Debian 12 has
# LLVM 14; Debian 13 has not (its LLVM is 19), so the check runs on a
# Debian 12 machine, as CI's host is, and stops with that said elsewhere.
# Debian's flake8 gives one verdict on Debian 12 and 13 (see .flake8): the
# Python is checked on either, before that stop.
#   scripts/check-style.sh [python|format|tidy]   one of the three only
#   KESTOVA_TIDY_BUILD_DIR   folder of the compile database (default build-tidy)
#   KESTOVA_JOBS             clang-tidy processes at once (default: one per core)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
what=${1:-all}
case $what in
  all | python | format | tidy) ;;
  *) echo "usage: $0 [python|format|tidy]" >&2; exit 2 ;;
esac

# The Python files: those named .py, and scripts with another name (or none)
# whose first line starts them with Python.
python_sources() {
  local file first
  git ls-files '*.py'
  while IFS= read -r -d '' file; do
    [[ $file != *.py && -f $file && ! -L $file ]] || continue
    IFS= read -r first <"$file" || true
    [[ $first =~ ^#!.*python ]] && echo "$file"
  done < <(git ls-files -z)
}

if [[ $what == all || $what == python ]]; then
  scripts/install-packages.sh style flake8
  mapfile -t scripts < <(python_sources)
  flake8 --config .flake8 "${scripts[@]}"
  echo "style: ${#scripts[@]} Python files clean as .flake8 says"
fi
[[ $what != python ]] || exit 0

llvm=14
if ! apt-cache show "clang-format-$llvm" >/dev/null 2>&1; then
  echo "style: this release has no clang-format-$llvm; the style check runs on Debian 12" >&2
  exit 2
fi
# clang-tidy reads a configured tree, which needs the build's packages too.
scripts/install-packages.sh style "clang-format-$llvm" "clang-tidy-$llvm" cmake g++ make qt6-base-dev libgl-dev \
  libxcb1-dev libjpeg62-turbo-dev libcap-dev libgtest-dev libgmock-dev libbenchmark-dev pkg-config python3

if [[ $what == all || $what == format ]]; then
  mapfile -t sources < <(git ls-files '*.cpp' '*.h')
  "clang-format-$llvm" --dry-run --Werror "${sources[@]}"
  echo "style: ${#sources[@]} files formatted as .clang-format says"
fi

if [[ $what == all || $what == tidy ]]; then
  # A configured tree is enough: clang-tidy reads the compile database, and no
  # source includes what the build generates.
  build=${KESTOVA_TIDY_BUILD_DIR:-build-tidy}
  cmake -S . -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DKESTOVA_BUILD_TESTS=ON -DKESTOVA_BUILD_BENCH=ON \
    >/dev/null
  ours="^$root/(app|bench|core|platform|tests|ui)/"
  # With KESTOVA_TIDY_CACHE (CI keeps one), sources whose every input is as
  # it was at a check that found nothing are not checked again.
  files=("$ours")
  if [[ -n ${KESTOVA_TIDY_CACHE:-} ]]; then
    python3 scripts/tidy-cache.py pending "$build" "$ours" "$KESTOVA_TIDY_CACHE" "clang-tidy-$llvm" >"$build/tidy-pending"
    mapfile -t files <"$build/tidy-pending"
  fi
  # GCC's own warning options mean nothing to clang; the build checks them.
  if ((${#files[@]})) && ! "run-clang-tidy-$llvm" -quiet -clang-tidy-binary "clang-tidy-$llvm" -j "${KESTOVA_JOBS:-$(nproc)}" -p "$build" -header-filter="$ours" \
    -extra-arg=-Wno-unknown-warning-option "${files[@]}" >"$build/tidy.log" 2>&1; then
    grep -E 'warning:|error:' "$build/tidy.log" | sort -u || cat "$build/tidy.log"
    echo "style: clang-tidy found the above (full output in $build/tidy.log)" >&2
    exit 1
  fi
  [[ -z ${KESTOVA_TIDY_CACHE:-} ]] || python3 scripts/tidy-cache.py keep "$build" "$KESTOVA_TIDY_CACHE"
  echo "style: clang-tidy found nothing"
fi
