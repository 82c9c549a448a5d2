#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command in a Debian tree of the given release (amd64) made by
# debootstrap, with this source tree at the same path inside, so that the
# README's commands can be run on a release the machine itself is not:
#   scripts/debian-tree.sh trixie scripts/test.sh
#   scripts/debian-tree.sh trixie bash     (a shell in the tree)
# The tree is kept between runs; a run without it makes it first (a few
# minutes on a good link). What a command installs (scripts/setup.sh's
# packages, the desktop suite's) stays in the tree for the next run.
#   KESTOVA_CROSS_CACHE     where the trees live (default /var/cache/kestova-cross),
#                           one folder per release: <release>-amd64
#   KESTOVA_DEBIAN_MIRROR   Debian archive (default http://deb.debian.org/debian)
#
# Inside, the command finds what a machine of that release has: /proc, /sys,
# /dev with /dev/pts and /dev/shm, a /run and /tmp of its own, the host's
# name servers; network namespaces come from the kernel, as on the host. The
# mounts live in a mount namespace of this run and end with it. The
# environment is a clean one but for CI, KESTOVA_* and DEB_BUILD_OPTIONS, and
# builds go through a compiler cache kept in the tree (/var/cache/ccache).
set -euo pipefail
(($# >= 2)) || { echo "usage: $0 <release> <command>..." >&2; exit 2; }
release=$1; shift
cd "$(dirname "$0")/.."
source=$(pwd)
# shellcheck source=scripts/lib/debootstrap-tree.sh
source scripts/lib/debootstrap-tree.sh
cache=${KESTOVA_CROSS_CACHE:-/var/cache/kestova-cross}
root=$cache/$release-amd64
mirror=${KESTOVA_DEBIAN_MIRROR:-http://deb.debian.org/debian}

if ((EUID != 0)); then
  exec sudo --preserve-env=KESTOVA_CROSS_CACHE,KESTOVA_DEBIAN_MIRROR "$0" "$release" "$@"
fi

# What every command in the tree needs before it can install the rest: sudo
# and lsb-release are not needed (root), ca-certificates neither (the archive
# is reached over http, signed).
base=(git python3 util-linux iproute2 procps ccache)

make_tree() {
  debootstrap_tree debian-tree "$release" "$root" "$mirror"
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive bash -c '
    set -euo pipefail
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "$@" >/dev/null
    apt-get clean
  ' bash "${base[@]}"
  echo "${base[*]}" >"$root/kestova-base"
}

mkdir -p "$cache"
exec 9>"$cache/lock-$release"
flock 9
[[ -f $root/kestova-base && $(<"$root/kestova-base") == "${base[*]}" ]] || make_tree
flock -u 9
exec 9>&-
cp /etc/resolv.conf "$root/etc/resolv.conf"

# The environment the command gets: a clean one, as a login would give,
# and a compiler cache kept in the tree, which CMake takes for every build
# folder it configures anew (a fresh clone's included, wherever it lies).
passed=(PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 TERM=dumb
        CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
        CCACHE_DIR=/var/cache/ccache CCACHE_BASEDIR="$source" CCACHE_NOHASHDIR=1)
while IFS='=' read -r name _; do
  [[ $name == CI || $name == KESTOVA_* || $name == DEB_BUILD_OPTIONS ]] && passed+=("$name=${!name}")
done < <(env)

# A git work tree of another repository (git worktree) needs that
# repository's folder too, at its own path.
common=$(git rev-parse --path-format=absolute --git-common-dir 2>/dev/null || true)
[[ -z $common || $common == "$source"/* ]] && common=""

exec unshare --mount --propagation private bash -c '
  set -euo pipefail
  root=$1 source=$2 common=$3; shift 3
  # The tree its own mount, so that / is one inside.
  mount --bind "$root" "$root"
  mount -t proc proc "$root/proc"
  mount --rbind /sys "$root/sys"
  mount --rbind /dev "$root/dev"
  # Terminals of its own: the host may have none to give (ptmxmode=000).
  mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$root/dev/pts"
  mount --bind "$root/dev/pts/ptmx" "$root/dev/ptmx"
  mountpoint -q "$root/dev/shm" || mount -t tmpfs tmpfs "$root/dev/shm"
  mount -t tmpfs tmpfs "$root/run"
  mount -t tmpfs tmpfs "$root/tmp"
  mkdir -p "$root$source"
  mount --rbind "$source" "$root$source"
  if [[ -n $common ]]; then
    mkdir -p "$root$common"
    mount --rbind "$common" "$root$common"
  fi
  exec chroot "$root" /usr/bin/env -i "$@"
' bash "$root" "$source" "$common" "${passed[@]}" bash -c 'cd "$1" && shift && exec "$@"' bash "$source" "$@"
