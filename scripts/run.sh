#!/bin/bash
# Builds Kestova (installing what is missing) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
exec "${KESTOVA_BUILD_DIR:-build}/app/kestova" "$@"
