#!/usr/bin/env bash
# run.sh [WORK_DIR] [bench_search options...]: builds the search benchmark and
# runs it. The indexes are built once into WORK_DIR (default /tmp/halyn-bench-search)
# and reused by later runs; --rebuild makes them again.
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="$HERE/../../build-bench-search"
WORK="${1:-/tmp/halyn-bench-search}"
shift || true
cmake -S "$HERE" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target bench_search
"$BUILD/bench_search" --work "$WORK" "$@"
