#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each one for a bounded time on its seed
# corpus. Fails on the first crash, sanitizer report or broken property.
#   scripts/fuzz.sh [seconds per target, default 30] [target name ...]
#   KESTOVA_FUZZ_BUILD_DIR   build folder (default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
shift || true

# The release's own clang: Debian 12 has LLVM 14, Debian 13 has 19.
# KESTOVA_CLANG_VERSION chooses another one the release has.
llvm=${KESTOVA_CLANG_VERSION:-}
if [[ -z $llvm ]]; then
  codename=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release)
  case $codename in
    bookworm) llvm=14 ;;
    *) llvm=19 ;;
  esac
fi
packages=("clang-$llvm" "libclang-rt-$llvm-dev" cmake make qt6-base-dev libgl-dev libjpeg62-turbo-dev)
scripts/install-packages.sh fuzz "${packages[@]}"

build=${KESTOVA_FUZZ_BUILD_DIR:-build-fuzz}
CC=clang-$llvm CXX=clang++-$llvm cmake -S . -B "$build" -DKESTOVA_FUZZ=ON -DKESTOVA_BUILD_TESTS=OFF \
  -DKESTOVA_BUILD_BENCH=OFF >/dev/null

targets=("$@")
if ((${#targets[@]} == 0)); then
  for source in fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi
if ! cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" >"$build/fuzz-build.log" 2>&1; then
  cat "$build/fuzz-build.log"
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
# One target's run; its outcome goes to $work/<target>.outcome.
fuzz_target() {
  local target=$1 seeds=fuzz/corpus/${1%_fuzz} corpus=$work/$1 log=$work/$1.log outcome=ok
  mkdir -p "$corpus" "$work/artifacts-$target"
  # The seeds are read, never written: new inputs go to the scratch corpus.
  "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$work/artifacts-$target/" "$corpus" "$seeds" >"$log" 2>&1 || outcome=FAILED
  echo "$outcome" >"$work/$target.outcome"
}

# Each target gets its full time on a processor of its own: as many run at
# once as there are processors, so two cores take half the wall time of one;
# four at the most, as each may take 2 GB.
at_once=$(nproc)
((at_once <= 4)) || at_once=4
running=0
for target in "${targets[@]}"; do
  if ((running >= at_once)); then
    wait -n
    running=$((running - 1))
  fi
  fuzz_target "$target" &
  running=$((running + 1))
done
wait

status=0
printf '%-24s %12s %10s  %s\n' target inputs seconds outcome
for target in "${targets[@]}"; do
  log=$work/$target.log
  outcome=$(cat "$work/$target.outcome" 2>/dev/null || echo FAILED)
  [[ $outcome == ok ]] || status=1
  inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  printf '%-24s %12s %10s  %s\n' "$target" "${inputs:-?}" "$seconds" "$outcome"
  if [[ $outcome == FAILED ]]; then
    grep -E 'ERROR|runtime error|property broken|SUMMARY|deadly signal|Test unit written' "$log" | head -20 || true
    for artifact in "$work/artifacts-$target"/*; do
      [[ -e $artifact ]] || continue
      mkdir -p "$build/fuzz-findings"
      cp "$artifact" "$build/fuzz-findings/"
      echo "  input kept as $build/fuzz-findings/$(basename "$artifact")"
    done
  fi
done
exit $status
