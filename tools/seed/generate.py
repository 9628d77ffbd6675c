#!/usr/bin/env python3
"""Generates the seed content database assets/radon0.12 from WordNet 3.0,
USDA SR24 and the Gene Ontology, and with --scale the large benchmark corpus.

Run from anywhere: python3 tools/seed/generate.py [--scale]
The output depends only on the pinned packages: two runs give identical bytes.
"""
import argparse
import os
import sqlite3
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))


def _pin_hash_seed():
    # str hashing is salted per process; pin it so that no set order can leak into the output
    if os.environ.get('PYTHONHASHSEED') != '0':
        env = dict(os.environ, PYTHONHASHSEED='0')
        os.execve(sys.executable, [sys.executable] + sys.argv, env)


def write_db(path, topics, references, index_rows, updatekey):
    tmp = path + '.tmp'
    if os.path.exists(tmp):
        os.remove(tmp)
    con = sqlite3.connect(tmp)
    con.execute('PRAGMA journal_mode=OFF')
    con.execute('PRAGMA synchronous=OFF')
    with open(os.path.join(REPO, 'tools', 'schema.sql'), encoding='utf-8') as f:
        con.executescript(f.read())
    con.executemany('INSERT INTO xenon_data (id, parent, title, body) VALUES (?, ?, ?, ?)', topics)
    con.executemany('INSERT INTO xenon_reference (id, title, body) VALUES (?, ?, ?)', references)
    con.executemany('INSERT INTO xenon_index (data_id, title) VALUES (?, ?)', index_rows)
    con.execute("INSERT INTO xenon_config (key, val) VALUES ('updatekey', ?)", (updatekey,))
    con.commit()
    con.close()
    os.replace(tmp, path)


def main():
    _pin_hash_seed()
    sys.path.insert(0, HERE)
    import bodies
    import build
    import images
    import licences
    import scale
    import sources

    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--cache', default=os.path.join(REPO, 'tools', 'out', 'cache'),
                    help='folder for the downloaded packages (default tools/out/cache)')
    ap.add_argument('--out', default=os.path.join(REPO, 'assets', 'radon0.12'))
    ap.add_argument('--scale', action='store_true',
                    help='also write the benchmark corpus (never committed)')
    ap.add_argument('--scale-out', default=os.path.join(REPO, 'tools', 'out', 'scale.db'))
    args = ap.parse_args()

    started = time.monotonic()
    roots = sources.fetch(args.cache)
    wn = sources.WordNet(roots['wordnet-base'])
    foods = sources.read_usda(roots['cronometer'])
    go = sources.GeneOntology(roots['r-bioc-go.db'])

    content = build.Content(wn, foods, go)
    content.build()
    for w in content.warnings:
        print('note:', w, file=sys.stderr)

    texts = licences.files(roots['wordnet-base'], go.release)
    composer = bodies.Composer(content, licences.reference_body(texts))
    composer.compose_all()
    composer.source_references(sources.PACKAGES)

    topics = [(t.id, t.parent.id if t.parent else None, t.title, t.body) for t in content.topics]
    refs = [(rid, title, body) for rid, (title, body) in sorted(composer.references.items())]
    index_rows = [(t.id, term) for t in content.topics for term in t.terms]
    updatekey = 'seed-wn30-sr24-go' + go.release.replace('-', '')

    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    write_db(args.out, topics, refs, index_rows, updatekey)

    lic_dir = os.path.join(os.path.dirname(args.out), 'LICENSES')
    os.makedirs(lic_dir, exist_ok=True)
    for name, text in texts.items():
        with open(os.path.join(lic_dir, name), 'w', encoding='utf-8', newline='\n') as f:
            f.write(text)
    images.write_all(os.path.join(os.path.dirname(args.out), 'Images'))

    links = sum(t.body.count('<a href=') for t in content.topics)
    print(f'topics {len(topics)}, index terms {len(index_rows)}, references {len(refs)}, '
          f'links in topic bodies {links}, foods with nutrient tables {len(content.food_topics)}')
    print(f'wrote {args.out} ({os.path.getsize(args.out)} bytes) '
          f'in {time.monotonic() - started:.1f} s')

    if args.scale:
        t0 = time.monotonic()
        s_topics, s_index = scale.expand(content, topics, index_rows)
        os.makedirs(os.path.dirname(args.scale_out), exist_ok=True)
        write_db(args.scale_out, s_topics, refs, s_index, updatekey)
        body_bytes = sum(len(t[3].encode('utf-8')) for t in s_topics)
        print(f'scale corpus: topics {len(s_topics)}, index terms {len(s_index)}, '
              f'bodies {body_bytes / 1e6:.0f} MB; wrote {args.scale_out} '
              f'({os.path.getsize(args.scale_out)} bytes) in {time.monotonic() - t0:.1f} s')


if __name__ == '__main__':
    main()
