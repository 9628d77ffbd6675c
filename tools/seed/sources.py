"""Fetching and reading the three upstream data sets.

Every package is pinned: a new Debian revision may change the data and with
it the committed database, so a version bump is a deliberate edit here.
"""
import os
import re
import sqlite3
import subprocess
import zipfile
import xml.etree.ElementTree as ET

PACKAGES = {
    'wordnet-base': '1:3.0-37',
    'cronometer': '0.9.9+dfsg1-1',
    'r-bioc-go.db': '3.16.0-1',
}

WORDNET_DIR = 'usr/share/wordnet'
USDA_JAR = 'usr/share/cronometer/usda_sr24.jar'
GO_SQLITE = 'usr/lib/R/site-library/GO.db/extdata/GO.sqlite'


def fetch(cache):
    """Downloads (once) and unpacks each pinned package; returns name -> root folder."""
    os.makedirs(cache, exist_ok=True)
    roots = {}
    for name, version in PACKAGES.items():
        root = os.path.join(cache, 'x_' + name)
        marker = os.path.join(root, '.unpacked-' + version.replace(':', '_'))
        if not os.path.exists(marker):
            debs = [f for f in os.listdir(cache)
                    if f.startswith(name + '_') and f.endswith('.deb')
                    and _deb_version(f) == version]
            if not debs:
                subprocess.run(['apt-get', 'download', f'{name}={version}'],
                               cwd=cache, check=True)
                debs = [f for f in os.listdir(cache)
                        if f.startswith(name + '_') and f.endswith('.deb')
                        and _deb_version(f) == version]
            if len(debs) != 1:
                raise SystemExit(f'cannot find the .deb of {name} {version} in {cache}')
            os.makedirs(root, exist_ok=True)
            subprocess.run(['dpkg-deb', '-x', os.path.join(cache, debs[0]), root], check=True)
            open(marker, 'w').close()
        roots[name] = root
    return roots


def _deb_version(filename):
    # name_version_arch.deb, with ':' written as '%3a' by apt
    parts = filename[:-4].split('_')
    return parts[1].replace('%3a', ':') if len(parts) == 3 else None


# ---------------------------------------------------------------- WordNet

LEXNAMES = [
    'adj.all', 'adj.pert', 'adv.all', 'noun.Tops', 'noun.act', 'noun.animal',
    'noun.artifact', 'noun.attribute', 'noun.body', 'noun.cognition',
    'noun.communication', 'noun.event', 'noun.feeling', 'noun.food',
    'noun.group', 'noun.location', 'noun.motive', 'noun.object', 'noun.person',
    'noun.phenomenon', 'noun.plant', 'noun.possession', 'noun.process',
    'noun.quantity', 'noun.relation', 'noun.shape', 'noun.state',
    'noun.substance', 'noun.time',
]


class Synset:
    __slots__ = ('offset', 'lexname', 'lemmas', 'pointers', 'definition', 'examples', 'lex_ids',
                 'corrected')

    def __init__(self, offset, lexname, lemmas, pointers, definition, examples, lex_ids=None):
        self.offset = offset
        self.lexname = lexname
        self.lemmas = lemmas          # display forms, underscores turned to spaces
        self.lex_ids = lex_ids or [0] * len(lemmas)
        self.corrected = None         # the gloss as WordNet has it, when corrected
        self.pointers = pointers      # list of (symbol, offset) for noun targets
        self.definition = definition
        self.examples = examples

    def targets(self, *symbols):
        return [o for s, o in self.pointers if s in symbols]

    @property
    def key(self):
        return f'{self.offset:08d}-n'


class WordNet:
    """The noun part of WordNet 3.0 in the wndb format."""

    def __init__(self, root):
        folder = os.path.join(root, WORDNET_DIR)
        self.synsets = {}
        with open(os.path.join(folder, 'data.noun'), encoding='latin-1') as f:
            for line in f:
                if line.startswith('  '):
                    continue  # licence header
                s = self._parse(line)
                self.synsets[s.offset] = s
        self.index = {}   # lemma (lower case, underscores) -> [offsets in sense order]
        with open(os.path.join(folder, 'index.noun'), encoding='latin-1') as f:
            for line in f:
                if line.startswith('  '):
                    continue
                fields = line.split()
                lemma, p_cnt = fields[0], int(fields[3])
                offsets = [int(o) for o in fields[6 + p_cnt:]]
                self.index[lemma] = offsets
        self.other_pos = set()   # lemmas that also are adjectives or adverbs
        for pos in ('adj', 'adv'):
            with open(os.path.join(folder, 'index.' + pos), encoding='latin-1') as f:
                for line in f:
                    if not line.startswith('  '):
                        self.other_pos.add(line.split(' ', 1)[0])
        self.verbs = set()       # base forms of verbs, and the irregular inflected forms
        with open(os.path.join(folder, 'index.verb'), encoding='latin-1') as f:
            for line in f:
                if not line.startswith('  '):
                    self.verbs.add(line.split(' ', 1)[0])
        with open(os.path.join(folder, 'verb.exc'), encoding='latin-1') as f:
            for line in f:
                self.verbs.add(line.split(' ', 1)[0])
        self.tag_counts = {}     # sense key -> how often the sense was tagged in the corpora
        with open(os.path.join(folder, 'cntlist.rev'), encoding='latin-1') as f:
            for line in f:
                key, _num, count = line.split()
                self.tag_counts[key] = int(count)

    def is_verb_form(self, word):
        """Whether a lower-case word can be a verb: a base form or a regular inflection."""
        w = word.lower()
        if w in self.verbs:
            return True
        for suffix, repl in (('ies', 'y'), ('es', ''), ('s', ''), ('ied', 'y'), ('ed', ''), ('ed', 'e'),
                             ('ing', ''), ('ing', 'e')):
            if len(w) > len(suffix) + 2 and w.endswith(suffix) and w[:-len(suffix)] + repl in self.verbs:
                return True
        return False

    def count(self, synset, lemma):
        """Tagged uses of one lemma in one sense (0 when WordNet has no count)."""
        i = synset.lemmas.index(lemma)
        lexfile = LEXNAMES.index(synset.lexname)
        key = f'{lemma.lower().replace(" ", "_")}%1:{lexfile:02d}:{synset.lex_ids[i]:02d}::'
        return self.tag_counts.get(key, 0)

    def sense_rank(self, synset, lemma):
        """1 when the synset is the first (most used) noun sense of the lemma."""
        offsets = self.index.get(lemma.lower().replace(' ', '_'), [])
        return offsets.index(synset.offset) + 1 if synset.offset in offsets else 99

    def correct(self, corrections):
        """Applies hand-made fixes of known errors to glosses and lemmas."""
        for offset, field, wrong, right in corrections:
            s = self.synsets[offset]
            if field == 'gloss':
                if wrong not in s.definition:
                    raise SystemExit(f'correction of {offset} does not apply: {wrong!r}')
                s.corrected = s.definition
                s.definition = s.definition.replace(wrong, right)
            else:
                if wrong not in s.lemmas:
                    raise SystemExit(f'correction of {offset} does not apply: {wrong!r}')
                s.lemmas = [right if l == wrong else l for l in s.lemmas]

    @staticmethod
    def _parse(line):
        data, _, gloss = line.partition(' | ')
        f = data.split()
        offset, lexfile = int(f[0]), int(f[1])
        w_cnt = int(f[3], 16)
        lemmas, lex_ids = [], []
        i = 4
        for _ in range(w_cnt):
            word = re.sub(r'\([a-z]+\)$', '', f[i])  # drop adjective markers
            lemmas.append(word.replace('_', ' '))
            lex_ids.append(int(f[i + 1], 16))
            i += 2
        p_cnt = int(f[i])
        i += 1
        pointers = []
        for _ in range(p_cnt):
            sym, off, pos = f[i], int(f[i + 1]), f[i + 2]
            if pos == 'n':
                pointers.append((sym, off))
            i += 4
        definitions, examples = [], []
        for part in _split_gloss(gloss.strip()):
            if part.startswith('"'):
                examples.append(part.strip('"').strip())
            elif part:
                definitions.append(part)
        return Synset(offset, LEXNAMES[lexfile], lemmas, pointers,
                      '; '.join(definitions), examples, lex_ids)

    def lookup(self, lemma, lexname=None, sense=None, gloss=None):
        """The synset of a lemma: the n-th sense, the first sense in a lexicographer
        file, or the first sense whose definition contains a phrase."""
        offsets = self.index.get(lemma.lower().replace(' ', '_'), [])
        if sense is not None:
            return self.synsets[offsets[sense - 1]] if len(offsets) >= sense else None
        for o in offsets:
            s = self.synsets[o]
            if lexname and s.lexname != lexname:
                continue
            if gloss and gloss not in s.definition:
                continue
            return s
        return None


def _split_gloss(gloss):
    # split at '; ' outside quotes
    parts, cur, quoted = [], [], False
    i = 0
    while i < len(gloss):
        c = gloss[i]
        if c == '"':
            quoted = not quoted
        if c == ';' and not quoted:
            parts.append(''.join(cur).strip())
            cur = []
        else:
            cur.append(c)
        i += 1
    parts.append(''.join(cur).strip())
    return [p for p in parts if p]


# ---------------------------------------------------------------- USDA SR24

class Food:
    __slots__ = ('ndb', 'name', 'nutrients', 'group', 'measures')

    def __init__(self, ndb, name, nutrients, measures=()):
        self.ndb = ndb
        self.name = name
        self.nutrients = nutrients    # name as in the XML -> amount per 100 g
        self.group = ndb[:2]
        self.measures = list(measures)   # household measures in SR24's order: (amount, name, grams)


def read_usda(root):
    foods = {}
    with zipfile.ZipFile(os.path.join(root, USDA_JAR)) as z:
        for name in sorted(z.namelist()):
            if not re.fullmatch(r'usda_sr24/\d{5}\.xml', name):
                continue
            el = ET.fromstring(z.read(name))
            nutrients = {}
            for n in el.findall('nutrient'):
                nutrients[n.get('name')] = float(n.get('amount'))
            measures = [(float(m.get('amount')), m.get('name'), float(m.get('grams')))
                        for m in el.findall('measure')]
            foods[el.get('uid')] = Food(el.get('uid'), el.get('name'), nutrients, measures)
    return foods


# ---------------------------------------------------------------- Gene Ontology

class GoTerm:
    __slots__ = ('go_id', 'term', 'definition', 'synonyms', 'parents', 'children')

    def __init__(self, go_id, term, definition, synonyms, parents, children):
        self.go_id, self.term, self.definition = go_id, term, definition
        self.synonyms, self.parents, self.children = synonyms, parents, children


class GeneOntology:
    def __init__(self, root):
        path = os.path.join(root, GO_SQLITE)
        self.db = sqlite3.connect(f'file:{path}?mode=ro&immutable=1', uri=True)
        meta = dict(self.db.execute('SELECT name, value FROM metadata'))
        self.release = meta['GOSOURCEDATE']

    def term(self, name_or_id):
        col = 'go_id' if name_or_id.startswith('GO:') else 'term'
        row = self.db.execute(
            f"SELECT _id, go_id, term, definition FROM go_term WHERE {col} = ? AND ontology = 'BP'",
            (name_or_id,)).fetchone()
        if row is None:
            return None
        _id, go_id, term, definition = row
        synonyms = [r[0] for r in self.db.execute(
            'SELECT synonym FROM go_synonym WHERE _id = ? AND like_go_id = 0 ORDER BY synonym', (_id,))]
        parents = [tuple(r) for r in self.db.execute(
            'SELECT t.go_id, t.term, p.relationship_type FROM go_bp_parents p '
            'JOIN go_term t ON t._id = p._parent_id WHERE p._id = ? ORDER BY t.go_id', (_id,))]
        children = [tuple(r) for r in self.db.execute(
            'SELECT t.go_id, t.term, p.relationship_type FROM go_bp_parents p '
            'JOIN go_term t ON t._id = p._id WHERE p._parent_id = ? ORDER BY t.term', (_id,))]
        return GoTerm(go_id, term, definition, synonyms, parents, children)
