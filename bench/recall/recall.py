#!/usr/bin/env python3
"""Picks rare words and phrases from each document's independently extracted
text, asks halyn and omindex's database (through quest) for each, and prints
the share found per format.

Usage: recall.py CORPUS_DIR TRUTH_DIR HALYN LIBRARY.ilb OMEGA_DB

A word is rare when no other document of the corpus holds it; three are
picked per document (CJK: three-character pieces of a run). A phrase is three
words in a row, separated by white space only, one of them held by at most
three documents. A query finds its document when the document is among the
hits. For halyn, a hit's snippet is also checked for the word.
"""
import collections
import concurrent.futures
import json
import os
import random
import re
import subprocess
import sys

CORPUS, TRUTH, HALYN, LIBRARY, OMEGA = sys.argv[1:6]
random.seed(15)
CJK = re.compile(r"[\u3040-\u30ff\u3400-\u4dbf\u4e00-\u9fff\uac00-\ud7af]")
WORD = re.compile(r"[^\W\d_]+")


def words_of(text):
    """The words of text that a reader would type whole: bounded by white
    space or plain punctuation, not by apostrophes, hyphens or digits."""
    out = []
    for m in WORD.finditer(text):
        before = text[m.start() - 1] if m.start() else " "
        after = text[m.end()] if m.end() < len(text) else " "
        word = m.group().lower()
        if before in "'’-\u2010\u00ad_" or after in "'’-\u2010\u00ad_" or \
                before.isdigit() or after.isdigit():
            continue
        out.append(word)
    return out


def cjk_pieces(word):
    runs = re.findall(r"[\u3040-\u30ff\u3400-\u4dbf\u4e00-\u9fff\uac00-\ud7af]+", word)
    return {r[i:i + 3] for r in runs for i in range(len(r) - 2)}


docs = []
for fmt in sorted(os.listdir(TRUTH)):
    for name in sorted(os.listdir(os.path.join(TRUTH, fmt))):
        text = open(os.path.join(TRUTH, fmt, name), encoding="utf-8").read()
        docs.append((fmt, os.path.join(fmt, name[:-4]), text))

df = collections.Counter()
doc_terms = []
for fmt, rel, text in docs:
    terms = set()
    for w in words_of(text):
        if CJK.search(w):
            terms |= cjk_pieces(w)
        elif 4 <= len(w) <= 40:
            terms.add(w)
    doc_terms.append(terms)
    df.update(terms)

queries = []  # (format, kind, relative path, query, word for the snippet)
PHRASE = re.compile(r"(?<![\w'’-])([^\W\d_]{3,})\s+([^\W\d_]{3,})\s+([^\W\d_]{3,})(?![\w'’-])")
for (fmt, rel, text), terms in zip(docs, doc_terms):
    rare = sorted(t for t in terms if df[t] == 1)
    for w in random.sample(rare, min(3, len(rare))):
        queries.append((fmt, "word", rel, w, w))
    phrases = [m.groups() for m in PHRASE.finditer(text)
               if not any(CJK.search(g) for g in m.groups())
               and min(df.get(g.lower(), 0) or 99 for g in m.groups()) <= 3]
    if phrases:
        p = random.choice(phrases)
        queries.append((fmt, "phrase", rel, '"%s"' % " ".join(p), None))


def ask_halyn(query):
    r = subprocess.run([HALYN, "search", LIBRARY, query, "--max", "100", "--json"],
                       capture_output=True, check=False)
    try:
        hits = json.loads(r.stdout.decode("utf-8", "replace"))["hits"]
    except (ValueError, KeyError):
        return {}
    return {os.path.relpath(h["path"], CORPUS): h.get("snippet", "") for h in hits}


def ask_omega(query):
    r = subprocess.run(["quest", "-d", OMEGA, "-m", "100", "-f", "default,cjk_ngram", query],
                       capture_output=True, check=False)
    return {m.group(1).lstrip("/")
            for m in re.finditer(r"^url=(.*)$", r.stdout.decode("utf-8", "replace"), re.M)}


def run(q):
    fmt, kind, rel, query, word = q
    halyn = ask_halyn(query)
    omega = ask_omega(query)
    snippet = halyn.get(rel)
    # CJK matches are marked a character at a time: the markers go first. A
    # word longer than the index's 32 bytes shows cut to them.
    shown = word.encode("utf-8")[:32].decode("utf-8", "ignore") if word else None
    shows = snippet is not None and word is not None and \
        shown in snippet.replace("[", "").replace("]", "").lower()
    return fmt, kind, rel in halyn, rel in omega, snippet is not None and word is not None, shows


with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
    results = list(pool.map(run, queries))

table = collections.defaultdict(lambda: [0, 0, 0, 0, 0])
misses = collections.defaultdict(list)
for q, (fmt, kind, found_h, found_o, has_snippet, shows) in zip(queries, results):
    for key in ((fmt, kind), ("all", kind)):
        row = table[key]
        row[0] += 1
        row[1] += found_h
        row[2] += found_o
        row[3] += has_snippet
        row[4] += shows
    if not found_h:
        misses[fmt].append(q[3] + " in " + q[2] + (" (omindex finds it)" if found_o else ""))


def pct(n, d):
    return "%6.1f" % (100.0 * n / d) if d else "     -"


formats = sorted({f for f, _ in table if f != "all"}) + ["all"]
print("%-8s %6s %8s %8s %8s %8s %8s %8s %9s" % ("format", "docs", "words", "halyn%", "omindex%",
                                                  "phrases", "halyn%", "omindex%", "snippet%"))
ndocs = collections.Counter(f for f, _, _ in docs)
ndocs["all"] = len(docs)
for f in formats:
    w = table[(f, "word")]
    p = table[(f, "phrase")]
    print("%-8s %6d %8d %8s %8s %8d %8s %8s %9s" % (
        f, ndocs[f], w[0], pct(w[1], w[0]), pct(w[2], w[0]), p[0], pct(p[1], p[0]),
        pct(p[2], p[0]), pct(w[4], w[3])))
print("\nsnippet%: of the word hits halyn found, those whose snippet shows the word")
cjk = [(q, r) for q, r in zip(queries, results) if q[1] == "word" and CJK.search(q[3]) and r[4]]
if cjk:
    print("         (CJK words: %s of %d)" % (pct(sum(r[5] for _, r in cjk), len(cjk)).strip() + "%",
                                          len(cjk)))
if os.environ.get("RECALL_SHOW_MISSES"):
    for f in sorted(misses):
        print("\nhalyn misses in %s:" % f)
        for m in misses[f][:20]:
            print("  " + m)
