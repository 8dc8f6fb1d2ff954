#!/usr/bin/env bash
# Builds the library, the programs and the tests.
# BUILD_DIR (default build) and CMAKE_ARGS (e.g. -DSANITIZER=thread) select a variant.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
"$raiz/scripts/instala_dependencias.sh"
dir="${BUILD_DIR:-build}"
# shellcheck disable=SC2086
cmake -S "$raiz" -B "$raiz/$dir" ${CMAKE_ARGS:-} >/dev/null
cmake --build "$raiz/$dir" -j"$(nproc)"
