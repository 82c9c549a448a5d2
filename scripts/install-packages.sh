#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages named on the command line that are missing,
# with sudo when not root.
#   scripts/install-packages.sh <who is asking> <package>...
#
# Several callers may ask at once (the desktop suite's passes start side by
# side, and another apt may be running on the machine): callers of this
# script take turns on one lock file, and apt's own locks, the package lists'
# as well as dpkg's, are waited for instead of failing at once.
set -euo pipefail
who=$1; shift

missing() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

mapfile -t wanted < <(missing "$@")
((${#wanted[@]})) || exit 0
sudo=()
if ((EUID != 0)); then
  command -v sudo >/dev/null || { echo "$who: missing ${wanted[*]}, and neither root nor sudo to install them" >&2; exit 1; }
  sudo=(sudo)
  # No terminal (a test runner): sudo may not ask for a password.
  [[ -t 0 ]] || sudo=(sudo -n)
fi

# /run/lock is writable by everyone on Debian; the lock file outlives no boot.
lock=/run/lock/kestova-install-packages.lock
[[ -d /run/lock && -w /run/lock ]] || lock=${TMPDIR:-/tmp}/kestova-install-packages.lock
exec 8>>"$lock"
flock 8
# Another caller may have installed them while this one waited.
mapfile -t wanted < <(missing "${wanted[@]}")
((${#wanted[@]})) || exit 0
echo "$who: installing ${wanted[*]}"

# apt-get update honours no lock time-out of its own on every release: it is
# tried again while another apt holds the lists' lock, up to ten minutes.
timeout=600
for ((waited = 0; ; waited += 5)); do
  if output=$("${sudo[@]}" apt-get -o DPkg::Lock::Timeout=$timeout update -qq 2>&1); then
    break
  fi
  if ! grep -qi 'lock' <<<"$output" || ((waited >= timeout)); then
    echo "$output" >&2
    echo "$who: apt-get update failed" >&2
    exit 1
  fi
  ((waited % 60)) || echo "$who: waiting for another apt to release its lock"
  sleep 5
done
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=$timeout install -y -qq \
  --no-install-recommends "${wanted[@]}" >/dev/null
