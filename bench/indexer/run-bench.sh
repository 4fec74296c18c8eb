#!/bin/sh
# Speed and memory of wdIndexerW beside omindex and a bare TermGenerator loop,
# on the HTML and text files of three Debian documentation packages, and the
# peak memory of wdIndexerW on a list holding one 2 GB text file.
# Usage: bench/indexer/run-bench.sh [BUILD_FOLDER]   (default: build)
# Needs apt-get download (network) once; the corpus stays in bench/corpus.
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-$ROOT/build}
CORPUS=$ROOT/bench/corpus
OUT=$ROOT/bench/out
INDEXER=$BUILD/bin/wdIndexerW
mkdir -p "$CORPUS/debs" "$OUT"

if [ ! -d "$CORPUS/files" ]; then
    (cd "$CORPUS/debs" && apt-get download python3.11-doc postgresql-doc-15 qtbase5-doc-html)
    mkdir -p "$CORPUS/unpacked"
    for deb in "$CORPUS"/debs/*.deb; do dpkg -x "$deb" "$CORPUS/unpacked"; done
    # Only the HTML and text files, copied so every tool sees the same tree.
    mkdir -p "$CORPUS/files"
    (cd "$CORPUS/unpacked" && find . -type f \( -name '*.html' -o -name '*.htm' -o -name '*.txt' \) -print0 |
        xargs -0 cp --parents -t "$CORPUS/files")
fi
command -v omindex >/dev/null 2>&1 || sudo apt-get install -y xapian-omega || apt-get install -y xapian-omega

find "$CORPUS/files" -type f | sort > "$OUT/list.txt"
FILES=$(wc -l < "$OUT/list.txt")
BYTES=$(xargs -d '\n' cat < "$OUT/list.txt" | wc -c)

g++ -O2 -std=c++20 "$ROOT/bench/indexer/bare_loop.cpp" -o "$OUT/bare_loop" $(pkg-config --cflags --libs xapian-core)

task() {  # task file for index $1 from list $2
    cat > "$OUT/$1.WendrakeTask" <<XML
<?xml version="1.0" encoding="UTF-8" ?>
<WendrakeIndexTask>
	<Item>
		<IndexName>$1</IndexName>
		<IndexPath>$OUT/$1</IndexPath>
		<Actions>Create Add </Actions>
		<FileListName>$2</FileListName>
		<IncludeFilters></IncludeFilters>
		<ExcludeFilters></ExcludeFilters>
		<WhatToIndex></WhatToIndex>
	</Item>
</WendrakeIndexTask>
XML
}

measure() {  # name, command...: prints seconds and peak RSS in MB
    name=$1; shift
    rm -rf "$OUT/$name"
    /usr/bin/time -f "%e %M" -o "$OUT/$name.time" "$@" > "$OUT/$name.stdout" 2> "$OUT/$name.stderr"
    read secs kb < "$OUT/$name.time"
    echo "$name $secs $((kb / 1024))"
}

echo "corpus: $FILES files, $BYTES bytes"
task wd_index "$OUT/list.txt"
W=$(measure wd_index "$INDEXER" /t "$OUT/wd_index.WendrakeTask")
O=$(measure omega_index omindex --db "$OUT/omega_index" --url / "$CORPUS/files")
B=$(measure bare_index "$OUT/bare_loop" "$OUT/list.txt" "$OUT/bare_index")
for line in "$W" "$O" "$B"; do
    set -- $line
    echo "$1: $2 s, peak $3 MB, $(echo "$BYTES / 1048576 / $2" | bc -l | cut -c1-6) MB/s, $(echo "$FILES / $2" | bc -l | cut -c1-7) docs/s"
done
set -- $W; WS=$2; set -- $O; OS=$2; set -- $B; BS=$2
echo "wdIndexerW / omindex time: $(echo "$WS / $OS" | bc -l | cut -c1-5)"
echo "wdIndexerW / bare loop time: $(echo "$WS / $BS" | bc -l | cut -c1-5)"

# One 2 GB text file made of the corpus's text files repeated.
if [ ! -f "$CORPUS/huge.txt" ]; then
    find "$CORPUS/files" -name '*.txt' | head -200 | xargs cat > "$OUT/seed.txt"
    : > "$CORPUS/huge.txt"
    while [ "$(stat -c %s "$CORPUS/huge.txt")" -lt 2147483648 ]; do cat "$OUT/seed.txt" >> "$CORPUS/huge.txt"; done
fi
echo "$CORPUS/huge.txt" > "$OUT/huge_list.txt"
task huge_index "$OUT/huge_list.txt"
H=$(measure huge_index "$INDEXER" /t "$OUT/huge_index.WendrakeTask")
set -- $H
echo "one 2 GB text file: $2 s, peak $3 MB"
