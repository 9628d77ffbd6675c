#!/usr/bin/env python3
"""Prints the editor's figures of a seed database: warnings, silence lines, tables and
portions, topics per category, thin topics, index synonyms and wrong-sense links.

Run: python3 tools/seed/counts.py [assets/radon0.12]
"""
import html
import os
import re
import sqlite3
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))

WARNING = 'Images/Warning%20sign.png'
SILENCE = 'The sources describe no harm'
CAUTION = '<b>Caution.</b>'
TABLE = '>Nutrients per 100 g<'
PORTION = '<th align="right">Per portion'

# anchor text, title of the topic it must not lead to (the senses an editor found wrong)
TRAPS = [
    ('custard apples', 'Apple'), ('custard apple', 'Apple'), ('betel nuts', None),
    ('cuneiform bones', None), ('poison', None), ('redness', 'Inflammation'),
    ('aids', 'AIDS'), ('aid', 'AIDS'), ('balls', 'Testis'), ('ball', 'Testis'),
    ('dose', 'Venereal disease'), ('burns', 'Burn (pain)'), ('burn', 'Burn (pain)'),
    ('cuneiform bones', 'Triquetral'),
]
# words of a longer compound that must never be linked on their own
COMPOUND_TRAPS = [('custard', 'apple'), ('betel', 'nut'), ('cuneiform', 'bone'), ('poison', 'ivy'),
                  ('poison', 'oak'), ('poison', 'sumac')]


def text_of(body):
    body = body.split('<div class="ref-container">')[0]
    return html.unescape(re.sub(r'<[^>]+>', ' ', body)).split()


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(REPO, 'assets', 'radon0.12')
    db = sqlite3.connect(f'file:{path}?mode=ro', uri=True)
    topics = {i: (p, t, b) for i, p, t, b in db.execute('SELECT id, parent, title, body FROM xenon_data')}
    index = list(db.execute('SELECT data_id, title FROM xenon_index'))
    by_title = {t: i for i, (_p, t, _b) in topics.items()}

    def under(i, anc):
        seen = set()
        while i in topics and topics[i][0] is not None and i not in seen:
            seen.add(i)
            i = topics[i][0]
            if i == anc:
                return True
        return False

    def is_group(i):
        return ': ' in topics[i][1] and '</b>: ' not in topics[i][2]

    cats = {i: t for i, (p, t, _b) in topics.items() if p in (830, 6, 3245, 5229)}
    print('topics', len(topics))
    print('warned topics', sum(WARNING in b for _p, _t, b in topics.values()))
    print('topics with a caution quoted from other entries', sum(CAUTION in b for _p, _t, b in topics.values()))
    plantish = [i for i in topics if any(under(i, by_title.get(c, -1)) for c in
                ('Medicinal Plants', 'Poisonous Plants', 'Poisonous Fungi', 'Other Plants')) or under(i, 6)]
    plantish = [i for i in plantish if not is_group(i) and i not in cats]
    print('plant, fungus and plant-food topics', len(plantish),
          '- warned', sum(WARNING in topics[i][2] for i in plantish),
          '- with the silence line', sum(SILENCE in topics[i][2] for i in plantish),
          '- with neither', sum(WARNING not in topics[i][2] and SILENCE not in topics[i][2] for i in plantish))
    for c in ('Poisonous Plants', 'Poisonous Fungi', 'Poisons', 'Heavy Metals'):
        if c in by_title:
            n = sum(under(i, by_title[c]) and not is_group(i) for i in topics)
            print(f'topics under {c}', n)
    print('foods with nutrient tables', sum(TABLE in b for _p, _t, b in topics.values()),
          '- with a per-portion column', sum(PORTION in b for _p, _t, b in topics.values()))
    for ci, ct in sorted(cats.items(), key=lambda x: (topics[x[0]][0], x[1])):
        n = sum(under(i, ci) and not is_group(i) for i in topics)
        print(f'  category {topics[topics[ci][0]][1]} / {ct}: {n}')
    thin = [i for i, (_p, t, b) in topics.items() if '</b>: ' in b and len(text_of(b)) < 25]
    print('thin topics (fewer than 25 words before the references)', len(thin))
    titles = {i: t.lower() for i, (_p, t, _b) in topics.items()}
    syn = [(i, term) for i, term in index if term.lower() != titles.get(i)]
    print('index terms', len(index), '- synonyms (other than the title)', len(syn))
    indexed = {(i, term.lower()) for i, term in index}
    indexed_plain = {(i, term.lower().replace(f' ({topics[i][1].lower()})', '')) for i, term in index}
    missing = 0
    for i, (_p, _t, b) in topics.items():
        m = re.search(r'<div class="hdkalsoknown"><b>Also known as:</b> ([^<]*)</div>', b)
        if m:
            for name in html.unescape(m.group(1)).split(', '):
                if (i, name.lower()) not in indexed and (i, name.lower()) not in indexed_plain:
                    missing += 1
    print('"Also known as" names not in the index (symbols and atomic numbers included)', missing)
    targets = {}
    for i, term in index:
        targets.setdefault(term.lower(), set()).add(i)
    print('index labels leading to more than one topic', sum(len(v) > 1 for v in targets.values()))
    link = re.compile(r'<a href="(\d+)">([^<]*)</a>(\s+[A-Za-z]+)?')
    hits = []
    for i, (_p, t, b) in topics.items():
        for m in link.finditer(b):
            anchor, target = m.group(2), topics.get(int(m.group(1)), (0, '', ''))[1]
            nxt = (m.group(3) or '').strip().lower()
            for a, bad in TRAPS:
                if anchor == a and (bad is None or target == bad) and not (a == 'poison' and not nxt):
                    if a != 'poison' or nxt in ('ivy', 'oak', 'sumac'):
                        hits.append(f'{t}: {anchor} -> {target}')
            for first, second in COMPOUND_TRAPS:
                if anchor.lower() == first and nxt.rstrip('s') == second:
                    hits.append(f'{t}: {anchor} {nxt} -> {target}')
    print('wrong-link trap hits', len(sorted(set(hits))))
    for h in sorted(set(hits))[:30]:
        print('   ', h)


if __name__ == '__main__':
    main()
