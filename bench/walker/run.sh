#!/usr/bin/env bash
# run.sh [DATA_DIR]: the folder walker and index splitter against find on the
# same tree, warm cache, then its peak memory on a small and a large tree.
#
#   1. builds walk_lists and make_tree into build-walkbench (or uses BUILD)
#   2. makes DATA_DIR/tree200k (200,000 files) and DATA_DIR/tree1m
#      (1,000,000 files) once; later runs reuse them
#   3. checks once that the lists hold exactly the files find reports
#   4. warms the cache, then RUNS (default 5) alternating runs of
#        find TREE -type f -printf '%s %p\n' > /dev/null
#        walk_lists TREE OUT 100
#      and prints the medians and the ratio walk/find (goal: <= 1.0)
#   5. peak RSS of walk_lists on 200k and on 1M files (goal: < 32 MB, flat)
#
# Environment: BUILD (build folder), RUNS, FILES_SMALL, FILES_LARGE.
# DATA_DIR defaults to /work/bench-data/walker; keep it outside the repository.
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
BUILD="${BUILD:-$ROOT/build-walkbench}"
DATA="${1:-/work/bench-data/walker}"
RUNS="${RUNS:-5}"
FILES_SMALL="${FILES_SMALL:-200000}"
FILES_LARGE="${FILES_LARGE:-1000000}"

BUILD_LOG="$(mktemp)"
trap 'rm -f "$BUILD_LOG"' EXIT
if ! {
  if [[ ! -f "$BUILD/build.ninja" ]]; then
    # GCC 12 reports false -Wrestrict overlaps in inlined std::string copies
    # at -O2 and above.
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DHALYN_BUILD_DIALOG=OFF -DHALYN_BUILD_BENCH=ON \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS=-Wno-restrict
  fi
  cmake --build "$BUILD" -j2 --target walk_lists make_tree
} >"$BUILD_LOG" 2>&1; then
  cat "$BUILD_LOG" >&2
  exit 1
fi
WALK="$BUILD/bin/walk_lists"

mkdir -p "$DATA"
make_tree_once() {  # folder, files
  if [[ ! -f "$1.done" ]]; then
    rm -rf "$1"
    "$BUILD/bin/make_tree" "$1" "$2"
    touch "$1.done"
  fi
}
SMALL="$DATA/tree$((FILES_SMALL / 1000))k"
LARGE="$DATA/tree$((FILES_LARGE / 1000))k"
make_tree_once "$SMALL" "$FILES_SMALL"

OUT="$DATA/out"
fresh_out() { rm -rf "$OUT" && mkdir -p "$OUT"; }

now_ns() { date +%s%N; }
median() { sort -g | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

# The lists must hold every file find sees, each once, as CR LF lines.
fresh_out
"$WALK" "$SMALL" "$OUT" 100 >/dev/null
cat "$OUT"/list*.txt | tr -d '\r' | sort >"$DATA/lists.sorted"
find "$SMALL" -type f | sort >"$DATA/find.sorted"
if ! cmp -s "$DATA/lists.sorted" "$DATA/find.sorted"; then
  echo "FAIL: the lists do not hold the files find reports" >&2
  diff "$DATA/lists.sorted" "$DATA/find.sorted" | head >&2
  exit 1
fi
if [[ "$(cat "$OUT"/list*.txt | grep -vc $'\r$' || true)" != 0 ]]; then
  echo "FAIL: a list line does not end in CR LF" >&2
  exit 1
fi
rm -f "$DATA/lists.sorted" "$DATA/find.sorted"
echo "check: lists hold the same $FILES_SMALL files as find"

# Warm the cache with both programs.
for _ in 1 2; do
  find "$SMALL" -type f -printf '%s %p\n' >/dev/null
  fresh_out && "$WALK" "$SMALL" "$OUT" 100 >/dev/null
done

# Wall time is what the goal is about; CPU time (user + system) is printed
# beside it because it moves less when other work shares the machine.
cpu_of() { awk '{printf "%.2f", $1 + $2}' "$1"; }
CPU_FILE="$(mktemp)"
trap 'rm -f "$BUILD_LOG" "$CPU_FILE"' EXIT
find_times=()
walk_times=()
find_cpu=()
walk_cpu=()
for i in $(seq 1 "$RUNS"); do
  t0=$(now_ns)
  /usr/bin/time -o "$CPU_FILE" -f '%U %S' find "$SMALL" -type f -printf '%s %p\n' >/dev/null
  t1=$(now_ns)
  find_times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.4f", (b-a)/1e9}')")
  find_cpu+=("$(cpu_of "$CPU_FILE")")

  fresh_out
  t0=$(now_ns)
  line=$(/usr/bin/time -o "$CPU_FILE" -f '%U %S' "$WALK" "$SMALL" "$OUT" 100)
  t1=$(now_ns)
  walk_times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.4f", (b-a)/1e9}')")
  walk_cpu+=("$(cpu_of "$CPU_FILE")")
  echo "run $i: find ${find_times[-1]} s (cpu ${find_cpu[-1]}), walk_lists ${walk_times[-1]} s (cpu ${walk_cpu[-1]}) ($line)"
done
find_med=$(printf '%s\n' "${find_times[@]}" | median)
walk_med=$(printf '%s\n' "${walk_times[@]}" | median)
find_cpu_med=$(printf '%s\n' "${find_cpu[@]}" | median)
walk_cpu_med=$(printf '%s\n' "${walk_cpu[@]}" | median)
ratio=$(awk -v w="$walk_med" -v f="$find_med" 'BEGIN {printf "%.3f", w/f}')
cpu_ratio=$(awk -v w="$walk_cpu_med" -v f="$find_cpu_med" 'BEGIN {printf "%.3f", (f > 0) ? w/f : 0}')
echo "median over $RUNS runs, $FILES_SMALL files: find $find_med s, walk_lists $walk_med s, walk/find $ratio (goal <= 1.0)"
echo "median cpu (user+sys): find $find_cpu_med s, walk_lists $walk_cpu_med s, walk/find $cpu_ratio"

# Peak memory: it must not grow with the number of files.
make_tree_once "$LARGE" "$FILES_LARGE"
find "$LARGE" -type f -printf '%s %p\n' >/dev/null
rss_of() { sed -n 's/.*peak_rss_kb=\([0-9]*\).*/\1/p'; }
fresh_out
small_line=$("$WALK" "$SMALL" "$OUT" 100)
fresh_out
large_line=$("$WALK" "$LARGE" "$OUT" 100)
find_large_kb=$( { /usr/bin/time -f '%M' find "$LARGE" -type f -printf '%s %p\n' >/dev/null; } 2>&1 | tail -1)
small_kb=$(rss_of <<<"$small_line")
large_kb=$(rss_of <<<"$large_line")
echo "memory $FILES_SMALL files: $small_line"
echo "memory $FILES_LARGE files: $large_line"
awk -v s="$small_kb" -v l="$large_kb" -v f="$find_large_kb" 'BEGIN {
  printf "peak RSS: %.1f MB at small, %.1f MB at large (large/small %.2f; goal < 32 MB); find at large %.1f MB (walk/find %.2f)\n",
    s/1024, l/1024, l/s, f/1024, l/f }'
fresh_out
