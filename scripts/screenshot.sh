#!/usr/bin/env bash
# Runs the dialog under a virtual display on a sample job (this machine's
# /usr/share/doc without its compressed files, 2 MB per index), presses
# Start as a user would, and writes two pictures of the window:
#   build/screenshots/indexing.png  while the job runs
#   build/screenshots/done.png      when "Indexing Complete" is shown
# The sample keeps its settings in hive files of its own under
# build/screenshots, so the user's own settings are left alone.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/install-deps.sh" xvfb xdotool imagemagick fonts-dejavu-core
"$ROOT/scripts/build.sh" "$ROOT/build"

SHOTS="$ROOT/build/screenshots"
OUT="$SHOTS/sample"
mkdir -p "$OUT"
export WENDRAKE_USER_HIVE="$SHOTS/user.reg"
export WENDRAKE_MACHINE_HIVE="$SHOTS/machine.reg"
export XDG_DATA_HOME="$SHOTS/data"
# The dialog's saved fields, as a user would have left them.
esc() { printf '%s' "$1" | sed 's/\\/\\\\/g; s/"/\\"/g'; }
cat > "$WENDRAKE_USER_HIVE" <<HIVE
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\\Software\\Wendrake Corp.\\ZerivozaRedaded\\ZerivozaRedaded]
"CollectionName"="sample"
"OutputPath"="$(esc "$OUT")"
"FoldersToIndex"="\\"/usr/share/doc<+>\\""
"ExcludeFilters"="*.gz"
"FilenameFilters"=""
"MegabytesPerIndex"=dword:00000002
HIVE
"$ROOT/build/bin/halyn" reset --collection sample --output "$OUT" >/dev/null

DISPLAY_NUMBER=:$((90 + RANDOM % 9))
Xvfb "$DISPLAY_NUMBER" -screen 0 900x640x24 -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
DIALOG=""
cleanup() {
  [ -n "$DIALOG" ] && kill -TERM "$DIALOG" 2>/dev/null && wait "$DIALOG" 2>/dev/null || true
  kill "$XVFB" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY="$DISPLAY_NUMBER"
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

"$ROOT/build/bin/ZerivozaRedaded" &
DIALOG=$!
WINDOW=$(timeout 30 xdotool search --sync --name '^Zerivoza Redaded$' | head -1)
sleep 1
# Enter presses the default button, "Start Indexing".
xdotool windowfocus --sync "$WINDOW"
xdotool key Return
sleep 3
import -window "$WINDOW" "$SHOTS/indexing.png"
# Done when the state file says every index is built; the outcome box, which
# carries the program's name as its caption, then shows over the dialog.
for _ in $(seq 1200); do
  "$ROOT/build/bin/halyn" status --collection sample --output "$OUT" | grep -q '^State: *complete' && break
  sleep 0.5
done
timeout 30 xdotool search --sync --onlyvisible --name '^ZerivozaRedaded$' >/dev/null
sleep 1
eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$SHOTS/done.png"
echo "$SHOTS/indexing.png"
echo "$SHOTS/done.png"
