#!/usr/bin/env bash
# Builds everything and runs every test (same BUILD_DIR and CMAKE_ARGS as compila.sh).
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
"$raiz/scripts/compila.sh"
cd "$raiz/${BUILD_DIR:-build}"
ctest --output-on-failure -j"$(nproc)"
