"""Writes the HTML bodies of topics and references.

The mark-up is the one the reader prepares for display: bullet spans that it
swaps for pictures, the class names of its style table, icons under Images/,
spacer paragraphs, and three kinds of links to references. Text that would
be taken for such mark-up ("&nbsp;" between tags, "Images/", "%20") appears
only where meant.
"""
import html
import re

import curation as C
from build import PART_NOUNS, FORM_NOUNS, head_noun, is_slang, poison_clause, senses, subject_before

# words after which a word that can be a verb is used as a noun ("a burn", "of the bends")
NOUN_CONTEXT = {
    'a', 'an', 'the', 'of', 'in', 'on', 'with', 'without', 'by', 'for', 'from', 'and', 'or', 'its',
    'their', 'his', 'her', 'these', 'those', 'some', 'any', 'no', 'such', 'as',
    'into', 'causing', 'cause', 'causes', 'produces', 'produce', 'after', 'during', 'against',
    'like', 'other', 'severe', 'mild', 'acute', 'chronic',
}

PLANT_LIKE = ('medicinal', 'poisonous', 'poisonfungi', 'otherplants')
SUBSTANCE_CATEGORIES = ['hormones', 'enzymes', 'other', 'poisons', 'metals']

LICENCES_REF = 50000
WORDNET_REF = 50001
USDA_REF = 50002
GO_REF = 50003
FIRST_LOCATOR_REF = 50010

ICONS = {
    'plant': 'Images/leaf.png',
    'nutrient': 'Images/flask.png',
    'body': 'Images/body.png',
    'pathway': 'Images/pathway.png',
    'warning': 'Images/Warning%20sign.png',   # the file name has a space
}

CAUTION = ('This encyclopedia reports what its sources say about {title}, {what}; it does not '
           'recommend its use, its sources say nothing of dosage, '
           'interactions or evidence, and it is no substitute for the advice of a doctor or '
           'pharmacist.')

# items whose values show what the kitchen added: kept off the richest-food lists
PREPARED = re.compile(r'with salt|salt added|salted|canned|(?<!un)prepared|fried|mashed|restaurant|fast food|'
                      r'with added|sweetened|candied|in syrup|syrup pack')

# a plant, fungus or plant food without a warning: the sources' silence is no evidence of safety
SILENCE = ('The sources describe no harm from {title}{beyond}. That is no evidence that it is '
           'safe: they are general dictionaries and data sets, not medical texts.')

# clauses of a food's own definition that tell how it must not be eaten
CAUTION_CLAUSE = re.compile(r'\b(never eaten raw|edible only when \w+|only when (?:cooked|roasted|boiled)|'
                            r'must be (?:cooked|boiled)|unless (?:cooked|boiled)|not eaten raw|inedible)\b')
# a clause that speaks of some kinds only ("some poisonous and some edible")
QUALIFIED = re.compile(r'\b(some|several|both|includ\w*|exceptions?|mostly|many|most|certain|a few)\b')
# a substance entry naming the plant it comes from
OBTAINED = re.compile(r'\b(?:obtained|extracted|derived|isolated|prepared|found|occurring|occurs|from plants of)'
                      r'\b(?: \w+)? (?:from|in|of)? ?(.*)$')
# what a substance entry says of itself that makes the plants it is extracted from worth a caution
HARM_WORDS = re.compile(r'\b(poisonous|toxic|cyanogenic|narcotic|hallucinogenic)\b')

CATEGORY_ICON = {
    'vitamins': 'nutrient', 'minerals': 'nutrient', 'amino': 'nutrient', 'fatty': 'nutrient',
    'macro': 'nutrient', 'phyto': 'nutrient', 'hormones': 'nutrient', 'enzymes': 'nutrient',
    'other': 'nutrient', 'vegetables': 'plant', 'fruits': 'plant', 'herbs': 'plant',
    'nuts': 'plant', 'grains': 'plant', 'legumes': 'plant', 'medicinal': 'plant',
    'poisonous': 'plant', 'poisonfungi': 'plant', 'fungi': 'plant', 'otherplants': 'plant',
    'systems': 'body', 'organs': 'body', 'bones': 'body', 'nerves': 'body', 'vessels': 'body',
    'teeth': 'body', 'muscles': 'body', 'tissues': 'body', 'parts': 'body',
}

SPACER = '<p>&nbsp;</p>'


def esc(text):
    return html.escape(text, quote=False)


def attr(text):
    return html.escape(text, quote=True)


def bullet(inner, colour='green'):
    return f'<p class="hdkbullet1"><span class="bullet_{colour}">&nbsp;</span>{inner}</p>'


def inner_bullet(inner):
    return f'<p class="hdkbullet1"><span class="inner_bullet">&nbsp;</span>{inner}</p>'


def link(topic):
    return f'<a href="{topic.id}">{esc(topic.title)}</a>'


def icon(kind):
    return f'<img src="{ICONS[kind]}"/> '


def subheading(text):
    return f'<div class="Subheadinghdk">{esc(text)}</div>'


def subsubheading(text):
    return f'<div class="hdksubsubheading">{esc(text)}</div>'


def number(v):
    if v >= 100:
        s = f'{v:.0f}'
    elif v >= 10:
        s = f'{v:.1f}'
    elif v >= 1:
        s = f'{v:.2f}'
    else:
        s = f'{v:.3f}'
    if '.' in s:
        s = s.rstrip('0').rstrip('.')
    return s


class References:
    """A topic's numbered list: source and locator references, cited as [n]."""

    def __init__(self, composer):
        self.composer = composer
        self.items = []     # (reference id, label)

    def cite(self, ref_id, label):
        for i, (rid, _) in enumerate(self.items):
            if rid == ref_id:
                return i + 1
        self.items.append((ref_id, label))
        return len(self.items)

    def marker(self, ref_id, label):
        n = self.cite(ref_id, label)
        return f' <a href="#ref-{n}">[{n}]</a>'

    def html(self):
        self.cite(LICENCES_REF, 'Licences of the sources')
        out = [SPACER, '<div class="ref-container">', subsubheading('References'), '<ol>']
        for i, (rid, label) in enumerate(self.items):
            out.append(f'<li><a id="ref-{i + 1}" href="{rid}">{esc(label)}</a></li>')
        out.append('</ol>')
        names = {WORDNET_REF: 'WordNet 3.0', USDA_REF: 'USDA SR24', GO_REF: 'Gene Ontology'}
        used = [rid for rid, _ in self.items if rid in names]
        sources = ', '.join(f'<a href="reference:{rid}">{names[rid]}</a>' for rid in used)
        out.append(f'<p>Compiled from {sources}; the texts are used under the terms in '
                   f'<a href="reference:{LICENCES_REF}">the licences of the sources</a>. '
                   f'<a href="{C.ABOUT_ID}">{esc(C.ABOUT_TITLE)}</a>: what it is, where its content '
                   f'comes from, and why it is no substitute for professional advice.</p>')
        out.append('</div>')
        return ''.join(out)


class Composer:
    def __init__(self, content, licence_texts):
        self.c = content
        self.wn = content.wn
        self.licence_texts = licence_texts
        self.references = {}          # id -> (title, body)
        self.locators = {}            # key -> reference id
        self._next_ref = FIRST_LOCATOR_REF
        self._build_link_map()
        self._nutrient_topics()
        self._definitions()
        self._relations()
        self._poisonous()

    # ------------------------------------------------------------ links in text

    def _build_link_map(self):
        owners = {}                   # lemma -> [(topic, synset)]
        for t in self.c.topics:
            if t.kind == 'synset':
                synsets = [t.synset]
            elif t.kind == 'category':
                synsets = t.synsets   # "vitamin" leads to the category Vitamins
            else:
                continue
            for syn in synsets:
                for lemma in syn.lemmas:
                    key = lemma.lower()
                    owners.setdefault(key, [])
                    if all(t is not o for o, _ in owners[key]):
                        owners[key].append((t, syn))
        self.link_map = {}
        for key, ts in owners.items():
            if len(ts) != 1 or len(key) < 4 or key in C.LINK_STOPWORDS or key in C.SLANG_LEMMAS:
                continue
            topic, syn = ts[0]
            # a word links only to its first, most used sense: "breakdown" in a gloss is the
            # breaking down of a substance, not the mental collapse
            if self.wn.sense_rank(syn, key) != 1:
                continue
            # also an adjective or adverb ("cold", "bitter"), except names of substances
            if (' ' not in key and key in self.wn.other_pos
                    and topic.category not in C.NUTRIENT_CATEGORIES + ['metals']):
                continue
            self.link_map[key] = topic
        for key, target in C.LINK_TARGETS.items():
            if target is None:
                self.link_map.pop(key, None)
                continue
            syn = self.wn.lookup(target[0], gloss=target[1])
            topic = self.c.by_offset.get(syn.offset) if syn is not None else None
            if topic is not None:
                self.link_map[key] = topic
        self.lemma_topic = {}         # any lemma -> topic (for curated look-ups)
        for key, ts in owners.items():
            primary = [t for t, syn in ts if syn.lemmas[0].lower() == key]
            self.lemma_topic[key] = (primary or [t for t, _ in ts])[0]
        self.poisoning = {}           # "lead" -> the topic "Lead poisoning"
        for t in self.c.topics:
            if t.kind == 'synset' and t.category in ('diseases', 'symptoms'):
                for lemma in t.synset.lemmas:
                    m = re.fullmatch(r'(.+) poisoning', lemma.lower())
                    if m:
                        self.poisoning.setdefault(m.group(1), t)

    def linkify(self, text, me=None, limit=12, mentions=None):
        tokens = [(m.start(), m.end()) for m in re.finditer(r"[A-Za-z0-9][A-Za-z0-9'-]*", text)]
        out, pos, done, i = [], 0, set(), 0
        if me is not None:
            done.add(me.id)
        while i < len(tokens):
            hit = None
            # a word inside a longer name WordNet knows ("custard apples", "betel nuts",
            # "poison ivy") is not linked on its own
            known = self._compound_at(text, tokens, i)
            for n in (4, 3, 2, 1):
                if i + n > len(tokens):
                    continue
                if any(text[tokens[k][1]:tokens[k + 1][0]] != ' ' for k in range(i, i + n - 1)):
                    continue
                phrase = text[tokens[i][0]:tokens[i + n - 1][1]]
                low = phrase.lower()
                target = self.link_map.get(low)
                if target is None and low.endswith('s'):
                    target = self.link_map.get(low[:-1])
                if target is not None and target.id not in done:
                    if n == 1 and self._verb_here(text, tokens, i):
                        break
                    hit = (n, target)
                    break
            if known > (hit[0] if hit else 0):
                i += known
                continue
            if hit and len(done) - (1 if me else 0) < limit:
                n, target = hit
                start, end = tokens[i][0], tokens[i + n - 1][1]
                out.append(esc(text[pos:start]))
                out.append(f'<a href="{target.id}">{esc(text[start:end])}</a>')
                pos = end
                done.add(target.id)
                if mentions is not None:
                    mentions.append(target)
                i += n
            else:
                i += 1
        out.append(esc(text[pos:]))
        return ''.join(out)

    def _compound_at(self, text, tokens, i):
        """The number of words of the longest WordNet noun of two or more words starting at a
        token, singular or plural ("cuneiform bones"); 0 if none."""
        for n in (4, 3, 2):
            if i + n > len(tokens):
                continue
            if any(text[tokens[k][1]:tokens[k + 1][0]] != ' ' for k in range(i, i + n - 1)):
                continue
            low = text[tokens[i][0]:tokens[i + n - 1][1]].lower().replace(' ', '_')
            for cand in (low, low[:-1] if low.endswith('s') else None,
                         low[:-2] if low.endswith('es') else None):
                if cand and cand in self.wn.index:
                    return n
        return 0

    def _verb_here(self, text, tokens, i):
        """Whether a single word that is also a verb is used as one ("biotin aids growth")."""
        word = text[tokens[i][0]:tokens[i][1]]
        if not self.wn.is_verb_form(word):
            return False
        if i + 1 < len(tokens) and text[tokens[i][1]:tokens[i + 1][0]] == ' ':
            following = text[tokens[i + 1][0]:tokens[i + 1][1]].lower()
            if following in ('in', 'with', 'into', 'up', 'down', 'out', 'away', 'the', 'a', 'an'):
                return True           # "aids in producing", "burns with a yellow flame"
        if i == 0:
            return False
        gap = text[tokens[i - 1][1]:tokens[i][0]]
        prev = text[tokens[i - 1][0]:tokens[i - 1][1]].lower()
        if ';' in gap:                # a clause of a gloss that starts with its verb
            return True
        if gap.strip():               # after a comma or bracket: a list of nouns
            return False
        # after an adjective the word is a noun ("severe burns")
        return prev not in NOUN_CONTEXT and not prev.endswith(('ous', 'al', 'ic', 'ive', 'ary', 'ful'))

    def _definitions(self):
        self.definition_html = {}
        self.mentioned_by = {}        # topic id -> topics whose definition links to it
        self.mentions = {}            # topic id -> topics its definition links to
        for t in self.c.topics:
            if t.kind != 'synset':
                continue
            mentions = []
            self.definition_html[t.id] = self.linkify(t.synset.definition, t, mentions=mentions)
            self.mentions[t.id] = mentions
            for m in mentions:
                self.mentioned_by.setdefault(m.id, []).append(t)

    def _relations(self):
        # plants and the foods they yield
        self.foods_of_plant = {}
        for t in self.c.topics:
            if t.kind == 'synset' and t.category in C.FOOD_CATEGORIES:
                for o in t.synset.targets('#p', '#m', '#s'):
                    p = self.c.by_offset.get(o)
                    if p is not None and p.category in ('medicinal', 'poisonous'):
                        self.foods_of_plant.setdefault(p.id, []).append(t)
        # substances the sources say are obtained from a plant ("a powerful cardiac stimulant
        # obtained from foxglove"), whether or not they are topics themselves
        plants = {}
        for t in self.c.topics:
            if t.kind == 'synset' and t.category in ('medicinal', 'poisonous', 'otherplants') \
                    and t.synset.lexname == 'noun.plant':
                for l in t.synset.lemmas:
                    if len(l) >= 4 and not l.startswith('genus '):
                        plants.setdefault(l.lower(), t)
        self.substances_of = {}       # plant topic id -> [substance synsets]
        self.sources_of = {}          # substance offset -> [plant topics]
        for o, syn in sorted(self.wn.synsets.items()):
            if syn.lexname not in ('noun.substance', 'noun.artifact'):
                continue
            m = OBTAINED.search(syn.definition.split(';')[0])
            if not m:
                continue
            words = re.findall(r"[a-z'-]+", m.group(1).lower())
            for i in range(len(words)):
                for n in (3, 2, 1):
                    phrase = ' '.join(words[i:i + n])
                    p = plants.get(phrase) or plants.get(re.sub(r'e?s$', '', phrase))
                    if p is not None and syn not in self.substances_of.get(p.id, []):
                        self.substances_of.setdefault(p.id, []).append(syn)
                        self.sources_of.setdefault(o, []).append(p)
        # what the Gene Ontology says the body does with a nutrient
        self.go_processes = {}        # topic id -> [GoTerm]
        for t in self.c.topics:
            if t.kind != 'synset' or t.category not in C.NUTRIENT_CATEGORIES:
                continue
            names = [C.GO_NAMES.get(l, l) for l in t.synset.lemmas]
            found = []
            for n in names:
                ion = ' ion' if t.category == 'minerals' else ''
                for pattern in ('{}{} homeostasis', '{}{} transport', '{} metabolic process'):
                    term = self.c.go.term(pattern.format(n, ion))
                    if term is not None and term.definition and all(term.go_id != f.go_id for f in found):
                        found.append(term)
            if found:
                self.go_processes[t.id] = found[:3]
        # pathways that name a topic
        self.pathways_of = {}
        for pid, _title, _go, related in C.PATHWAYS:
            for lemma in related:
                t = self.lemma_topic.get(lemma.lower())
                if t is not None:
                    self.pathways_of.setdefault(t.id, []).append(self.c.by_id[pid])

    def _nutrient_topics(self):
        self.nutrient_topic = {}      # XML nutrient name -> topic
        for xml, _label, _unit, lemma, _section in C.NUTRIENTS:
            if lemma:
                t = self.lemma_topic.get(lemma.lower())
                if t is not None:
                    self.nutrient_topic[xml] = t
        self.richest = {}             # topic id -> [(xml name, [(food topic, amount)])]
        foods = self.c.food_topics
        for xml in C.RICHEST_FOR:
            t = self.nutrient_topic.get(xml)
            if t is None:
                continue
            # dried herbs and spices lead every list per 100 g but are eaten by the pinch
            # salted and canned items show the salt added, not the food
            ranked = [(ft, ft.food.nutrients[xml]) for ft in foods
                      if ft.food.nutrients.get(xml, 0) > 0 and ft.food.group != '02'
                      and not PREPARED.search(ft.food.name.lower())]
            ranked.sort(key=lambda p: (-p[1], p[0].title))
            seen = set()                  # one item shared by two topics is listed once
            ranked = [p for p in ranked if not (p[0].food.ndb in seen or seen.add(p[0].food.ndb))]
            if ranked:
                self.richest.setdefault(t.id, []).append((xml, ranked[:12]))

    # ------------------------------------------------------------ references

    def locator(self, key, title, body):
        if key not in self.locators:
            rid = self._next_ref
            self._next_ref += 1
            self.locators[key] = rid
            self.references[rid] = (title, body)
        return self.locators[key]

    def synset_ref(self, t, s=None):
        s = s or t.synset
        words = ', '.join(esc(l) for l in s.lemmas)
        examples = ''.join(f'<p><i>&ldquo;{esc(e)}&rdquo;</i></p>' for e in s.examples)
        body = (f'<p><b>WordNet 3.0</b>, noun synset {s.offset:08d} '
                f'(lexicographer file {s.lexname}).</p>'
                f'<p>Words in the synset: {words}.</p>'
                f'<p>Gloss: &ldquo;{esc(s.definition)}&rdquo;</p>{examples}'
                + (f'<p>Corrected here; WordNet reads &ldquo;{esc(s.corrected)}&rdquo;.</p>'
                   if s.corrected else '') +
                f'<p>Used for the topic {link(t)}. Source: <a href="reference:{WORDNET_REF}">'
                f'WordNet 3.0</a>; licence: <a href="reference:{LICENCES_REF}">'
                f'licences of the sources</a>.</p>')
        return self.locator(('wn', s.offset), f'WordNet 3.0, synset {s.key}', body)

    def food_ref(self, t):
        f = t.food
        body = (f'<p><b>USDA National Nutrient Database for Standard Reference, Release 24</b>, '
                f'NDB No. {f.ndb}: {esc(f.name)}.</p>'
                f'<p>Nutrient values per 100 g of edible portion; food group {f.group}.</p>'
                f'<p>Used for the topic {link(t)}. Source: <a href="reference:{USDA_REF}">USDA SR24'
                f'</a> (public domain).</p>')
        return self.locator(('ndb', f.ndb), f'USDA SR24, NDB No. {f.ndb}', body)

    def go_ref(self, term, t=None):
        syn = ', '.join(esc(s) for s in term.synonyms)
        used = f'<p>Used for the topic {link(t)}.</p>' if t is not None else ''
        body = (f'<p><b>Gene Ontology</b>, {term.go_id}: {esc(term.term)} (biological process), '
                f'release {self.c.go.release}.</p>'
                + (f'<p>Definition: &ldquo;{esc(term.definition)}&rdquo;</p>' if term.definition else '')
                + (f'<p>Synonyms: {syn}.</p>' if syn else '')
                + used +
                f'<p>Source: <a href="reference:{GO_REF}">Gene Ontology</a>, CC BY 4.0.</p>')
        return self.locator(('go', term.go_id), f'Gene Ontology, {term.go_id}', body)

    # ------------------------------------------------------------ bodies

    def compose_all(self):
        for t in self.c.topics:
            if t.kind == 'root':
                t.body = self.root_body(t)
            elif t.kind == 'category':
                t.body = self.category_body(t)
            elif t.kind == 'pathway':
                t.body = self.pathway_body(t)
            elif t.kind == 'group':
                t.body = self.group_body(t)
            elif t.kind == 'about':
                t.body = self.about_body(t)
            else:
                t.body = self.synset_body(t)

    def also_known(self, names):
        if not names:
            return ''
        return f'<div class="hdkalsoknown"><b>Also known as:</b> {", ".join(esc(n) for n in names)}</div>'

    def children_list(self, t, limit_inner=8):
        out = []
        for c in t.children:
            out.append(bullet(link(c), 'green'))
            for g in c.children[:limit_inner]:
                out.append(inner_bullet(link(g)))
            if len(c.children) > limit_inner:
                out.append(inner_bullet(f'and {len(c.children) - limit_inner} more under {link(c)}'))
        return ''.join(out)

    def root_body(self, t):
        refs = References(self)
        parts = [f'<p>{esc(C.ROOT_INTROS[t.id])}</p>', SPACER]
        if t.id == 6309:
            parts.append(subheading('Pathways'))
            parts += [bullet(link(p), 'green') for p in t.children]
            refs.cite(GO_REF, 'Gene Ontology Consortium, Gene Ontology')
        else:
            parts.append(subheading('Categories'))
            parts += [bullet(link(c), 'green') for c in t.children]
            refs.cite(WORDNET_REF, 'Princeton University, WordNet 3.0')
            if t.id in (830, 6):
                refs.cite(USDA_REF, 'USDA National Nutrient Database, SR24')
        parts.append(refs.html())
        return ''.join(parts)

    def category_body(self, t):
        refs = References(self)
        intro = next(c[4] for c in C.CATEGORIES if c[0] == t.category)
        count = count_descendants(t)
        kind = CATEGORY_ICON.get(t.category)
        lead = icon(kind) if kind else ''
        parts = [f'<p>{lead}{esc(intro)} This category holds {count} topics, each filed under '
                 f'its nearest broader topic.</p>']
        for syn in t.synsets:
            parts.append(self.notion(t, syn, refs))
        parts += [SPACER, subheading('Topics')]
        parts.append(self.children_list(t))
        if t.category in ('poisonous', 'poisonfungi'):
            fungi = t.category == 'poisonfungi'
            elsewhere = [x for x in self.harmful_plants
                         if x.category not in ('poisonous', 'poisonfungi')
                         and (x.synset.offset in self.c.fungi) == fungi]
            if elsewhere:
                parts.append(subsubheading('With a warning, filed elsewhere'))
                parts += [bullet(f'{link(x)} ({esc(self.c.categories[x.category].title)})', 'red')
                          for x in sorted(elsewhere, key=lambda x: x.title.casefold())]
        if t.id in self.pathways_of:
            parts.append(subsubheading('Biochemical pathways'))
            parts += [bullet(link(p), 'green') for p in self.pathways_of[t.id]]
        refs.cite(WORDNET_REF, 'Princeton University, WordNet 3.0')
        if t.category in C.FOOD_CATEGORIES:
            refs.cite(USDA_REF, 'USDA National Nutrient Database, SR24')
        parts.append(refs.html())
        return ''.join(parts)

    def notion(self, t, syn, refs):
        """The definition of the word a category is built on ("vitamin" on Vitamins)."""
        mark = refs.marker(self.synset_ref(t, syn), f'WordNet 3.0, synset {syn.key}')
        out = [f'<p><b>{esc(cap(syn.lemmas[0]))}</b>: {self.linkify(syn.definition, t)}.{mark}</p>']
        out += [f'<p><i>&ldquo;{esc(e)}&rdquo;</i></p>' for e in syn.examples]
        others = [l for l in syn.lemmas[1:] if not is_slang(t, l)]
        if others:
            out.append(f'<p>Also known as: {esc(", ".join(others))}.</p>')
        return ''.join(out)

    def group_body(self, t):
        refs = References(self)
        whole = t.group_of
        parts = [f'<p>Part of {link(whole)}: the topics whose titles begin with the letters '
                 f'{esc(t.title.rsplit(": ", 1)[1])}. {len(t.children)} topics.</p>', SPACER,
                 subheading('Topics'), self.children_list(t)]
        refs.cite(WORDNET_REF, 'Princeton University, WordNet 3.0')
        parts.append(refs.html())
        return ''.join(parts)

    def about_body(self, t):
        refs = References(self)
        roots = ', '.join(link(self.c.roots[rid]) for rid, _ in C.ROOTS)
        corrected = [x for x in self.c.topics if x.kind == 'synset' and x.synset.corrected]
        fixes = ''.join(bullet(f'{link(x)}: WordNet reads &ldquo;{esc(x.synset.corrected)}&rdquo;', 'black')
                        for x in corrected)
        lemma_fixes = ''.join(bullet(f'{esc(right)}: WordNet spells it &ldquo;{esc(wrong)}&rdquo;', 'black')
                              for _o, field, wrong, right in C.CORRECTIONS if field == 'lemma')
        parts = [
            f'<p>This encyclopedia describes nutrients and other substances, plant foods, '
            f'medicinal plants, the human body and its ailments, toxins and the biochemical '
            f'pathways of the body. Its topics are filed under five headings: {roots}.</p>',
            subheading('Where the content comes from'),
            f'<p>Every topic is compiled from three openly licensed sources: the definitions, '
            f'synonyms and relations of <a href="reference:{WORDNET_REF}">WordNet 3.0</a>, the '
            f'nutrient values of the <a href="reference:{USDA_REF}">USDA National Nutrient Database '
            f'(SR24)</a>, and the biological processes of the '
            f'<a href="reference:{GO_REF}">Gene Ontology</a>. The definitions are quoted as the '
            f'sources give them; the arrangement into topics, the lists and the links between '
            f'topics are made by a program, and a word may now and then be linked to the wrong '
            f'topic. The sources are general dictionaries and data sets, not medical texts.</p>',
            bullet(f'The warnings on poisonous plants, fungi and substances repeat what the sources '
                   f'say. A plant without a warning is not thereby safe: the sources do not '
                   f'describe the harm every plant can do.', 'red'),
            bullet('Nutrient values are per 100 g of the food as the USDA measured it, and per '
                   'portion of the household measure the USDA lists first; foods vary.', 'green'),
            subheading('No substitute for professional advice'),
            f'<p>This encyclopedia is for general information only. It is no substitute for the '
            f'advice, diagnosis or treatment of a doctor, pharmacist or other qualified health '
            f'professional. Its sources say little of the harm plants and substances can do, '
            f'and nothing of dosage, interactions or evidence: ask a doctor or pharmacist before '
            f'using a medicinal plant, and do not delay or disregard professional advice because '
            f'of something read here.</p>',
        ]
        if fixes or lemma_fixes:
            parts.append(subsubheading('Corrections to the sources'))
            parts.append('<p>Where WordNet is plainly wrong, this encyclopedia corrects it:</p>')
            parts.append(fixes + lemma_fixes)
        refs.cite(WORDNET_REF, 'Princeton University, WordNet 3.0')
        refs.cite(USDA_REF, 'USDA National Nutrient Database, SR24')
        refs.cite(GO_REF, 'Gene Ontology Consortium, Gene Ontology')
        parts.append(refs.html())
        return ''.join(parts)

    def synset_body(self, t):
        s = t.synset
        refs = References(self)
        parts = []
        others = [l for l in s.lemmas
                  if l.lower() != t.title.lower() and not is_slang(t, l)]
        for lemma in s.lemmas:
            others += C.SHOWN_ALIASES.get(lemma, [])
        parts.append(self.also_known(others))
        kind = CATEGORY_ICON.get(t.category)
        lead = icon(kind) if kind else ''
        wn_ref = self.synset_ref(t)
        definition = self.definition_html[t.id]
        parts.append(f'<p>{lead}<b>{esc(t.title)}</b>: {definition}.'
                     f'{refs.marker(wn_ref, f"WordNet 3.0, synset {s.key}")}</p>')
        for e in s.examples:
            parts.append(f'<p><i>&ldquo;{esc(e)}&rdquo;</i></p>')
        parts.append(self.sidenotes(t))
        parts.append(SPACER)

        if t.food is not None or t.category in C.FOOD_CATEGORIES:
            parts.append(self.botanical_source(t))
        if t.category in PLANT_LIKE:
            parts.append(self.plant_section(t))
        if t.food is not None:
            parts.append(self.nutrient_table(t, refs))
        if t.id in self.richest:
            parts.append(self.richest_section(t, refs))
        parts.append(self.related(t, refs))
        parts.append(self.classification(t))
        if t.id in self.pathways_of:
            parts.append(subsubheading('Biochemical pathways'))
            parts += [bullet(link(p), 'green') for p in self.pathways_of[t.id]]
        refs.cite(WORDNET_REF, 'Princeton University, WordNet 3.0')
        if t.food is not None:
            refs.cite(USDA_REF, 'USDA National Nutrient Database, SR24')
        parts.append(refs.html())
        return ''.join(p for p in parts if p)

    def sidenotes(self, t):
        s = t.synset
        notes = []
        mentioned = self.mentioned_by.get(t.id, [])
        deficiency = [m for m in mentioned if m.category in ('diseases', 'symptoms')
                      and re.search(r'deficien|lack of|inadequate', m.synset.definition)]
        if deficiency and t.category in C.NUTRIENT_CATEGORIES + ['other']:
            items = ''.join(bullet(f'{link(m)}: {esc(m.synset.definition)}', 'red') for m in deficiency)
            notes.append(f'<div class="sidenote"><p>Deficiency: the sources name these conditions '
                         f'as caused by too little {esc(t.title)}.</p>{items}</div>')
        excess = [m for m in mentioned if m.category in ('diseases', 'symptoms')
                  and re.search(r'\b(excess\w*|too much|abnormally high|overload)\b', m.synset.definition)]
        if excess and t.category in C.NUTRIENT_CATEGORIES:
            items = ''.join(bullet(f'{link(m)}: &ldquo;{esc(m.synset.definition)}&rdquo;', 'red') for m in excess)
            notes.append(f'<div class="sidenote"><p>Excess: the sources name these conditions in '
                         f'connection with too much {esc(t.title)}.</p>{items}</div>')
        if t.category in ('diseases', 'symptoms') and re.search(r'deficien|lack of', s.definition):
            causes = [m for m in self.mentions.get(t.id, [])
                      if m.category in C.NUTRIENT_CATEGORIES + ['other']]
            if causes:
                items = ''.join(bullet(link(m), 'red') for m in causes)
                notes.append(f'<div class="sidenote"><p>A deficiency condition: the sources name '
                             f'a lack of these nutrients as its cause.</p>{items}</div>')
        # a poisoning named after a substance ("lead poisoning"), or whose definition names it
        poisonings = []
        if t.category in C.NUTRIENT_CATEGORIES + SUBSTANCE_CATEGORIES:
            poisonings = [m for m in mentioned if m.category in ('diseases', 'symptoms')
                          and any(re.search(r'\b(poisoning|toxicity)\b', l) for l in m.synset.lemmas)]
            named = self.poisoning.get(s.lemmas[0].lower())
            if named is not None and named not in poisonings and named is not t:
                poisonings.insert(0, named)
        reasons = self.harm_reasons(t)
        if reasons or poisonings:
            head = f'<b>Warning.</b> What the sources say about the harm {esc(t.title)} can do:'
            items = ''.join(bullet(r, 'red') for r in reasons)
            items += ''.join(bullet(f'The sources name a poisoning by it: {link(m)}: '
                                    f'&ldquo;{esc(m.synset.definition)}&rdquo;.', 'red') for m in poisonings)
            notes.append(f'<div class="sidenote"><p>{icon("warning")}{head}</p>{items}</div>')
        cautions = self.caution_reasons(t)
        if cautions:
            items = ''.join(bullet(r, 'black') for r in cautions)
            notes.append(f'<div class="sidenote"><p><b>Caution.</b> What the sources say of '
                         f'{esc(t.title)}, its parts or its kinds, in its definition or in other '
                         f'entries:</p>{items}</div>')
        if not reasons and not poisonings and self.plant_like(t):
            beyond = ' beyond what is quoted here' if cautions else ''
            notes.append(f'<div class="sidenote"><p>{esc(SILENCE.format(title=t.title, beyond=beyond))} '
                         f'See <a href="{C.ABOUT_ID}">{esc(C.ABOUT_TITLE)}</a>.</p></div>')
        plant = self.plant_of_food(t) if t.category in C.FOOD_CATEGORIES else None
        medicinal = t.category == 'medicinal' or (
            plant is not None and any(
                getattr(self.c.by_offset.get(o), 'category', None) == 'medicinal'
                for o in [plant.offset] + plant.targets('@', '@i')))
        if medicinal:
            what = ('a plant used in herbal medicine' if t.category == 'medicinal' else
                    'a food from a plant used in herbal medicine')
            notes.append(f'<div class="sidenote"><p>{esc(CAUTION.format(title=t.title, what=what))} See '
                         f'<a href="{C.ABOUT_ID}">{esc(C.ABOUT_TITLE)}</a>.</p></div>')
        return ''.join(notes)

    # ------------------------------------------------------------ harm

    def plant_like(self, t):
        """A plant, fungus or plant food: the topics whose silence on harm is said aloud."""
        return t.kind == 'synset' and t.category in C.FOOD_CATEGORIES + list(PLANT_LIKE) + ['otherplants']

    def statement(self, title, found, lexname):
        """A sentence on what a quoted clause calls poisonous: the thing, a part of it
        ("vines are poisonous") or one form of it ("a toxic gas")."""
        word, clause = found
        at = clause.find(word)
        before, after = clause[:at], clause[at + len(word):]
        phrase, head = head_noun(after)
        subject = subject_before(before)
        scope = esc(title)
        if QUALIFIED.search(clause):
            scope = f'some kinds of {esc(title)}'
        elif lexname in ('noun.plant', 'noun.food') and head in PART_NOUNS:
            scope = f'the {esc(phrase)} of {esc(title)}'
        elif lexname in ('noun.plant', 'noun.food') and subject in PART_NOUNS:
            scope = f'the {esc(subject)} of {esc(title)}'
        elif head in FORM_NOUNS:
            scope = f'{esc(title)}, as {"an" if phrase[:1] in "aeiou" else "a"} {esc(phrase)},'
        quote = f'&ldquo;{esc(clause)}&rdquo;'
        if word in ('poisonous', 'toxic', 'lethal', 'fatal', 'deadly'):
            return f'The sources describe {scope} as {esc(word)}: {quote}.'
        return f'What the sources say of {scope}: {quote}.'

    def _poisonous(self):
        wn = self.wn
        self.toxin_topics = {}        # lemma -> topic filed under Toxins
        for t in self.c.topics:
            if t.kind == 'synset' and t.category == 'poisons':
                for l in t.synset.lemmas:
                    if len(l) >= 5 and l.lower() not in ('poison', 'toxin', 'toxicant'):
                        self.toxin_topics.setdefault(l.lower(), t)
        # "an extract of the poisonous belladonna plant": other glosses calling a plant poisonous
        plant_lemmas = {}
        for o, syn in wn.synsets.items():
            if syn.lexname == 'noun.plant':
                for l in syn.lemmas:
                    plant_lemmas.setdefault(l.lower(), []).append(o)
        self.called_poisonous = {}    # plant offset -> [(synset, clause)]
        rx = re.compile(r'\b(poisonous|toxic) ([a-z-]+(?: [a-z-]+){0,2})')
        for o, syn in sorted(wn.synsets.items()):
            for clause in re.split(r';\s*', syn.definition):
                for m in rx.finditer(clause):
                    if re.search(r'(non-|less |not )$', clause[:m.start()]):
                        continue
                    words = m.group(2).split()
                    for n in (3, 2):
                        phrase = ' '.join(words[:n])
                        for p in plant_lemmas.get(phrase, []) if len(words) >= n else []:
                            if p != o and len(plant_lemmas[phrase]) == 1:
                                self.called_poisonous.setdefault(p, []).append((syn, clause.strip()))
        self.harm_elsewhere, self.harm_eaten = self.c.harm_contact, self.c.harm_eaten
        self.extracted_from = {}      # plant or food offset -> [harmful substances taken from it]
        for o, syn in sorted(wn.synsets.items()):
            if syn.lexname == 'noun.substance' and HARM_WORDS.search(syn.definition):
                m = re.search(r'\b(?:extracted|obtained|derived) from (?:the )?(?:(\w+) of )?(.*)$',
                              syn.definition.split(';')[0])
                if m:
                    for name in re.split(r',? and |, | or ', m.group(2)):
                        for p in senses(wn, name, ('noun.food', 'noun.plant'))[:2]:
                            self.extracted_from.setdefault(p, []).append(syn)
        self.parts_of = {}            # whole -> its parts, from the part's "part of" pointers
        for o, x in sorted(wn.synsets.items()):
            if x.lexname in ('noun.plant', 'noun.food'):
                # a species is a member of its genus, not a part of it
                genus = [w for w in x.targets('#m') if any(l.startswith('genus ') for l in wn.synsets[w].lemmas)]
                for w in x.targets('#p', '#m', '#s'):
                    if w in genus:
                        continue
                    self.parts_of.setdefault(w, []).append(o)
        self._harm = {}
        self.harmful_plants = []      # topics of plants, fungi and plant foods with a warning
        for t in self.c.topics:
            if t.kind == 'synset' and (t.synset.lexname in ('noun.plant', 'noun.food')) \
                    and self.harm_reasons(t):
                self.harmful_plants.append(t)

    def _substance_reasons(self, syn, title):
        out = []
        for clause in re.split(r';\s*', syn.definition):
            m = re.search(r'\b(source of|sources of|yields?|yielding|contains?|containing)\s+(.*)$', clause)
            if not m:
                continue
            items = re.split(r',| and | or ', re.split(r'\b(used|that|which|from|for)\b', m.group(2))[0])
            for item in items:
                name = re.sub(r'^(the|a|an|drug)\s+', '', item.strip().lower())
                if not name or name in (l.lower() for l in syn.lemmas):
                    continue
                tox = self.toxin_topics.get(name)
                quote = f'&ldquo;{esc(clause.strip())}&rdquo;'
                if tox is not None:
                    out.append(f'The sources name {esc(title)} as a source of {link(tox)}, which they '
                               f'file among the poisons: {quote}.')
                    continue
                sub = self.wn.lookup(name)
                if sub is not None and sub.lexname in ('noun.artifact', 'noun.substance'):
                    hit = re.search(r'\b(addictive narcotic|narcotic|hallucinogen\w*)\b', sub.definition)
                    pc = poison_clause(sub.definition)
                    what = ('poisonous' if pc else hit.group(1) if hit else None)
                    if what:
                        out.append(f'The sources name {esc(title)} as a source of {esc(name)}, which '
                                   f'they describe as {"an" if what[0] in "aeiou" else "a"} '
                                   f'{esc(what)} substance: {quote}.' if what == 'poisonous' else
                                   f'The sources name {esc(title)} as a source of {esc(name)}, which '
                                   f'they describe as {"an" if what[0] in "aeiou" else "a"} {esc(what)}: '
                                   f'{quote}.')
        return out

    def _plant_reasons(self, syn, title, kinds=True):
        """Sentences, each stating what a source says, on why a plant or fungus is harmful."""
        out = []
        own = poison_clause(syn.definition)
        if own:
            out.append(self.statement(title, own, syn.lexname))
        genus = self.c.poisonous_genus(syn)
        if genus is not None and genus.offset != syn.offset:
            g = self.c.by_offset.get(genus.offset)
            name = link(g) if g is not None else f'<i>{esc(genus.lemmas[0].replace("genus ", ""))}</i>'
            pc = poison_clause(genus.definition)
            out.append(f'The sources describe its genus, {name}, as {esc(pc[0])}: '
                       f'&ldquo;{esc(pc[1])}&rdquo;.' if pc[0] in ('poisonous', 'toxic', 'deadly') else
                       f'What the sources say of its genus, {name}: &ldquo;{esc(pc[1])}&rdquo;.')
        for other, clause in self.called_poisonous.get(syn.offset, []):
            out.append(f'The sources speak of it in the entry {self._name(other)}: '
                       f'&ldquo;{esc(clause)}&rdquo;.')
        out += self._substance_reasons(syn, title)
        genus_like = any(l.startswith('genus ') for l in syn.lemmas)
        parts = set(syn.targets('%p', '%s') if genus_like else syn.targets('%p', '%m', '%s'))
        parts |= set(self.parts_of.get(syn.offset, []))
        members = set(syn.targets('%m')) if genus_like else set()
        for o in sorted(parts | members):
            pc = poison_clause(self.wn.synsets[o].definition)
            if pc:
                what = 'one of its kinds' if o in members else 'a part of it'
                out.append(f'The sources describe {what}, {self._name(self.wn.synsets[o])}, as '
                           f'{esc(pc[0])}: &ldquo;{esc(pc[1])}&rdquo;.')
        for other in self.harm_elsewhere.get(syn.offset, []):
            out.append(f'The sources name a condition it causes: {self._name(other)}: '
                       f'&ldquo;{esc(other.definition)}&rdquo;.')
        if not out and kinds:
            # of a plant, not of a food: "berry" the food is no more poisonous than its kinds
            found = self._poisonous_kinds(syn)
            if found:
                out.append(f'The sources describe some kinds of {esc(title)} as poisonous or toxic: '
                           f'{", ".join(found[:8])}.')
        return out

    def _poisonous_kinds(self, syn):
        kinds = []
        frontier = syn.targets('~', '~i')
        for _depth in range(2):
            nxt = []
            for o in frontier:
                if poison_clause(self.wn.synsets[o].definition):
                    kinds.append(self._name(self.wn.synsets[o]))
                nxt += self.wn.synsets[o].targets('~', '~i')
            frontier = nxt
        return kinds

    def caution_reasons(self, t):
        """What other entries, or the food's own definition, say of how a plant food harms or
        must be eaten: quoted, without the warning sign, because they concern a part, a kind or a
        way of preparing it rather than the food as eaten."""
        if t.kind != 'synset' or not self.plant_like(t):
            return []
        s = t.synset
        out = []
        plant = self.plant_of_food(t) if s.lexname == 'noun.food' else None
        for syn in [s] + ([plant] if plant is not None else []):
            for clause in re.split(r';\s*', syn.definition):
                if CAUTION_CLAUSE.search(clause):
                    whose = '' if syn is s else f' of the plant it comes from, {self._name(syn)}'
                    out.append(f'The definition{whose}{"," if whose else ""} says: '
                               f'&ldquo;{esc(clause.strip())}&rdquo;.')
        seen = set()
        for syn in [s] + ([plant] if plant is not None else []):
            for other in self.harm_eaten.get(syn.offset, []) + self.extracted_from.get(syn.offset, []):
                if other.offset in seen:
                    continue
                seen.add(other.offset)
                out.append(f'{self._name(other)}: &ldquo;{esc(other.definition)}&rdquo;.')
        if not self.harm_reasons(t):
            kinds = self._poisonous_kinds(s)
            if not kinds and plant is not None:
                kinds = self._poisonous_kinds(plant)
            if kinds:
                out.append(f'Some kinds are described as poisonous or toxic in their own topics: '
                           f'{", ".join(kinds[:8])}.')
        return out


    def _name(self, syn):
        topic = self.c.by_offset.get(syn.offset)
        return link(topic) if topic is not None else esc(syn.lemmas[0])

    def harm_reasons(self, t):
        if t.kind != 'synset':
            return []
        if t.id in self._harm:
            return self._harm[t.id]
        s = t.synset
        if t.category in C.BODY_CATEGORIES:
            # "often fatal" of a disease is no poison; the body's parts are none either
            out = []
        elif s.lexname == 'noun.plant':
            out = self._plant_reasons(s, t.title)
        else:
            own = poison_clause(s.definition)
            out = []
            if own:
                out.append(self.statement(t.title, own, s.lexname))
            if s.lexname == 'noun.food':
                out += self._substance_reasons(s, t.title)
                plant = self.plant_of_food(t)
                if plant is not None:
                    name = self._name(plant)
                    for r in self._plant_reasons(plant, cap(plant.lemmas[0]), kinds=False):
                        out.append(f'About the plant it comes from, {name}: {r}')
        self._harm[t.id] = out
        return out

    def classification(self, t):
        s = t.synset
        out = []

        def plain(o):
            syn = self.wn.synsets[o]
            hint = {'noun.food': ' (food)', 'noun.plant': ' (plant)'}.get(syn.lexname, '')
            if syn.lexname == t.synset.lexname:
                hint = ''
            return esc(syn.lemmas[0]) + hint

        def items(offsets, colour):
            res, seen = [], set()
            for o in offsets:
                topic = self.c.by_offset.get(o)
                text = link(topic) if topic is not None else plain(o)
                if text not in seen:
                    seen.add(text)
                    res.append(bullet(text, colour))
            return res

        broader = s.targets('@', '@i')
        if broader:
            out.append(subsubheading('Broader topics'))
            out += items(broader, 'black')
        kinds = s.targets('~', '~i')
        if kinds:
            out.append(subsubheading('Kinds'))
            seen = set()
            for o in kinds[:40]:
                topic = self.c.by_offset.get(o)
                if topic is not None:
                    out.append(bullet(link(topic), 'green'))
                    for g in topic.children[:6]:
                        out.append(inner_bullet(link(g)))
                elif plain(o) not in seen:
                    seen.add(plain(o))
                    out.append(bullet(plain(o), 'green'))
            if len(kinds) > 40:
                out.append(inner_bullet(f'and {len(kinds) - 40} more kinds'))
        for symbols, heading, colour in ((('%p', '%m'), 'Parts', 'green'),
                                         (('%s',), 'Made of', 'green'),
                                         (('#p', '#m'), 'Part of', 'black'),
                                         (('#s',), 'Found in', 'black')):
            related = s.targets(*symbols)
            if related:
                out.append(subsubheading(heading))
                out += items(related[:30], colour)
        if not out:
            return ''
        return subheading('Classification') + ''.join(out)

    def related(self, t, refs):
        """What other entries and the Gene Ontology tie to a topic: the substances obtained
        from a plant and the plants a substance comes from, the processes of a nutrient, the
        conditions whose definitions name a part of the body."""
        out = []
        substances = self.substances_of.get(t.id, [])
        if substances:
            out.append(subsubheading('Substances obtained from it'))
            for syn in substances[:12]:
                mark = refs.marker(self.synset_ref(t, syn) if syn.offset not in self.c.by_offset else
                                   self.synset_ref(self.c.by_offset[syn.offset]), f'WordNet 3.0, synset {syn.key}')
                out.append(bullet(f'{self._name(syn)}: &ldquo;{esc(syn.definition)}&rdquo;{mark}', 'green'))
        sources = self.sources_of.get(t.synset.offset, [])
        if sources:
            out.append(subsubheading('Obtained from'))
            out += [bullet(link(p), 'green') for p in sources]
        terms = self.go_processes.get(t.id, [])
        if terms:
            out.append(subsubheading('In the body, by the Gene Ontology'))
            for term in terms:
                mark = refs.marker(self.go_ref(term, t), f'Gene Ontology, {term.go_id}')
                out.append(bullet(f'<b>{esc(cap(term.term))}</b> ({term.go_id}): '
                                  f'&ldquo;{esc(term.definition)}&rdquo;{mark}', 'green'))
            refs.cite(GO_REF, 'Gene Ontology Consortium, Gene Ontology')
        if t.category in C.BODY_CATEGORIES and t.category not in ('diseases', 'symptoms', 'injuries'):
            conditions = [m for m in self.mentioned_by.get(t.id, [])
                          if m.category in ('diseases', 'symptoms', 'injuries')]
            if conditions:
                out.append(subsubheading('Conditions whose definitions name it'))
                out += [bullet(link(m), 'red') for m in
                        sorted(conditions, key=lambda m: m.title.casefold())[:20]]
        return ''.join(out)

    def plant_of_food(self, t):
        for o in t.synset.targets('#p', '#m', '#s'):
            p = self.wn.synsets[o]
            if p.lexname == 'noun.plant':
                return p
        for lemma in t.synset.lemmas:     # "pieplant, rhubarb": the plant is under "rhubarb"
            p = self.wn.lookup(lemma, lexname='noun.plant')
            if p is not None:
                return p
        return None

    def binomial(self, plant):
        # the name in the genus WordNet files the plant under is the current one; the others
        # are older synonyms ("Curcuma domestica")
        for o in plant.targets('#m'):
            genus = self.wn.synsets[o].lemmas[0]
            if genus.startswith('genus '):
                for l in plant.lemmas:
                    if re.fullmatch(r'[A-Z][a-z]+ [a-z-]+', l) and l.split()[0] == genus[6:]:
                        return l
        # else the first listed name of a known genus: WordNet puts older synonyms after it
        # ("Curcuma longa, Curcuma domestica"); common names can look alike ("Egyptian pea")
        for l in plant.lemmas:
            if re.fullmatch(r'[A-Z][a-z]+ [a-z-]+', l) and self.wn.lookup('genus ' + l.split()[0]):
                return l
        for l in reversed(plant.lemmas):
            if re.fullmatch(r'[A-Z][a-z]+ [a-z-]+', l) and not l.startswith('genus '):
                return l
        return None

    def genus_and_family(self, plant):
        name = self.binomial(plant)
        genus = family = None
        if name:
            genus = self.wn.lookup('genus ' + name.split()[0])
        if genus is None:
            for o in plant.targets('#m'):
                if self.wn.synsets[o].lemmas[0].startswith('genus '):
                    genus = self.wn.synsets[o]
        if genus is not None:
            for o in genus.targets('#m'):
                cand = self.wn.synsets[o]
                if any(l.startswith('family ') for l in cand.lemmas):
                    family = cand
        return name, genus, family

    def botanical_source(self, t):
        plant = self.plant_of_food(t)
        if plant is None:
            return ''
        name, genus, family = self.genus_and_family(plant)
        topic = self.c.by_offset.get(plant.offset)
        label = link(topic) if topic is not None else esc(cap(plant.lemmas[0]))
        out = [subheading('Botanical source')]
        line = label + (f', <i>{esc(name)}</i>' if name else '')
        out.append(bullet(line, 'green'))
        out.append(f'<p>{esc(plant.definition[:1].upper() + plant.definition[1:])}.</p>')
        if genus is not None:
            out.append(inner_bullet(f'Genus: {esc(genus.lemmas[0].replace("genus ", ""))}'))
        if family is not None:
            out.append(inner_bullet(f'Family: {esc(family_name(family))}'))
        return ''.join(out)

    def plant_section(self, t):
        name, genus, family = self.genus_and_family(t.synset)
        out = [subheading('Taxonomy' if t.synset.offset in self.c.fungi else 'Botany')]
        if name:
            out.append(bullet(f'Scientific name: <i>{esc(name)}</i>', 'green'))
        if genus is not None:
            out.append(bullet(f'Genus: {esc(genus.lemmas[0].replace("genus ", ""))}', 'green'))
            out.append(f'<p>{esc(genus.definition[:1].upper() + genus.definition[1:])}.</p>')
        if family is not None:
            out.append(bullet(f'Family: {esc(family_name(family))}', 'green'))
        foods = self.foods_of_plant.get(t.id, [])
        if foods:
            out.append(subsubheading('Used as food'))
            out += [bullet(link(f), 'green') for f in foods]
        return ''.join(out) if len(out) > 1 else ''

    def nutrient_table(self, t, refs):
        f = t.food
        rid = self.food_ref(t)
        mark = refs.marker(rid, f'USDA SR24, NDB No. {f.ndb}')
        # the first of SR24's household measures is the portion it lists first for the food
        portion = f.measures[0] if f.measures else None
        per = ''
        if portion is not None:
            amount, what, grams = portion
            per = f'{number(amount)} {what} ({number(grams)} g)'
        out = [subheading('Nutrients per 100 g'),
               f'<p>Values for <i>{esc(f.name)}</i> (NDB No. {f.ndb}), per 100 g of edible '
               f'portion' + (f' and per portion of {esc(per)}, SR24&rsquo;s household measure'
                             if per else '') + f'.{mark}</p>',
               '<table border="1" cellspacing="0" cellpadding="3" width="100%">',
               '<tr><th align="left">Nutrient</th><th align="right">Per 100 g</th>'
               + (f'<th align="right">Per portion ({number(portion[2])} g)</th>' if per else '') +
               '<th align="left">Unit</th></tr>']
        section = None
        columns = 4 if per else 3
        for xml, label, unit, _lemma, sec in C.NUTRIENTS:
            if xml not in f.nutrients:
                continue
            if sec != section:
                section = sec
                out.append(f'<tr><td colspan="{columns}"><b>{esc(sec)}</b></td></tr>')
            nt = self.nutrient_topic.get(xml)
            name = f'<a href="{nt.id}">{esc(label)}</a>' if nt is not None else esc(label)
            value = f.nutrients[xml]
            cell = (f'<td align="right">{number(value * portion[2] / 100)}</td>' if per else '')
            out.append(f'<tr><td>{name}</td><td align="right">{number(value)}</td>{cell}'
                       f'<td>{unit}</td></tr>')
        out.append('</table>')
        return ''.join(out)

    def richest_section(self, t, refs):
        out = [subheading('Richest plant foods')]
        for xml, ranked in self.richest[t.id]:
            label, unit = next((n[1], n[2]) for n in C.NUTRIENTS if n[0] == xml)
            mark = refs.marker(USDA_REF, 'USDA National Nutrient Database, SR24')
            out.append(subsubheading(f'{label}, per 100 g'))
            phrase = label if label.startswith('Vitamin') else label[:1].lower() + label[1:]
            out.append(f'<p>The plant foods of this encyclopedia with the most {esc(phrase)}, '
                       f'by their USDA values (dried herbs and spices not counted).{mark}</p>')
            for ft, amount in ranked:
                out.append(bullet(f'{link(ft)}: {number(amount)} {unit}', 'green'))
        return ''.join(out)

    # ------------------------------------------------------------ pathways

    def pathway_body(self, t):
        refs = References(self)
        pid = t.id
        related = next(p[3] for p in C.PATHWAYS if p[0] == pid)
        parts = []
        term = t.go
        if term is not None:
            parts.append(self.also_known([cap(term.term)] + [cap(s) for s in term.synonyms]))
            rid = self.go_ref(term, t)
            mark = refs.marker(rid, f'Gene Ontology, {term.go_id}')
            if term.definition:
                parts.append(f'<p>{icon("pathway")}{self.linkify(term.definition)}{mark}</p>')
            else:
                parts.append(self.written_lipoxin(term, mark))
        else:
            parts.append(self.written_aspartame(refs))
        parts.append(SPACER)
        links = [self.lemma_topic[l.lower()] for l in related if l.lower() in self.lemma_topic]
        if links:
            parts.append(subheading('Substances and topics involved'))
            parts += [bullet(link(x), 'green') for x in links]
        if term is not None:
            if term.parents:
                parts.append(subheading('Place in the Gene Ontology'))
                parts.append(subsubheading('Broader processes'))
                parts += [bullet(f'{esc(cap(name))} ({gid}, {RELATIONS.get(rel, rel)})', 'black')
                          for gid, name, rel in term.parents]
            if term.children:
                parts.append(subsubheading('Narrower processes'))
                for gid, name, rel in term.children[:20]:
                    parts.append(inner_bullet(f'{esc(cap(name))} ({gid})'))
                if len(term.children) > 20:
                    parts.append(inner_bullet(f'and {len(term.children) - 20} more'))
        refs.cite(GO_REF, 'Gene Ontology Consortium, Gene Ontology')
        if links:
            refs.cite(WORDNET_REF, 'Princeton University, WordNet 3.0')
        parts.append(refs.html())
        return ''.join(parts)

    def written_lipoxin(self, term, mark):
        parents = ', '.join(esc(n) for _g, n, _r in term.parents) or 'no broader process'
        kids = ', '.join(esc(n) for _g, n, _r in term.children)
        text = (f'<p>{icon("pathway")}Lipoxins are formed in the body from '
                f'{self.linkify("arachidonic acid and other omega-6 fatty acid")} precursors. The '
                f'Gene Ontology files their formation, {esc(term.term)} ({term.go_id}), under '
                f'{parents}, without a definition of its own.{mark}</p>')
        if kids:
            text += f'<p>Its narrower processes are {kids}.</p>'
        return text

    def written_aspartame(self, refs):
        sweetener = self.lemma_topic.get('aspartame')
        out = []
        if sweetener is not None:
            mark = refs.marker(self.synset_ref(sweetener), f'WordNet 3.0, synset {sweetener.synset.key}')
            out.append(f'<p>{icon("pathway")}{link(sweetener)}: '
                       f'{self.linkify(sweetener.synset.definition, sweetener)}.{mark}</p>')
        out.append('<p>The Gene Ontology has no process for aspartame itself. These are its '
                   'processes of L-phenylalanine, aspartate and methanol, as it defines them:</p>')
        for name in C.ASPARTAME_RELATED_GO:
            term = self.c.go.term(name)
            if term is None:
                continue
            rid = self.go_ref(term)
            mark = refs.marker(rid, f'Gene Ontology, {term.go_id}')
            out.append(bullet(f'<b>{esc(cap(term.term))}</b> ({term.go_id}): '
                              f'{self.linkify(term.definition or "")}{mark}', 'green'))
        return ''.join(out)

    # ------------------------------------------------------------ source references

    def source_references(self, versions):
        wn_v, usda_v, go_v = versions['wordnet-base'], versions['cronometer'], versions['r-bioc-go.db']
        units = ''.join(f'<tr><td>{esc(label)}</td><td>{unit}</td></tr>'
                        for _x, label, unit, _l, _s in C.NUTRIENTS)
        self.references[WORDNET_REF] = ('Princeton University, WordNet 3.0', (
            '<p>Princeton University. <b>WordNet 3.0</b> (2006), the noun database: definitions, '
            'examples, synonyms and the relations between synsets (broader and narrower terms, '
            'parts and wholes).</p>'
            f'<p>Read from the files data.noun and index.noun of the Debian package wordnet-base '
            f'{esc(wn_v)}.</p>'
            '<p>WordNet 3.0 Copyright 2006 by Princeton University. All rights reserved. The '
            f'licence, with its disclaimer, is reproduced in <a href="reference:{LICENCES_REF}">the '
            'licences of the sources</a>.</p>'))
        self.references[USDA_REF] = ('USDA National Nutrient Database, SR24', (
            '<p>U.S. Department of Agriculture, Agricultural Research Service. 2011. <b>USDA '
            'National Nutrient Database for Standard Reference, Release 24</b>. Nutrient Data '
            'Laboratory.</p>'
            f'<p>Read from usda_sr24.jar of the Debian package cronometer {esc(usda_v)}. Values are '
            'per 100 g of edible portion; the values per portion scale them to the gram weight of '
            'the first household measure SR24 lists for the food. The data files carry no units; the '
            'units below are those of the SR24 documentation for each nutrient.</p>'
            f'<table border="1" cellspacing="0" cellpadding="3"><tr><th align="left">Nutrient</th>'
            f'<th align="left">Unit</th></tr>{units}</table>'
            '<p>Vitamin A and vitamin D are given in international units (IU); folate is total '
            'folate.</p>'
            f'<p>Public domain: see <a href="reference:{LICENCES_REF}">the licences of the '
            'sources</a>.</p>'))
        self.references[GO_REF] = ('Gene Ontology Consortium, Gene Ontology', (
            f'<p>The Gene Ontology Consortium. <b>Gene Ontology</b>, release {esc(self.c.go.release)} '
            '(go-basic): biological-process terms with their definitions, synonyms and '
            'relations.</p>'
            f'<p>Read from GO.sqlite of the Debian package r-bioc-go.db {esc(go_v)} (the Bioconductor '
            'package GO.db 3.16.0).</p>'
            '<p>Ashburner M. et al. Gene ontology: tool for the unification of biology. Nature '
            'Genetics 25(1):25-29 (2000). The Gene Ontology Consortium. The Gene Ontology '
            'resource: enriching a GOld mine. Nucleic Acids Research 49(D1):D325-D334 (2021).</p>'
            '<p>Licensed under the Creative Commons Attribution 4.0 International licence '
            f'(CC BY 4.0): see <a href="reference:{LICENCES_REF}">the licences of the '
            'sources</a>.</p>'))
        self.references[LICENCES_REF] = ('Licences of the sources', self.licence_texts)


RELATIONS = {'isa': 'is a', 'part_of': 'part of', 'regulates': 'regulates',
             'negatively_regulates': 'negatively regulates',
             'positively_regulates': 'positively regulates'}


def cap(s):
    return s[:1].upper() + s[1:]


def family_name(family):
    latin = [l for l in family.lemmas if not l.startswith('family ') and l[:1].isupper()]
    common = [l for l in family.lemmas if l.endswith(' family') and not l.startswith('family ')]
    if latin and common:
        return f'{latin[0]} ({common[0]})'
    return (latin or common or family.lemmas)[0]


def count_descendants(t):
    return sum(1 + count_descendants(c) for c in t.children)
