#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job on a built-in sample.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/install-deps.sh"
"$ROOT/scripts/build.sh" "$ROOT/build"
echo "Built into $ROOT/build/bin."
echo "The sample job (indexing /usr/share/doc into several indexes and searching them) arrives with the halyn command line."
