#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Drives the program as a user would, under the tray host of the benchmark
# script (no window manager; the tray, and so the icon, at the screen's top
# left corner): restores the window with a double click on the icon, sets
# the host and the interval on the configuration page, hides the window
# with Esc, waits for two cycles' lines and writes how many log lines there are so far
# to the file given.
#   KESTOVA_PID=... probe_each_second.sh HOST INTERVAL LOG_FOLDER LINES_FILE
set -euo pipefail
host=$1 interval=$2 logs=$3 lines_file=$4

# Offsets inside the window (its layout): the pages' corner, and points
# inside the host and interval fields on the configuration page.
page_x=4 page_y=24
host_x=$((page_x + 106)) host_y=$((page_y + 95))
interval_x=$((page_x + 134)) interval_y=$((page_y + 122))

# By its title: the tray host runs one program, perhaps under a wrapper
# (a profiler) whose process id its window does not carry.
find_window() { xdotool search --onlyvisible --name '^Kestova$' 2>/dev/null | head -1; }

window=""
for _ in $(seq 50); do
  xdotool mousemove 4 4 click --repeat 2 --delay 60 1
  sleep 0.3
  window=$(find_window)
  [[ -n $window ]] && break
  sleep 0.3
done
[[ -n $window ]] || { echo "the window did not come back from the tray" >&2; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool windowfocus --sync "$window"
sleep 0.2
xdotool key alt+c
sleep 0.2
xdotool mousemove $((X + host_x)) $((Y + host_y)) click 1 key ctrl+a type "$host"
xdotool mousemove $((X + interval_x)) $((Y + interval_y)) click 1 key ctrl+a type "$interval"
sleep 0.2
xdotool key Escape
for _ in $(seq 300); do
  [[ -z $(find_window) ]] && break
  sleep 0.1
done
[[ -z $(find_window) ]] || { echo "the window did not go back to the tray" >&2; exit 1; }
# The first cycles of the new interval, then the count the watch starts from.
lines() { { cat "$logs"/*.log 2>/dev/null || true; } | wc -l; }
first=$(lines)
for _ in $(seq 300); do
  (($(lines) >= first + 2)) && break
  sleep 0.1
done
(($(lines) >= first + 2)) || { echo "no log lines come from the cycles" >&2; exit 1; }
lines >"$lines_file"
