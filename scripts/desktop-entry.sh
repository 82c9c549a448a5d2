#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later
# A desktop entry for this user that starts a portable copy (build/app/kestova,
# or the executable given), with the program's icon at the usual sizes.
#   scripts/desktop-entry.sh [EXECUTABLE]   write it (again, after moving the copy)
#   scripts/desktop-entry.sh --remove       take it away
#
# A Wayland compositor shows a window's icon and name from the desktop entry
# its app id names ("kestova"); without one, a copy that is not installed has a
# generic icon in its title bar and in the dock. The installed package brings
# its own entry, which one of this user's would hide, so the script writes none
# beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
data=${XDG_DATA_HOME:-$HOME/.local/share}
entry=$data/applications/kestova.desktop
sizes=(16 22 24 32 48 64 128 256)

if [[ ${1:-} == --remove ]]; then
  rm -f "$entry"
  for size in "${sizes[@]}"; do rm -f "$data/icons/hicolor/${size}x${size}/apps/kestova.png"; done
  echo "desktop-entry: removed $entry"
  exit 0
fi

if [[ -e /usr/share/applications/kestova.desktop ]]; then
  echo "desktop-entry: the installed package's entry is there already; none written for this user" >&2
  exit 1
fi
program=$(realpath "${1:-${KESTOVA_BUILD_DIR:-build}/app/kestova}")
[[ -x $program ]] || { echo "desktop-entry: no executable at $program" >&2; exit 1; }

for size in "${sizes[@]}"; do
  picture=resources/icons/kestova-$size.png
  [[ $size == 32 ]] && picture=resources/kestova.png
  install -D -m 644 "$picture" "$data/icons/hicolor/${size}x${size}/apps/kestova.png"
done
# The package's entry, started from this copy; a path with blanks is quoted
# as freedesktop.org's rules for desktop entries ask.
mkdir -p "$(dirname "$entry")"
quoted=${program//\\/\\\\}
quoted=${quoted//\"/\\\"}
sed -e "s|^Exec=.*|Exec=\"${quoted//|/\\|}\"|" resources/kestova.desktop >"$entry.tmp"
mv "$entry.tmp" "$entry"
echo "desktop-entry: wrote $entry for $program"
