#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every benchmark and prints one table of medians against the goals,
# then times the peer tools on the same work in the same run and prints the
# ratios (absolute times on one machine drift; ratios much less).
#   bench/run.sh            everything, the idle measurement over 5 minutes
#   bench/run.sh --quick    the idle measurement over 30 seconds
#   KESTOVA_BENCH_BUILD_DIR build folder (default build-bench, Release)
#   KESTOVA_IDLE_SECONDS    idle time to watch (default 300)
# The program itself runs only inside a network namespace that has nothing
# but loopback, so its default host is never reached.
set -euo pipefail
cd "$(dirname "$0")/.."

idle=${KESTOVA_IDLE_SECONDS:-300}
[[ ${1:-} == --quick ]] && idle=30

packages=(cmake g++ make pkg-config qt6-base-dev libgl-dev libjpeg62-turbo-dev libbenchmark-dev
          gnuplot-nox iputils-ping xvfb jq libxcb1-dev iproute2 util-linux)
scripts/install-packages.sh bench "${packages[@]}"
build=${KESTOVA_BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTOVA_BUILD_TESTS=OFF -DKESTOVA_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" >"$build/bench-build.log" 2>&1 || { cat "$build/bench-build.log"; exit 1; }
build=$(cd "$build" && pwd)
tools=$build/bench/tools

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
mkdir -m 700 "$work/xdg"
export XDG_RUNTIME_DIR=$work/xdg

# --- Part 1: the Google Benchmark executables --------------------------------
# Goals in microseconds, by a pattern of the benchmark's name.
goal_of() {
  case $1 in
    SpawnSystemPing*) echo "" ;;  # the peer, for the ratio below
    ProbeOnTheWorkerThread*) echo "" ;;  # the chain plus two thread wake-ups, for the record
    *Probe*|*QueryPingStatus*) echo 100 ;;
    CleanFile/86400*) echo 1500 ;;
    CleanFile/1440*) echo 500 ;;
    *LoadRenderEncode/86400*) echo 15000 ;;
    *LoadRenderEncode/1440*) echo 3000 ;;
    *) echo "" ;;
  esac
}

declare -A median_us
printf '\n%-58s %12s %10s  %s\n' benchmark "median (us)" "goal (us)" counters
printf '%.0s-' {1..100}; echo
for executable in "$build"/bench/*_bench; do
  [[ -x $executable ]] || continue
  json=$work/$(basename "$executable").json
  "$executable" --benchmark_repetitions=7 --benchmark_report_aggregates_only=true \
    --benchmark_out="$json" --benchmark_out_format=json >/dev/null 2>"$work/stderr" ||
    { echo "$(basename "$executable") failed:"; cat "$work/stderr"; exit 1; }
  while IFS=$'\t' read -r name time unit counters; do
    case $unit in ns) factor=0.001 ;; us) factor=1 ;; ms) factor=1000 ;; s) factor=1000000 ;; esac
    us=$(awk -v t="$time" -v f="$factor" 'BEGIN{printf "%.2f", t*f}')
    median_us[$name]=$us
    goal=$(goal_of "$name")
    verdict=""
    [[ -n $goal ]] && verdict=$(awk -v t="$us" -v g="$goal" 'BEGIN{print (t < g) ? "ok" : "MISSED"}')
    printf '%-58s %12s %10s  %s %s\n' "$name" "$us" "${goal:--}" "$counters" "$verdict"
  done < <(jq -r '.benchmarks[] | select(.aggregate_name == "median") |
      [.run_name, .real_time, .time_unit,
       ([to_entries[] | select(.key | test("^(name|run_name|run_type|aggregate_name|aggregate_unit|family_index|per_family_instance_index|repetitions|threads|iterations|real_time|cpu_time|time_unit|repetition_index)$") | not)
         | "\(.key)=\(.value | if type == "number" then (. * 100 | round / 100) else . end)"] | join(" "))] | @tsv' "$json")
done

# --- Part 2: the peer tools on the same work ---------------------------------
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ if (b > 0) printf "%.3f", a / b; else print "?" }'; }
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
median() { sort -n | awk '{v[NR] = $1} END { if (NR) print v[int((NR + 1) / 2)] }'; }

printf '\n%-58s %12s %12s %10s %s\n' "work" "ours (us)" "peer (us)" "ratio" "goal"
printf '%.0s-' {1..100}; echo

# One probe to 127.0.0.1: our whole chain in-process beside the system ping
# as a process.
ping_us=$("$tools/kestova_process_timer" 20 ping -c1 -n -q 127.0.0.1 | field median_us)
probe_us=""
for name in "${!median_us[@]}"; do
  [[ $name == ProbeThroughLocalService* ]] && probe_us=${median_us[$name]}
done
printf '%-58s %12s %12s %10s %s\n' "probe 127.0.0.1 vs ping -c1 127.0.0.1" "${probe_us:-?}" "$ping_us" \
  "$(ratio "${probe_us:-0}" "$ping_us")" "ours < 100 us"

# One append to a clean day log of 86,400 lines (and of 1,440), the probe
# cycle's case, beside the bare append and flush of the same bytes to the
# same file, both from the benchmarks above.
for lines in 86400 1440; do
  ours="" peer=""
  for name in "${!median_us[@]}"; do
    [[ $name == CleanFile/$lines* ]] && ours=${median_us[$name]}
    [[ $name == BareAppend/$lines* ]] && peer=${median_us[$name]}
  done
  goal="-"; ((lines == 86400)) && goal="ratio < 1.5"
  printf '%-58s %12s %12s %10s %s\n' "append, clean $lines-line log, vs bare append+fdatasync" "${ours:-?}" \
    "${peer:-?}" "$(ratio "${ours:-0}" "${peer:-0}")" "$goal"
done

# A day of 86,400 lines (and one of 1,440) drawn as a 710 x 236 JPEG: our
# whole process beside gnuplot.
mkdir -p "$work/day/LOG"
awk 'BEGIN { srand(7); for (i = 0; i < 86400; i++) printf "2013/10/14 %02d:%02d:%02d %d\r\n", i / 3600, (i / 60) % 60, i % 60, 5 + rand() * 40 }' \
  >"$work/day/LOG/20131014.log"
awk 'BEGIN { srand(7); for (i = 0; i < 1440; i++) printf "2013/10/15 %02d:%02d:00 %d\r\n", i / 60, i % 60, 5 + rand() * 40 }' \
  >"$work/day/LOG/20131015.log"
for stamp in 20131014 20131015; do
  log=$work/day/LOG/$stamp.log
  lines=$(wc -l <"$log")
  cat >"$work/plot-$stamp.gp" <<PLOT
set terminal jpeg size 710,236
set output '$work/gnuplot-$stamp.jpg'
set title 'Tiempo de PING a lo largo del dia'
set xlabel 'Hora'
set ylabel 'Time (milisegundos)'
set xdata time
set timefmt '%H:%M:%S'
set format x '%H:%M'
set yrange [0:*]
unset key
plot '$log' using 2:3 with lines
PLOT
  # The two take turns, one process each, so that a change in the host's
  # speed during the run falls on both alike; the first of each is not timed.
  "$tools/kestova_process_timer" 1 "$tools/kestova_day_picture" "$log" "$work/ours-$stamp.jpg" >/dev/null
  "$tools/kestova_process_timer" 1 gnuplot "$work/plot-$stamp.gp" >/dev/null
  : >"$work/ours-times" && : >"$work/peer-times"
  for _ in $(seq 21); do
    "$tools/kestova_process_timer" 1 "$tools/kestova_day_picture" "$log" "$work/ours-$stamp.jpg" |
      field median_us >>"$work/ours-times"
    "$tools/kestova_process_timer" 1 gnuplot "$work/plot-$stamp.gp" | field median_us >>"$work/peer-times"
  done
  ours=$(median <"$work/ours-times")
  peer=$(median <"$work/peer-times")
  goal="-"; ((lines == 86400)) && goal="ratio < 0.7"
  printf '%-58s %12s %12s %10s %s\n' "day picture process, $lines lines, vs gnuplot" "$ours" "$peer" "$(ratio "$ours" "$peer")" "$goal"
  steps=$("$tools/kestova_day_picture" --steps 15 "$log" "$work/ours-$stamp.jpg" 2>&1 | grep load_us || true)
  printf '%-58s %s\n' "  in-process steps, $lines lines" "$steps"
done

# The program idle in the tray, and start to tray icon, under Xvfb with our
# own tray host, inside a network namespace with only loopback.
if [[ -x $tools/kestova_tray_host ]]; then
  mkdir -p "$work/program" "$work/runtime"
  chmod 700 "$work/runtime"
  cp "$build/app/kestova" "$work/program/kestova"
  unshare_command=(unshare --net)
  ((EUID == 0)) || unshare_command=(unshare --net --map-root-user)
  # shellcheck disable=SC2016
  "${unshare_command[@]}" env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb \
    bash -c '
      set -e
      ip link set lo up
      display=:$((90 + RANDOM % 9))
      Xvfb "$display" -nolisten tcp -screen 0 1280x800x24 >/dev/null 2>&1 &
      xvfb=$!
      trap "kill $xvfb" EXIT
      for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X${display#:} ]] && break; sleep 0.1; done
      export DISPLAY=$display
      for run in 1 2 3 4 5; do
        "$1/kestova_tray_host" --timeout 10 -- "$2/kestova" | sed -n "s/startup_ms=//p"
      done >"$2/startups"
      "$1/kestova_tray_host" --timeout 10 --idle "$3" -- "$2/kestova" >"$2/idle"
    ' bash "$tools" "$work/program" "$idle" || echo "idle measurement failed"
  startup=$(sort -n "$work/program/startups" 2>/dev/null | awk '{a[NR]=$1} END{if (NR) print a[int((NR+1)/2)]}')
  printf '%-58s %12s %12s %10s %s\n' "start to tray icon (ms, median of 5)" "${startup:-?}" "-" "-" "< 500 ms"
  idle_line=$(cat "$work/program/idle" 2>/dev/null | grep idle_s || true)
  printf '%-58s %s\n' "idle in the tray, 60 s interval ($idle s)" "${idle_line:-?}"
  printf '%-58s %s\n' "" "goals: rss_mb < 40, cpu_s < 0.1 over 300 s"
else
  echo "kestova_tray_host not built (libxcb1-dev missing): no start-up and idle figures"
fi
