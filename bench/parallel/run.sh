#!/bin/sh
# A whole indexing job of halyn beside omindex and recollindex, back to back
# on one corpus made from Debian documentation packages (HTML, text and
# PDF): wall time, CPU use ((user + sys) / wall), peak memory of the largest
# process and index size for each tool, and halyn's ratios to the others.
# Usage: bench/parallel/run.sh [BUILD_FOLDER] [HALYN_INDEX_OPTIONS...]
#   BUILD_FOLDER defaults to build; the options go to `halyn index`
#   (for example --jobs 1 to see one core).
# Needs apt-get (network) once; the corpus stays in bench/corpus/parallel.
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-$ROOT/build}
[ $# -gt 0 ] && shift
BUILD=$(cd "$BUILD" && pwd)
CORPUS=$ROOT/bench/corpus/parallel
OUT=$ROOT/bench/out/parallel
# The documentation packages: HTML and text, and PDF manuals.
PACKAGES=${BENCH_PACKAGES:-"python3.11-doc postgresql-doc-15 qtbase5-doc-html r-doc-pdf octave-doc pari-doc gnuplot-doc asymptote-doc maxima-doc"}

need() {  # command, Debian package
    command -v "$1" >/dev/null 2>&1 || apt-get install -y "$2" >/dev/null
}
need omindex xapian-omega
need recollindex recoll
need pdftotext poppler-utils
[ -x /usr/bin/time ] || apt-get install -y time >/dev/null

if [ ! -d "$CORPUS/files" ]; then
    rm -rf "$CORPUS/unpacked"
    mkdir -p "$CORPUS/debs" "$CORPUS/unpacked"
    ls "$CORPUS"/debs/*.deb >/dev/null 2>&1 || (cd "$CORPUS/debs" && apt-get download $PACKAGES)
    for deb in "$CORPUS"/debs/*.deb; do dpkg-deb -x "$deb" "$CORPUS/unpacked"; done
    # Regular files of the kinds every tool reads, copied (not linked) so
    # each tool sees the same plain tree.
    mkdir -p "$CORPUS/files"
    (cd "$CORPUS/unpacked" &&
        find . -type f \( -name '*.html' -o -name '*.htm' -o -name '*.txt' -o -name '*.pdf' \) -print0 |
        xargs -0 cp --parents -t "$CORPUS/files")
fi
FILES=$(find "$CORPUS/files" -type f | wc -l)
PDFS=$(find "$CORPUS/files" -type f -name '*.pdf' | wc -l)
MB=$(du -sm "$CORPUS/files" | cut -f1)

rm -rf "$OUT"
mkdir -p "$OUT/home" "$OUT/recoll"
# halyn keeps its settings and library list in hives of its own here.
export HOME="$OUT/home" XDG_CONFIG_HOME="$OUT/home/config" XDG_DATA_HOME="$OUT/home/data"
export WENDRAKE_USER_HIVE="$OUT/home/user.reg" WENDRAKE_MACHINE_HIVE="$OUT/home/machine.reg"
cat > "$OUT/recoll/recoll.conf" <<CONF
topdirs = $CORPUS/files
dbdir = $OUT/recoll/xapiandb
CONF

measure() {  # name, index folders (a glob), command...: one row of figures
    name=$1; index=$2; shift 2
    sync
    /usr/bin/time -f "%e %U %S %M" -o "$OUT/$name.time" "$@" > "$OUT/$name.out" 2>&1 ||
        { echo "$name failed; see $OUT/$name.out" >&2; exit 1; }
    read -r wall user sys kb < "$OUT/$name.time"
    size=$(du -cm $index | tail -1 | cut -f1)
    echo "$name $wall $user $sys $((kb / 1024)) $size" >> "$OUT/rows"
}

: > "$OUT/rows"
# halyn on every core, then on one (as before it had threads) for the ratio.
measure halyn "$OUT/halyn/*_index" "$BUILD/bin/halyn" index --collection bench \
    --output "$OUT/halyn" --folder "$CORPUS/files<+>" --mb 4000 "$@"
measure halyn-jobs-1 "$OUT/halyn1/*_index" "$BUILD/bin/halyn" index --collection bench \
    --output "$OUT/halyn1" --folder "$CORPUS/files<+>" --mb 4000 --jobs 1 "$@"
measure omindex "$OUT/omega" omindex --db "$OUT/omega" --url / "$CORPUS/files"
measure recollindex "$OUT/recoll/xapiandb" recollindex -c "$OUT/recoll" -z

echo "corpus: $FILES files ($PDFS PDF), $MB MB; $(nproc) cores"
echo "| tool | wall (s) | CPU use | peak memory (MB) | index size (MB) |"
echo "|---|---|---|---|---|"
awk '{ printf "| %s | %.1f | %d %% | %d | %d |\n", $1, $2, ($3 + $4) * 100 / $2, $5, $6 }' "$OUT/rows"
awk '$1 == "halyn" { h = $2 } $1 == "halyn-jobs-1" { h1 = $2 } $1 == "omindex" { o = $2 }
     $1 == "recollindex" { r = $2 }
     END { printf "halyn / omindex wall: %.2f\nhalyn / recollindex wall: %.2f\n", h / o, h / r
           printf "halyn / halyn --jobs 1 wall: %.2f\n", h / h1 }' "$OUT/rows"
