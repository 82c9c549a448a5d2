#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds Kestova for 64-bit Arm and runs the suite without the desktop
# tests under qemu-user, inside a network namespace with nothing but loopback.
# Arguments go to ctest (default: -LE desktop).
#
# Everything lives in a Debian (amd64) tree made by debootstrap, in which the
# arm64 architecture is added: the host's own architecture list and packages
# stay as they are. The tree is kept between runs; a run without it makes it
# first (2-3 minutes on a good link). It is Debian 13's by default, the tree
# in which scripts/debian-tree.sh runs the suite on Debian 13, so one tree
# serves both.
#   KESTOVA_CROSS_RELEASE      the tree's release (default trixie; bookworm works too)
#   KESTOVA_CROSS_CACHE        where the tree lives (default /var/cache/kestova-cross)
#   KESTOVA_CROSS_BUILD_DIR    build folder, inside the source tree (default build-arm64)
#   KESTOVA_DEBIAN_MIRROR      Debian archive (default http://deb.debian.org/debian)
#
# The test programs start through qemu-aarch64-static (ctest's emulator); the
# arm64 programs the tests start in turn (the single-instance tests' other
# process, the arm64 cjpeg) reach qemu through a binfmt_misc handler that lives
# in a user namespace of this run alone, so the machine's own handlers are not
# touched (that needs a kernel whose binfmt_misc mounts in a user namespace,
# 6.7 or later). qemu 10 is needed (Debian 13 has it, Debian 12 in its
# backports): 7.2 cannot start children.
set -euo pipefail
cd "$(dirname "$0")/.."
source=$(pwd)
# shellcheck source=scripts/lib/debootstrap-tree.sh
source scripts/lib/debootstrap-tree.sh
cache=${KESTOVA_CROSS_CACHE:-/var/cache/kestova-cross}
release=${KESTOVA_CROSS_RELEASE:-trixie}
root=$cache/$release-amd64
build=${KESTOVA_CROSS_BUILD_DIR:-build-arm64}
mirror=${KESTOVA_DEBIAN_MIRROR:-http://deb.debian.org/debian}
(($#)) || set -- -LE desktop

if ((EUID != 0)); then
  exec sudo --preserve-env=CI,KESTOVA_CROSS_RELEASE,KESTOVA_CROSS_CACHE,KESTOVA_CROSS_BUILD_DIR,KESTOVA_DEBIAN_MIRROR \
    "$0" "$@"
fi

# What the tree holds. Build: the cross compiler, Qt's amd64 tools (moc, rcc)
# and the arm64 libraries; the native compiler and libraries for the amd64
# chart picture. Tests: the arm64 cjpeg (the amd64 one writes other bytes),
# fonts, ip for the namespace. The libraries are those of scripts/setup.sh.
# The arm64 cjpeg is unpacked beside the tree's packages (in $progs), not
# installed: the tree's own suite (scripts/debian-tree.sh) needs the amd64
# one, and the two packages cannot both be installed.
native=(crossbuild-essential-arm64 g++ cmake make pkg-config ccache qt6-base-dev libgl-dev libxcb1-dev
        libjpeg62-turbo-dev libcap-dev libgtest-dev libgmock-dev fonts-dejavu-core fonts-liberation2 iproute2
        util-linux python3 libjpeg-turbo-progs)
arm64=(qt6-base-dev libgl-dev libxcb1-dev libjpeg62-turbo-dev libcap-dev libgtest-dev libgmock-dev
       libbenchmark-dev)
progs=/opt/kestova-arm64-progs
# Debian 12's qemu is 7.2: its backports bring 10.
backports=()
if [[ $release == bookworm ]]; then
  backports=(qemu-user-static)
else
  native+=(qemu-user-static)
fi
wanted="${native[*]} | ${arm64[*]} | ${backports[*]} | $progs"

# Runs a command in the tree, with /proc, /dev and the source tree mounted in
# a mount namespace of its own (the mounts end with it).
in_tree() {
  unshare --mount --propagation private bash -c '
    set -euo pipefail
    root=$1 source=$2; shift 2
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mkdir -p "$root$source"
    mount --rbind "$source" "$root$source"
    exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"
  ' bash "$root" "$source" "$@"
}

make_tree() {
  local sources=()
  ((${#backports[@]} == 0)) || sources=(--backports)
  debootstrap_tree cross-arm64 "$release" "$root" "$mirror" "${sources[@]}"
  echo "cross-arm64: installing ${native[*]} ${arm64[*]/%/:arm64} ${backports[*]}"
  in_tree bash -c '
    set -euo pipefail
    export DEBIAN_FRONTEND=noninteractive
    dpkg --add-architecture arm64
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "$@" >/dev/null
    [[ -z "'"${backports[*]}"'" ]] ||
      apt-get install -y -qq --no-install-recommends -t '"$release"'-backports '"${backports[*]}"' >/dev/null
    rm -rf '"$progs"' && mkdir -p '"$progs"' && cd /tmp
    apt-get download -qq libjpeg-turbo-progs:arm64 2>/dev/null
    dpkg-deb -x libjpeg-turbo-progs_*_arm64.deb '"$progs"' && rm -f libjpeg-turbo-progs_*_arm64.deb
    apt-get clean
  ' bash "${native[@]}" "${arm64[@]/%/:arm64}"
  echo "$wanted" >"$root/kestova-packages"
}

mkdir -p "$cache"
exec 9>"$cache/lock-$release"
flock 9
[[ -f $root/kestova-packages && $(<"$root/kestova-packages") == "$wanted" ]] || make_tree
flock -u 9
echo "cross-arm64: the tree ready after $SECONDS s"
# Debian 13's qemu-user names its programs without "-static".
emulator=$(chroot "$root" sh -c 'command -v qemu-aarch64-static || command -v qemu-aarch64')
version=$(chroot "$root" "$emulator" --version | head -1)
echo "cross-arm64: $version ($release)"

# The build, with a compiler cache kept in the tree.
in_tree bash -c '
  set -euo pipefail
  cd "$1"
  export CCACHE_DIR=/var/cache/ccache CCACHE_BASEDIR="$1" CCACHE_NOHASHDIR=1
  cmake -S . -B "$2" --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$3" -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
  cmake --build "$2" -j"$(nproc)"
' bash "$source" "$build" "$emulator"

# The amd64 picture of the fixture chart, which the arm64 run must match
# pixel for pixel: drawn by an amd64 build of that one test in the same tree,
# so that only the processor differs.
reference=$build/chart-amd64.png
in_tree bash -c '
  set -euo pipefail
  cd "$1"
  export CCACHE_DIR=/var/cache/ccache CCACHE_BASEDIR="$1" CCACHE_NOHASHDIR=1
  cmake -S . -B "$2-amd64" -DKESTOVA_BUILD_BENCH=OFF -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
  cmake --build "$2-amd64" -j"$(nproc)" --target platform_chart_chart_pixels_test >/dev/null
  rm -f "$3"
  KESTOVA_CHART_PICTURE_SAVE="$3" QT_QPA_PLATFORM=offscreen "$2-amd64/tests/platform_chart_chart_pixels_test" >/dev/null
' bash "$source" "$build" "$reference"
echo "cross-arm64: built after $SECONDS s"

# The tests, in namespaces of their own: a user namespace (it holds a
# binfmt_misc of its own; its ids are the machine's, so tests may still
# become "nobody"), a network namespace with only loopback, a fresh /tmp.
# ctest starts the longest tests first when it knows their times from a
# run before: a new build folder gets those of the last one.
costs=$build/Testing/Temporary/CTestCostData.txt
if [[ ! -f $costs && -f $cache/ctest-costs ]]; then
  mkdir -p "${costs%/*}"
  cp "$cache/ctest-costs" "$costs"
fi
mkdir -p "$cache/run"
gate=$(mktemp -u "$cache/run/gate.XXXXXX")
mkfifo "$gate"
unshare --user --mount --propagation private --net --pid --fork bash -c '
  set -euo pipefail
  gate=$1 root=$2 source=$3 build=$4 reference=$5; shift 5
  read -r _ <"$gate"
  # The tree its own mount, so that / is one inside (tests make it private).
  mount --bind "$root" "$root"
  mount -t proc proc "$root/proc"
  mount --rbind /dev "$root/dev"
  mount -t tmpfs tmpfs "$root/tmp"
  mkdir -p "$root$source"
  mount --rbind "$source" "$root$source"
  # CI passes through the cleared environment: under CI a test that cannot
  # run fails instead of skipping, here as in the other passes.
  exec chroot "$root" /usr/bin/env -i PATH='"$progs"'/usr/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    CI="${CI:-}" KESTOVA_CHART_PICTURE_REFERENCE="$reference" bash -c "
    set -euo pipefail
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc ||
      { echo \"cross-arm64: no binfmt_misc of our own here (Linux 6.7 or later has one)\" >&2; exit 1; }
    grep -v \"^#\" /usr/lib/binfmt.d/qemu-aarch64.conf >/proc/sys/fs/binfmt_misc/register
    ip link set lo up
    if ip -o link show | grep -v \": lo:\" | grep -q .; then echo \"offline: a link besides lo\" >&2; exit 1; fi
    cd \"\$0\"
    exec ctest --output-on-failure -j\"\$(nproc)\" \"\$@\"
  " "$source/$build" "$@"
' bash "$gate" "$root" "$source" "$build" "$source/$reference" "$@" &
tests=$!
# Once unshare is in its user namespace, every id maps to itself there; then
# the tests may go on.
for _ in $(seq 100); do
  [[ $(readlink "/proc/$tests/ns/user") != $(readlink /proc/self/ns/user) ]] && break
  sleep 0.1
done
echo "0 0 4294967295" >"/proc/$tests/uid_map"
echo "0 0 4294967295" >"/proc/$tests/gid_map"
timeout 30 bash -c 'echo go >"$1"' bash "$gate"
rm -f "$gate"
status=0
wait $tests || status=$?
[[ ! -f $costs ]] || cp "$costs" "$cache/ctest-costs"
echo "cross-arm64: done after $SECONDS s"
exit $status
