#!/bin/sh
# Peak memory and time of wdIndexerW on single large files: a sparse file
# (a word, then zeros) and a text file of random words, each the only file of
# its list. The indexer must stay under 512 MB whatever one file's size.
# Usage: bench/indexer/large-file.sh [BUILD_FOLDER] [SPARSE_MB] [TEXT_MB]
# (defaults: build, 3072, 256). Needs GNU time (/usr/bin/time) and python3.
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-$ROOT/build}
SPARSE_MB=${2:-3072}
TEXT_MB=${3:-256}
INDEXER=$BUILD/bin/wdIndexerW
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export WENDRAKE_USER_HIVE=$WORK/user.reg WENDRAKE_MACHINE_HIVE=$WORK/machine.reg

printf 'sparseword ' > "$WORK/sparse.bin"
truncate -s "${SPARSE_MB}M" "$WORK/sparse.bin"
python3 - "$WORK/text.txt" "$TEXT_MB" <<'PY'
import random, sys
random.seed(7)
words = [''.join(random.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(random.randint(3, 10)))
         for _ in range(200000)]
with open(sys.argv[1], 'w') as f:
    while f.tell() < int(sys.argv[2]) << 20:
        f.write(' '.join(random.choices(words, k=100000)) + '\n')
PY

for name in sparse.bin text.txt; do
    printf '%s\r\n' "$WORK/$name" > "$WORK/list.txt"
    cat > "$WORK/task.WendrakeTask" <<XML
<WendrakeIndexTask><Item><IndexName>bench</IndexName><IndexPath>$WORK/index</IndexPath><Actions>Create Add </Actions><FileListName>$WORK/list.txt</FileListName></Item></WendrakeIndexTask>
XML
    rm -rf "$WORK/index"
    /usr/bin/time -f "$name: %e s, peak %M KB, exit %x" "$INDEXER" /t "$WORK/task.WendrakeTask"
done
