#!/bin/bash
# Builds Kestova (installing what is missing) and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cd "${KESTOVA_BUILD_DIR:-build}"
ctest --output-on-failure -j"$(nproc)" "$@"
