#!/usr/bin/env bash
# Installs what is missing, builds, then runs the main job on a built-in
# sample: this machine's /usr/share/doc without its compressed files, cut
# into indexes of 2 MB, followed by a search over the collection's library.
# The sample keeps its settings in its own hive files under build/sample, so
# the user's own settings are left alone.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/install-deps.sh"
"$ROOT/scripts/build.sh" "$ROOT/build"

SAMPLE="$ROOT/build/sample"
mkdir -p "$SAMPLE"
export WENDRAKE_USER_HIVE="$SAMPLE/user.reg"
export WENDRAKE_MACHINE_HIVE="$SAMPLE/machine.reg"
HALYN="$ROOT/build/bin/halyn"

# A new run each time: the sample's state is reset first.
"$HALYN" reset --collection sample --output "$SAMPLE" >/dev/null
echo "== halyn index: /usr/share/doc (no *.gz), 2 MB per index =="
"$HALYN" index --collection sample --output "$SAMPLE" \
    --folder '/usr/share/doc<+>' --exclude '*.gz' --mb 2
echo
"$HALYN" status --collection sample --output "$SAMPLE"
echo
echo "== halyn search: \"free software\" license =="
"$HALYN" search "$SAMPLE/sample_lib.ilb" '"free software"' license --max 5
