"""Licence notices of the sources, for assets/LICENSES/ and for the database."""
import html
import os
import re

from sources import WORDNET_DIR  # noqa: F401  (documents where the notice comes from)


def wordnet_licence(root):
    """The WordNet 3.0 licence as Debian ships it, disclaimer included, verbatim."""
    path = os.path.join(root, 'usr/share/doc/wordnet-base/copyright')
    text = open(path, encoding='utf-8').read()
    m = re.search(r'^License: WordNet3\.0\n((?: .*\n)+)', text, re.M)
    if not m:
        raise SystemExit('WordNet licence not found in ' + path)
    lines = []
    for line in m.group(1).splitlines():
        line = line[1:]
        lines.append('' if line == '.' else line)
    return '\n'.join(lines).strip() + '\n'


USDA_NOTE = """\
USDA National Nutrient Database for Standard Reference, Release 24

Source: U.S. Department of Agriculture, Agricultural Research Service. 2011.
USDA National Nutrient Database for Standard Reference, Release 24.
Nutrient Data Laboratory.

The nutrient values in this encyclopedia (per 100 g of edible portion) and
the household measures with their gram weights are taken from the Release 24
data files as shipped in the Debian package cronometer (usda_sr24.jar); the
values per portion are the values per 100 g scaled to the gram weight of the
first measure Release 24 lists for the food. Units are those of the Release 24
documentation.

Licence: public domain. USDA food composition data is in the public domain
and there is no copyright. As a work of the United States Government it is
not subject to copyright protection in the United States (17 U.S.C. 105).
"""

GO_NOTE = """\
Gene Ontology, release {release} (go-basic)

The pathway topics use biological-process terms of the Gene Ontology: their
names, definitions, synonyms and relations.

Attribution: Gene Ontology data by the Gene Ontology Consortium
(geneontology.org), release {release}, read from the GO.sqlite file of the
Bioconductor package GO.db 3.16.0 as shipped in the Debian package
r-bioc-go.db. The terms were selected and reformatted as HTML; definitions
are quoted unchanged.

Licence: Creative Commons Attribution 4.0 International (CC BY 4.0),
https://creativecommons.org/licenses/by/4.0/

Citations:
- Ashburner M. et al. Gene ontology: tool for the unification of biology.
  Nature Genetics 25(1):25-29 (2000).
- The Gene Ontology Consortium. The Gene Ontology resource: enriching a GOld
  mine. Nucleic Acids Research 49(D1):D325-D334 (2021).
"""

WORDNET_HEADER = """\
WordNet 3.0

The definitions, examples, synonyms and relations of most topics come from
the noun database of WordNet 3.0 (Debian package wordnet-base), selected,
reformatted as HTML and arranged into categories; the glosses are quoted
unchanged. The licence below applies to that data, modified as it is here.

"""


def files(wn_root, go_release):
    return {
        'WordNet-3.0.txt': WORDNET_HEADER + wordnet_licence(wn_root),
        'USDA-SR24.txt': USDA_NOTE,
        'GeneOntology-CC-BY-4.0.txt': GO_NOTE.format(release=go_release),
    }


def esc(text):
    return html.escape(text, quote=False)


def join_lines(lines):
    # a word hyphenated at the end of a line is joined without a space
    out = ''
    for line in lines:
        out += line if (not out or out.endswith('-')) else ' ' + line
    return out


def reference_body(texts):
    """The licence texts as one HTML reference, each file under its own heading."""
    out = ['<p>The content of this encyclopedia is compiled from three sources. Their licences '
           'and notices follow in full.</p>']
    for name in ('WordNet-3.0.txt', 'USDA-SR24.txt', 'GeneOntology-CC-BY-4.0.txt'):
        title, _, rest = texts[name].partition('\n')
        out.append(f'<div class="hdksubsubheading">{html.escape(title, quote=False)}</div>')
        for para in re.split(r'\n\s*\n', rest.strip()):
            head, items = [], []
            for line in para.split('\n'):
                if line.startswith('- '):
                    items.append(line[2:].strip())
                elif items:
                    items[-1] += ' ' + line.strip()
                else:
                    head.append(line.strip())
            if head:
                out.append(f'<p>{esc(join_lines(head))}</p>')
            for item in items:
                out.append(f'<p class="hdkbullet1"><span class="bullet_black">&nbsp;</span>{esc(item)}</p>')
    return ''.join(out)
