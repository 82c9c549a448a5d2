# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Sourced by the scripts that run in a Debian tree of their own
# (scripts/debian-tree.sh, scripts/cross-arm64.sh). They keep one tree of a
# release in one place, which either may make first, so both make it here.

# Makes a Debian tree of the release (amd64, debootstrap's minbase) where
# none is yet, points its package sources at the archive (the release, its
# updates, its security updates, with --backports its backports too) and
# gives it the machine's name servers. A new tree is made beside its place
# and moved there whole: a run stopped half-way leaves none that looks made.
# debootstrap's output goes beside the tree, in debootstrap-<release>.log.
# The caller holds the tree's lock.
#   debootstrap_tree <who is asking> <release> <tree> <archive> [--backports]
debootstrap_tree() {
  local who=$1 release=$2 root=$3 mirror=$4 backports=${5:-}
  local cache
  cache=$(dirname "$root")
  scripts/install-packages.sh "$who" debootstrap
  if [[ ! -x $root/usr/bin/apt-get ]]; then
    echo "$who: making a $release tree in $root"
    rm -rf "$root.partial"
    mkdir -p "$cache"
    debootstrap --variant=minbase "$release" "$root.partial" "$mirror" >"$cache/debootstrap-$release.log" ||
      { tail -20 "$cache/debootstrap-$release.log" >&2; exit 1; }
    mv "$root.partial" "$root"
  fi
  local security=${mirror%/debian}/debian-security
  cat >"$root/etc/apt/sources.list" <<SOURCES
deb $mirror $release main
deb $mirror $release-updates main
deb $security $release-security main
SOURCES
  [[ $backports != --backports ]] || echo "deb $mirror $release-backports main" >>"$root/etc/apt/sources.list"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
}
