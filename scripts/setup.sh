#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what the build needs (Debian packages, with sudo when not root),
# then configures and builds Kestova into build/ (or $KESTOVA_BUILD_DIR).
#   KESTOVA_SANITIZE=1   build with AddressSanitizer and UndefinedBehaviorSanitizer
#   KESTOVA_WERROR=1     make compiler warnings fatal (as CI does)
set -euo pipefail
cd "$(dirname "$0")/.."

# Build: the compiler, Qt 6, libxcb, libjpeg, libcap. Tests: GoogleTest, the reference JPEG
# encoder (cjpeg), fonts for the offscreen widget tests (the package's own
# font dependencies: fonts-liberation2 brings the Liberation 2 faces on
# Debian 12 and is a transitional package for fonts-liberation on 13) and
# fc-list, which finds them; setcap for the check of scripts/can-ping.sh.
# Benchmarks: Google Benchmark.
packages=(cmake g++ make pkg-config qt6-base-dev libgl-dev libxcb1-dev libjpeg62-turbo-dev libcap-dev libgtest-dev libgmock-dev
          libbenchmark-dev libjpeg-turbo-progs fonts-dejavu-core iproute2 util-linux python3
          fonts-liberation2 fontconfig libcap2-bin)
scripts/install-packages.sh setup "${packages[@]}"

build=${KESTOVA_BUILD_DIR:-build}
sanitize=OFF; [[ ${KESTOVA_SANITIZE:-0} == 1 ]] && sanitize=ON
werror=OFF; [[ ${KESTOVA_WERROR:-0} == 1 ]] && werror=ON
cmake -S . -B "$build" -DKESTOVA_SANITIZE=$sanitize -DKESTOVA_WERROR=$werror >/dev/null
cmake --build "$build" -j"$(nproc)"
