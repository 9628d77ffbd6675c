#!/usr/bin/env python3
"""Writes fuzzing seeds from real topic bodies of the seed database.

usage: make_corpus.py DATABASE LANGUAGE_CSV OUT_DIR [COUNT]

OUT_DIR/<target>/ gets one file per body, in the input layout that target
reads (see tests/fuzz/fuzz_targets.h).
"""
import html
import os
import random
import re
import sqlite3
import sys

TAG = re.compile(r"<[^>]*>")


def visible_words(body):
    text = html.unescape(TAG.sub(" ", body))
    return [w for w in text.split() if w]


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    database, languages, out = sys.argv[1:4]
    count = int(sys.argv[4]) if len(sys.argv) > 4 else 200
    rng = random.Random(17)

    with sqlite3.connect(f"file:{database}?mode=ro", uri=True) as db:
        rows = db.execute("SELECT id, body FROM xenon_data WHERE body IS NOT NULL AND body != '' "
                          "ORDER BY length(body) DESC").fetchall()
    # The largest few, then a spread over the rest.
    picked = rows[:10] + rng.sample(rows[10:], min(len(rows) - 10, max(0, count - 10)))

    for topic_id, body in picked:
        data = body.encode("utf-8")
        name = f"topic_{topic_id}"
        words = visible_words(body) or ["a"]
        start = rng.randrange(len(words))
        query = words[start] if rng.random() < 0.8 else ""
        selection = " ".join(words[start:start + rng.randint(1, 6)])

        write(os.path.join(out, "html_prepare"), name, query.encode("utf-8") + b"\n" + data)
        write(os.path.join(out, "visible_text"), name, data)
        write(os.path.join(out, "annotations"), name,
              bytes([rng.randrange(256)]) + selection.encode("utf-8") + b"\n" + data)
        write(os.path.join(out, "render_adapter"), name,
              bytes([rng.randrange(256) | 0x80, rng.randrange(1, 256)]) + data)

    with open(languages, "rb") as f:
        shipped = f.read()
    write(os.path.join(out, "language_list"), "shipped", shipped)
    write(os.path.join(out, "language_list"), "crlf", shipped.replace(b"\n", b"\r\n"))
    write(os.path.join(out, "language_list"), "extra_fields", b"English;en;x\n  Deutsch ; de \nX;")


if __name__ == "__main__":
    main()
