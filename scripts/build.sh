#!/usr/bin/env bash
# build.sh [BUILD_DIR] [extra cmake options...]: configures and builds with Ninja.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
shift || true
cmake -S "$ROOT" -B "$BUILD" -G Ninja "$@" >/dev/null
cmake --build "$BUILD" -j"$(nproc)"
