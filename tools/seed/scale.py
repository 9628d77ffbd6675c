"""The benchmark corpus: the seed content recombined into a much larger database.

Every topic below the roots is repeated in further volumes (ids k * 100000 +
the seed id) whose links stay inside the volume; each copy also carries the
text of some of the topics it links to, so that bodies and the index grow to
the sizes that the benchmarks need. Roots and pathway topics keep their ids.
"""
import re

import curation as C

TARGET_TOPICS = 30000
TARGET_BODY_BYTES = 180_000_000
ID_STRIDE = 100_000

FIXED = {r[0] for r in C.ROOTS} | {p[0] for p in C.PATHWAYS}
HREF = re.compile(r'href="(\d+)"')
CITATION = re.compile(r' <a href="#ref-\d+">\[\d+\]</a>')
REFS = re.compile(r'<p>&nbsp;</p><div class="ref-container">.*?</div>$', re.S)


def expand(content, topics, index_rows):
    seed_ids = {t[0] for t in topics}
    movable = [t for t in topics if t[0] not in FIXED]
    volumes = -(-(TARGET_TOPICS - len(topics)) // len(movable)) + 1   # ceil, plus one spare
    base_bytes = sum(len(t[3].encode('utf-8')) for t in topics)
    copies = len(movable) * (volumes - 1)
    extra_per_topic = max(0, (TARGET_BODY_BYTES - base_bytes * volumes) // max(copies, 1))

    # text of each topic without its reference list, for appending elsewhere
    plain = {t[0]: REFS.sub('', t[3]) for t in topics}
    linked = {t[0]: [int(x) for x in HREF.findall(t[3]) if int(x) in seed_ids and int(x) != t[0]]
              for t in topics}
    by_id = {t[0]: t for t in topics}
    movable_ids = [t[0] for t in movable]

    out = list(topics)
    index = list(index_rows)
    for k in range(1, volumes):
        def remap(m, k=k):
            n = int(m.group(1))
            if n in seed_ids and n not in FIXED:
                return f'href="{k * ID_STRIDE + n}"'
            return m.group(0)

        for pos, (tid, parent, title, body) in enumerate(movable):
            related = linked[tid][k % max(len(linked[tid]), 1):] + linked[tid]
            extra, size, step = [], 0, 0
            while size < extra_per_topic:
                if related:
                    rid = related[step % len(related)]
                else:   # a leaf without links borrows from its neighbours in id order
                    rid = movable_ids[(pos + k * 7 + step) % len(movable_ids)]
                piece = (f'<div class="Subheadinghdk">Related: {by_id[rid][2]}</div>'
                         + CITATION.sub('', plain[rid]))
                step += 1
                grow = len(piece.encode('utf-8'))
                if size and size + grow > extra_per_topic:
                    if step > 8:
                        break
                    continue    # too long to fit: try the next related topic
                extra.append(piece)
                size += grow
            new_body = body.replace('<p>&nbsp;</p><div class="ref-container">',
                                    ''.join(extra) + '<p>&nbsp;</p><div class="ref-container">', 1)
            # Topics outside the tree (no parent) stay outside it in every volume.
            new_parent = parent if parent is None or parent in FIXED else k * ID_STRIDE + parent
            out.append((k * ID_STRIDE + tid, new_parent, f'{title} (volume {k + 1})',
                        HREF.sub(remap, new_body)))
        for data_id, term in index_rows:
            if data_id not in FIXED:
                index.append((k * ID_STRIDE + data_id, f'{term} (volume {k + 1})'))
    return out, index
