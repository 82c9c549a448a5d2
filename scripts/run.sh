#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Kestova (installing what is missing) and starts it.
#
# A copy in the build folder pings like the installed one: through a ping
# socket where the system allows them to the user's group, else through a raw
# socket, which needs the raw-socket capability on the executable. A stock
# Debian allows no ping sockets (net.ipv4.ping_group_range "1 0"), so when
# neither would work this offers the one command that gives the capability:
#   sudo setcap cap_net_raw+ep build/app/kestova
# (again after every rebuild, which writes a new file). scripts/can-ping.sh
# decides, as the program would.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
program=${KESTOVA_BUILD_DIR:-build}/app/kestova

if ! scripts/can-ping.sh "$program"; then
  command=(sudo setcap cap_net_raw+ep "$program")
  echo "run: this system gives $(id -un) no ping socket and $program no raw-socket capability;" >&2
  echo "run: every probe would be logged as -1. The fix: ${command[*]}" >&2
  # Debian keeps setcap in /usr/sbin, which an ordinary user's PATH lacks.
  if ! PATH=$PATH:/usr/sbin:/sbin command -v setcap >/dev/null; then
    echo "run: setcap comes with the package libcap2-bin" >&2
  elif [[ -t 0 ]]; then
    read -r -p "run: give it the capability now? [y/N] " answer
    [[ $answer == [yYsS]* ]] && "${command[@]}"
  fi
fi
# On Wayland the window's icon comes from a desktop entry (see
# scripts/desktop-entry.sh); a copy that is not installed has none.
if [[ -n ${WAYLAND_DISPLAY:-} && ! -e ${XDG_DATA_HOME:-$HOME/.local/share}/applications/kestova.desktop &&
  ! -e /usr/share/applications/kestova.desktop ]]; then
  echo "run: for its own icon on Wayland, scripts/desktop-entry.sh adds a desktop entry for this copy" >&2
fi
exec "$program" "$@"
