#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every benchmark and prints one table of medians against the goals,
# then times the peer tools on the same work in the same run and prints the
# ratios (absolute times on one machine drift; ratios much less). Every
# figure comes with its range, [smallest-largest] over the repetitions (or
# the rounds, or the minutes), and ours and its peer take turns round by
# round, so a change in the machine's speed falls on both alike.
#   bench/run.sh            everything: the idle measurement over 5 minutes,
#                           the probe cycle at 1 s over 10 minutes (beside it)
#   bench/run.sh --quick    30 seconds idle, 2 minutes of cycles
#   bench/run.sh --program-only [--quick]   the program's figures alone
#   KESTOVA_BENCH_BUILD_DIR build folder (default build-bench, Release)
#   KESTOVA_IDLE_SECONDS    idle time to watch (default 300)
#   KESTOVA_CYCLE_SECONDS   time to watch cycles at 1 s (default 600)
#   KESTOVA_BENCH_PROGRAM   the program to start, measure and drive (default
#                           the build's app/kestova; an older build to
#                           compare with, say)
# The program itself runs only inside a network namespace that has nothing
# but loopback, so its default host is never reached; so do the benchmarks
# that ping.
set -euo pipefail
cd "$(dirname "$0")/.."

idle=${KESTOVA_IDLE_SECONDS:-300}
cycle_seconds=${KESTOVA_CYCLE_SECONDS:-600}
program_only=0
for argument in "$@"; do
  case $argument in
    --quick)
      idle=${KESTOVA_IDLE_SECONDS:-30}
      cycle_seconds=${KESTOVA_CYCLE_SECONDS:-120}
      ;;
    --program-only) program_only=1 ;;
    *) echo "usage: bench/run.sh [--quick] [--program-only]" >&2; exit 2 ;;
  esac
done

packages=(cmake g++ make pkg-config qt6-base-dev libgl-dev libjpeg62-turbo-dev libbenchmark-dev
          gnuplot-nox iputils-ping xvfb xdotool jq libxcb1-dev iproute2 util-linux)
scripts/install-packages.sh bench "${packages[@]}"
build=${KESTOVA_BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTOVA_BUILD_TESTS=OFF -DKESTOVA_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" >"$build/bench-build.log" 2>&1 || { cat "$build/bench-build.log"; exit 1; }
build=$(cd "$build" && pwd)
tools=$build/bench/tools
program=$(realpath "${KESTOVA_BENCH_PROGRAM:-$build/app/kestova}")
scripts=$(pwd)/bench/tools

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
mkdir -m 700 "$work/xdg"
export XDG_RUNTIME_DIR=$work/xdg

# Statistics of a column of numbers: "median smallest largest".
spread() { sort -g | awk '{v[NR] = $1} END { if (NR) print v[int((NR + 1) / 2)], v[1], v[NR]; else print "? ? ?" }'; }
# "median [smallest-largest]" of a "median smallest largest" triple.
with_range() { awk -v m="$1" -v a="$2" -v b="$3" 'BEGIN { if (a == "-" || a == "") printf "%s", m; else printf "%s [%s-%s]", m, a, b }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ if (b > 0) printf "%.3f", a / b; else print "?" }'; }
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
# The namespace the benchmarks that ping run in: loopback only, with ping
# sockets open to root, so that the bare echo is one on a ping socket.
in_loopback_namespace() {
  local unshare_command=(unshare --net)
  ((EUID == 0)) || unshare_command=(unshare --net --map-root-user)
  "${unshare_command[@]}" bash -c 'ip link set lo up && { echo "0 2147483647" >/proc/sys/net/ipv4/ping_group_range; } 2>/dev/null
    exec "$@"' bash "$@"
}

declare -A median_us range_us counter_of
if ((program_only == 0)); then
# --- Part 1: the Google Benchmark executables --------------------------------
# Goals in microseconds, by a pattern of the benchmark's name.
goal_of() {
  case $1 in
    SpawnSystemPing*) echo "" ;;  # the peer, for the ratio below
    ProbeOnTheWorkerThread*) echo "" ;;  # the chain plus two thread wake-ups, for the record
    *BesideBare*) echo "" ;;  # pairs: their ratios stand in the second table
    *Probe*|*QueryPingStatus*) echo 100 ;;
    CleanFile/86400*) echo 1500 ;;
    CleanFile/1440*) echo 500 ;;
    *LoadRenderEncode/86400*) echo 15000 ;;
    *LoadRenderEncode/1440*) echo 3000 ;;
    *) echo "" ;;
  esac
}

# Per benchmark, over its repetitions: the time's median, smallest and
# largest in microseconds, and each counter as median[smallest-largest].
printf '\n%-50s %12s %22s %9s  %s\n' benchmark "median (us)" "range (us)" "goal (us)" counters
printf '%.0s-' {1..110}; echo
for executable in "$build"/bench/*_bench; do
  [[ -x $executable ]] || continue
  json=$work/$(basename "$executable").json
  run=("$executable")
  [[ $(basename "$executable") == probe_bench ]] && run=(in_loopback_namespace "$executable")
  "${run[@]}" --benchmark_repetitions=7 --benchmark_display_aggregates_only=true \
    --benchmark_out="$json" --benchmark_out_format=json >/dev/null 2>"$work/stderr" ||
    { echo "$(basename "$executable") failed:"; cat "$work/stderr"; exit 1; }
  while IFS=$'\t' read -r name median smallest largest counters; do
    median_us[$name]=$median
    range_us[$name]="$smallest $largest"
    counter_of[$name]=$counters
    goal=$(goal_of "$name")
    verdict=""
    [[ -n $goal ]] && verdict=$(awk -v t="$median" -v g="$goal" 'BEGIN{print (t < g) ? "ok" : "MISSED"}')
    printf '%-50s %12s %22s %9s  %s %s\n' "${name%%/repeats:*}" "$median" "[$smallest-$largest]" "${goal:--}" \
      "$counters" "$verdict"
  done < <(jq -r '
      def us: . as $r | $r.real_time * ({"ns": 0.001, "us": 1, "ms": 1000, "s": 1000000}[$r.time_unit]);
      def stats: sort | [.[(length - 1) / 2 | floor], .[0], .[-1]];
      def round2: . * 100 | round / 100;
      [.benchmarks[] | select(.run_type == "iteration" and (.error_occurred | not))]
      | group_by(.run_name)[]
      | (. | map(us) | stats | map(round2)) as $time
      | ([.[0] | keys[] | select(test("^(name|run_name|run_type|aggregate_name|aggregate_unit|family_index|per_family_instance_index|repetitions|threads|iterations|real_time|cpu_time|time_unit|repetition_index|error_occurred|error_message)$") | not)]) as $keys
      | . as $runs
      | [.[0].run_name] + ($time | map(tostring))
        + [[$keys[] as $k | ($runs | map(.[$k]) | stats | map(round2)) as $s
            | "\($k)=\($s[0])[\($s[1])-\($s[2])]"] | join(" ")]
      | @tsv' "$json")
done

fi

# --- Part 2: our work beside its floor or a peer tool ------------------------
printf '\n%-46s %22s %22s %22s %s\n' "work" "ours" "peer or floor" "ratio" "goal"
printf '%.0s-' {1..140}; echo
# The median and range of a counter of a benchmark, as "median smallest largest".
counter() { sed -n "s/.*\b$2=\([0-9.e+-]*\)\[\([0-9.e+-]*\)-\([0-9.e+-]*\)\].*/\1 \2 \3/p" <<<"${counter_of[$1]:-}"; }
row() {  # label, ours triple, peer triple, ratio triple, goal
  printf '%-46s %22s %22s %22s %s\n' "$1" "$(with_range $2)" "$(with_range $3)" "$(with_range $4)" "$5"
}
name_like() { for name in "${!median_us[@]}"; do [[ $name == $1 ]] && { echo "$name"; return; }; done; }

if ((program_only == 0)); then

# One probe to 127.0.0.1: our whole chain in-process beside the system ping
# as a process.
ping_times=$(in_loopback_namespace "$tools/kestova_process_timer" 21 ping -c1 -n -q 127.0.0.1)
probe=$(name_like 'ProbeThroughLocalService*')
ping_triple="$(field median_us <<<"$ping_times") $(field min_us <<<"$ping_times") $(field max_us <<<"$ping_times")"
row "probe 127.0.0.1 (us) vs ping -c1 127.0.0.1" "${median_us[$probe]:-?} ${range_us[$probe]:-? ?}" "$ping_triple" \
  "$(ratio "${median_us[$probe]:-0}" "$(field median_us <<<"$ping_times")") - -" "ours < 100 us"

# One echo, ours beside a bare one on a socket of the same kind, in turns.
for kind in warm cold; do
  pair=$(name_like "EchoBesideBare/$kind*")
  goal="ratio < 2"; [[ $kind == cold ]] && goal="ratio < 3"
  row "echo 127.0.0.1, $kind (us), vs a bare echo" "${median_us[$pair]:-?} ${range_us[$pair]:-? ?}" \
    "$(counter "$pair" bare_us)" "$(counter "$pair" ratio)" "$goal"
done

# One append to a clean day log of 86,400 lines, the probe cycle's case,
# beside the bare append and flush of the same bytes, in turns, on the disk
# and in memory.
for where in disk tmpfs; do
  pair=$(name_like "AppendBesideBare/$where*")
  row "append, 86400-line log, $where (us), vs bare" "${median_us[$pair]:-?} ${range_us[$pair]:-? ?}" \
    "$(counter "$pair" bare_us)" "$(counter "$pair" ratio)" "ratio < 1.5"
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
  : >"$work/ours-times" && : >"$work/peer-times" && : >"$work/ratios"
  for _ in $(seq 21); do
    ours=$("$tools/kestova_process_timer" 1 "$tools/kestova_day_picture" "$log" "$work/ours-$stamp.jpg" | field median_us)
    peer=$("$tools/kestova_process_timer" 1 gnuplot "$work/plot-$stamp.gp" | field median_us)
    echo "$ours" >>"$work/ours-times"
    echo "$peer" >>"$work/peer-times"
    ratio "$ours" "$peer" >>"$work/ratios" && echo >>"$work/ratios"
  done
  goal="-"; ((lines == 86400)) && goal="ratio < 0.7"
  row "day picture process, $lines lines (us), vs gnuplot" "$(spread <"$work/ours-times")" \
    "$(spread <"$work/peer-times")" "$(spread <"$work/ratios")" "$goal"
  steps=$("$tools/kestova_day_picture" --steps 15 "$log" "$work/ours-$stamp.jpg" 2>&1 | grep load_us || true)
  printf '%-46s %s\n' "  in-process steps, $lines lines" "$steps"
done

fi

# The program under Xvfb with our own tray host, inside a network namespace
# with only loopback (the kernel's default ping_group_range: the program
# pings through the socket kind a stock system gives it):
# - start to tray icon and resident memory in the tray, seven rounds, each
#   the program and then the one-label Qt program with a tray icon;
# - the processor time per probe cycle at 1 s over $cycle_seconds s, host
#   127.0.0.1, set through the window as a user sets it, beside the bare
#   cycle (one echo, one append with its flush) running meanwhile: the
#   median of the minutes, and their range;
# - the program idle in the tray at its 60 s interval over $idle s, at the
#   same time on a second display.
if [[ -x $tools/kestova_tray_host ]]; then
  for folder in program cycle idle; do mkdir -p "$work/$folder/runtime" && chmod 700 "$work/$folder/runtime"; done
  for folder in program cycle idle; do cp "$program" "$work/$folder/kestova"; done
  unshare_command=(unshare --net)
  ((EUID == 0)) || unshare_command=(unshare --net --map-root-user)
  # shellcheck disable=SC2016
  "${unshare_command[@]}" env -u DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM=xcb \
    bash -c '
      set -e
      tools=$1 work=$2 idle=$3 cycle_seconds=$4 scripts=$5
      ip link set lo up
      # Two free displays side by side (other runs may hold some).
      first=$((90 + RANDOM % 100))
      while [[ -e /tmp/.X$first-lock || -e /tmp/.X$((first + 1))-lock ]]; do first=$((first + 2)); done
      pids=()
      trap "kill \${pids[*]} 2>/dev/null" EXIT
      for display in :$first :$((first + 1)); do
        Xvfb "$display" -nolisten tcp -screen 0 1280x800x24 >/dev/null 2>&1 &
        pids+=($!)
      done
      for display in $first $((first + 1)); do
        # A loaded machine can take seconds to start one.
        for _ in $(seq 300); do [[ -e /tmp/.X11-unix/X$display ]] && break; sleep 0.1; done
      done
      export DISPLAY=:$first
      for run in 1 2 3 4 5 6 7; do
        XDG_RUNTIME_DIR=$work/program/runtime "$tools/kestova_tray_host" --timeout 10 --idle 3 -- "$work/program/kestova" \
          | tr "\n" " " >>"$work/program/ours" && echo >>"$work/program/ours"
        XDG_RUNTIME_DIR=$work/program/runtime "$tools/kestova_tray_host" --timeout 10 --idle 3 -- "$tools/kestova_floor_program" \
          | tr "\n" " " >>"$work/program/floor" && echo >>"$work/program/floor"
      done
      DISPLAY=:$((first + 1)) XDG_RUNTIME_DIR=$work/idle/runtime \
        "$tools/kestova_tray_host" --timeout 10 --idle "$idle" -- "$work/idle/kestova" >"$work/idle/out" &
      idle_pid=$!
      cycle=$work/cycle
      # After the window has set the host and the interval: the bare cycle
      # and a per-minute sample of the program (its threads'"'"' scheduled
      # time in ns, and the log lines so far), both for the watched time.
      cat >"$cycle/drive" <<DRIVE
set -e
"$scripts/probe_each_second.sh" 127.0.0.1 1 "$cycle/LOG" "$cycle/lines-before"
("$tools/kestova_bare_cycle" $cycle_seconds "$cycle/bare.log" 60 >"$cycle/bare" 2>&1 &)
(for _ in \$(seq \$(($cycle_seconds / 60 + 1))); do
   ns=0
   for task in /proc/\$KESTOVA_PID/task/*/schedstat; do read -r ran rest <"\$task" && ns=\$((ns + ran)); done
   echo "\$ns \$(cat "$cycle"/LOG/*.log | wc -l)"
   sleep 60
 done >"$cycle/samples" 2>/dev/null &)
DRIVE
      XDG_RUNTIME_DIR=$cycle/runtime "$tools/kestova_tray_host" --timeout 10 --idle "$cycle_seconds" \
        --drive "bash $cycle/drive" -- "$cycle/kestova" >"$cycle/out"
      wait "$idle_pid"
    ' bash "$tools" "$work" "$idle" "$cycle_seconds" "$scripts" || echo "the program measurements failed"

  # One line per round in each file; a round that failed on either side
  # (no figure) is left out of both, so each pair is one round's.
  paired() {  # field: "ours floor" per round that has both
    paste -d'|' "$work/program/ours" "$work/program/floor" |
      awk -F'|' -v key="$1" 'function value(text) { return match(text, key "=[0-9.]+") ? substr(text, RSTART + length(key) + 1, RLENGTH - length(key) - 1) : "" }
        { a = value($1); b = value($2); if (a != "" && b != "") print a, b }'
  }
  rounds=$(paired startup_ms | wc -l)
  ours_startup=$(paired startup_ms | cut -d" " -f1 | spread)
  floor_startup=$(paired startup_ms | cut -d" " -f2 | spread)
  paired startup_ms | awk '{ if ($2 > 0) printf "%.3f\n", $1 / $2 }' >"$work/program/startup-ratios"
  row "start to tray icon (ms), vs one-label Qt program" "$ours_startup" "$floor_startup" \
    "$(spread <"$work/program/startup-ratios")" "ratio < 1.3 ($rounds of 7 rounds)"
  paired rss_mb | awk '{ printf "%.1f\n", $1 - $2 }' >"$work/program/rss-differences"
  printf '%-46s %22s %22s %22s %s\n' "resident memory in the tray (MB), vs the same" \
    "$(with_range $(paired rss_mb | cut -d" " -f1 | spread))" \
    "$(with_range $(paired rss_mb | cut -d" " -f2 | spread))" \
    "+$(with_range $(spread <"$work/program/rss-differences"))" "difference < 4 MB"

  cycle=$work/cycle
  if [[ -s $cycle/out && -s $cycle/lines-before ]]; then
    cycles=$(($(cat "$cycle"/LOG/*.log | wc -l) - $(cat "$cycle/lines-before")))
    # Per minute from the samples: scheduled ms over the lines of that
    # minute. A thread that ends takes its time out of the sum over the
    # live ones: such a minute says nothing and is left out.
    awk 'NR > 1 && $2 > lines && $1 >= ns { printf "%.4f\n", ($1 - ns) / 1e6 / ($2 - lines) } { ns = $1; lines = $2 }' \
      "$cycle/samples" >"$cycle/minutes"
    ours_ms=$(spread <"$cycle/minutes" | cut -d" " -f1)
    ours_minutes=$(spread <"$cycle/minutes" | cut -d" " -f2-)
    floor_ms=$(field ms_per_cycle <"$cycle/bare" | spread | cut -d" " -f1)
    floor_minutes=$(field ms_per_cycle <"$cycle/bare" | spread | cut -d" " -f2-)
    printf '%-46s %22s %22s %22s %s\n' "CPU per probe cycle at 1 s (ms), vs bare cycle" \
      "$(with_range "$ours_ms" $ours_minutes)" "$(with_range "$floor_ms" $floor_minutes)" \
      "$(ratio "$ours_ms" "$floor_ms")" "ours < 0.2 ms ($cycles cycles, $cycle_seconds s, all threads; median of the minutes)"
  else
    echo "CPU per probe cycle: no measurement (the drive of the window failed)"
  fi
  idle_line=$(grep idle_s "$work/idle/out" 2>/dev/null || true)
  printf '%-46s %s\n' "idle in the tray, 60 s interval ($idle s)" "${idle_line:-?}"
  printf '%-46s %s\n' "" "goals: rss_mb < 40, cpu_s < 0.1 over 300 s"
else
  echo "kestova_tray_host not built (libxcb1-dev missing): no start-up, cycle and idle figures"
fi
