#!/usr/bin/env bash
# Recall of halyn beside omindex on one corpus: documents that Debian
# packages ship or that are made here from them (HTML, text, PDF, legacy
# encodings, OOXML and OpenDocument files). Rare words and phrases are picked
# from each document's text as independent extractors read it (pdftotext,
# Python's html.parser, zipfile with ElementTree, Python's codecs), then
# searched with `halyn search` and with quest over omindex's database. Prints
# the share of queries that find their document, per format.
# Usage: bench/recall/run.sh [BUILD_FOLDER]   (default: build)
# RECALL_SHOW_MISSES=1 lists the queries halyn misses.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-$ROOT/build}
HALYN=$BUILD/bin/halyn
HERE=$ROOT/bench/recall

# The tools this benchmark runs beside the project's own.
"$ROOT/scripts/install-deps.sh" poppler-utils xapian-omega xapian-tools groff-base ghostscript \
    man-db python3
[ -x "$HALYN" ] || { echo "build halyn and wdIndexerW first: $HALYN" >&2; exit 2; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export WENDRAKE_USER_HIVE=$WORK/user.reg WENDRAKE_MACHINE_HIVE=$WORK/machine.reg

echo "== making the corpus"
python3 "$HERE/make_corpus.py" "$WORK/corpus" "$WORK/truth"
echo "$(find "$WORK/corpus" -type f | wc -l) documents, $(du -sh "$WORK/corpus" | cut -f1)"

echo "== halyn index"
start=$(date +%s.%N)
"$HALYN" index --collection recall --output "$WORK/halyn" --folder "$WORK/corpus<+>" >/dev/null
halyn_s=$(python3 -c "print($(date +%s.%N) - $start)")

echo "== omindex"
start=$(date +%s.%N)
# CJK text is indexed as n-grams, as halyn does.
XAPIAN_CJK_NGRAM=1 omindex --db "$WORK/omega" --url / "$WORK/corpus" >/dev/null 2>"$WORK/omindex.err" || true
omega_s=$(python3 -c "print($(date +%s.%N) - $start)")
printf 'indexing time: halyn %.1f s, omindex %.1f s (ratio %.2f)\n' "$halyn_s" "$omega_s" \
    "$(python3 -c "print($halyn_s / $omega_s)")"

echo "== queries"
python3 "$HERE/recall.py" "$WORK/corpus" "$WORK/truth" "$HALYN" "$WORK/halyn/recall_lib.ilb" \
    "$WORK/omega"
