#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Says whether the given kestova executable, started by this user, can send a
# probe, deciding as the program does: an ICMP ping socket first (the kernel
# allows one where the user's groups lie in net.ipv4.ping_group_range), then a
# raw socket, which needs the raw-socket capability on the file (and a file
# system that honours it: not one mounted nosuid).
#   scripts/can-ping.sh <executable>
# Exit status 0 when it can, 1 when it cannot, with the reason on stderr.
# An ordinary user's PATH lacks /usr/sbin and /sbin, where Debian keeps
# getcap and setcap: they are looked for there too.
set -euo pipefail
program=$1

# A libcap tool ($1) by name: on PATH, else in the system folders.
cap_tool() {
  local folder
  command -v "$1" && return
  for folder in /usr/sbin /sbin; do
    [[ -x $folder/$1 ]] && { echo "$folder/$1"; return; }
  done
  return 1
}

((EUID == 0)) && exit 0
# The kernel itself answers: the same socket the program opens first.
if python3 -c 'import socket; socket.socket(socket.AF_INET, socket.SOCK_DGRAM, socket.IPPROTO_ICMP).close()' \
  2>/dev/null; then
  exit 0
fi
if ! getcap=$(cap_tool getcap); then
  echo "can-ping: no ping socket for $(id -un), and no getcap to read the file's capability" \
    "(it comes with the package libcap2-bin)" >&2
  exit 1
fi
if ! "$getcap" "$program" | grep -q 'cap_net_raw[+=,a-z_]*e'; then
  echo "can-ping: no ping socket for $(id -un), and $program has no raw-socket capability" >&2
  exit 1
fi
if findmnt -n -o OPTIONS -T "$program" 2>/dev/null | tr , '\n' | grep -qx nosuid; then
  echo "can-ping: $program has the raw-socket capability, but its file system is mounted nosuid," \
    "which ignores it" >&2
  exit 1
fi
exit 0
