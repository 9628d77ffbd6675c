"""Turns the three sources into a tree of topics with titles, ids and index terms."""
import re

import curation as C

RESERVED_IDS = {r[0] for r in C.ROOTS} | {p[0] for p in C.PATHWAYS} | {C.ABOUT_ID}


class Topic:
    def __init__(self, key, title, kind, category=None, synset=None):
        self.key = key
        self.id = None
        self.parent = None
        self.children = []
        self.title = title
        self.kind = kind            # root, category, group, synset, pathway, about
        self.category = category    # category key for synset topics
        self.synset = synset
        self.synsets = []           # of a category: the notion it is built on, folded into it
        self.terms = []
        self.food = None            # matched USDA food
        self.go = None              # GoTerm of a pathway
        self.body = ''

    def __repr__(self):
        return f'Topic({self.id}, {self.title!r})'


class Content:
    """Everything the bodies are written from."""

    def __init__(self, wn, foods, go):
        self.wn, self.foods, self.go = wn, foods, go
        self.topics = []                 # in id order after assign_ids
        self.by_offset = {}              # synset offset -> Topic
        self.by_key = {}
        self.categories = {}             # key -> Topic
        self.hubs = set()                # offsets of the notions categories are built on
        self.warnings = []

    # ------------------------------------------------------------ selection

    def build(self):
        self.wn.correct(C.CORRECTIONS)
        self.fungi = self._fungi()
        self.harm_contact, self.harm_eaten = conditions_named(self.wn)
        self._make_roots_and_categories()
        self._select_synsets()
        self._nest()
        self._make_pathways()
        self._titles()
        self._group_long_lists()
        self._make_about()
        self._assign_ids()
        self._index_terms()
        self._match_foods()

    def _add(self, topic):
        self.by_key[topic.key] = topic
        return topic

    def _fungi(self):
        start = self.wn.lookup('fungus', lexname='noun.plant')
        out = {s.offset for s in self._subtree(start, lambda _: False)}
        # a genus of fungi ("Amanita") is filed with the fungi it holds
        return out | {o for o, s in self.wn.synsets.items()
                      if any(m in out for m in s.targets('%m'))}

    def _make_about(self):
        t = self._add(Topic('about', C.ABOUT_TITLE, 'about'))
        t.id = C.ABOUT_ID
        self.about = t

    def _make_roots_and_categories(self):
        self.roots = {rid: self._add(Topic(f'root:{rid}', title, 'root')) for rid, title in C.ROOTS}
        for rid, _ in C.ROOTS:
            self.roots[rid].id = rid
        for key, title, root, _sel, _intro in C.CATEGORIES:
            t = self._add(Topic(f'cat:{key}', title, 'category', category=key))
            t.parent = self.roots[root]
            self.categories[key] = t
        for rid, keys in C.ROOT_ORDER.items():
            self.roots[rid].children = [self.categories[k] for k in keys]

    def _subtree(self, start, skip, depth_limit=None):
        out, seen = [], set()
        stack = [(start.offset, 0)]
        while stack:
            o, d = stack.pop()
            if o in seen:
                continue
            seen.add(o)
            s = self.wn.synsets[o]
            if o != start.offset and skip(s):
                continue
            out.append(s)
            if depth_limit is None or d < depth_limit:
                kids = s.targets('~', '~i')
                stack.extend((k, d + 1) for k in reversed(kids))
        return out

    def _select_synsets(self):
        wn = self.wn
        excluded = set()
        for lemma, lex in C.EXCLUDE_SUBTREES:
            s = wn.lookup(lemma, lexname=lex)
            if s is None:
                self.warnings.append(f'exclusion not found: {lemma}')
                continue
            excluded |= {x.offset for x in self._subtree(s, lambda _: False)}
        excluded |= set(C.EXCLUDE_OFFSETS)
        excluded_lemmas = {l.lower() for l in C.EXCLUDE_LEMMAS}
        slang = re.compile(C.SLANG)
        animal = re.compile(C.ANIMAL)
        body_categories = set(C.BODY_CATEGORIES)

        category_skips = {}
        for key, subtrees in C.CATEGORY_SKIPS.items():
            for lemma, lex in subtrees:
                start = wn.lookup(lemma, lexname=lex)
                category_skips.setdefault(key, set()).update(
                    x.offset for x in self._subtree(start, lambda _: False))
        claimed = {}
        self.members = {}
        for key, title, _root, selectors, _intro in C.CATEGORIES:
            def skip(s, key=key):
                if s.offset in excluded or s.lemmas[0].lower() in excluded_lemmas:
                    return True
                if slang.search(s.definition):
                    return True
                if key in body_categories and animal.search(s.definition):
                    return True
                # medicines made from hormones are drugs, not the body's messengers
                if s.offset in category_skips.get(key, ()):
                    return True
                if key in ('hormones', 'tissues') and re.search(r'\b(trade names?|synthetic)\b', s.definition):
                    return True
                return False

            members = []
            for kind, lemma, lex, hint in selectors:
                if kind in ('sub', 'sub1', 'pick'):
                    start = wn.lookup(lemma, lexname=lex, gloss=hint)
                    if start is None:
                        self.warnings.append(f'{key}: no synset for {lemma!r}')
                        continue
                    if kind == 'pick':
                        found = [] if skip(start) else [start]
                    else:
                        found = self._subtree(start, skip, 1 if kind == 'sub1' else None)
                        # a category's own notion ("vitamin") is the category itself, its kinds
                        # the category's topics; a further subtree ("anemia", "carotenoid")
                        # keeps its kinds under it
                        if (start.offset not in claimed and (kind, lemma, lex, hint) == selectors[0]
                                and names_notion(title, start)):
                            self.hubs.add(start.offset)
                else:  # a pattern over the definitions of one lexicographer file
                    lexname, pattern = lemma, re.compile(lex)
                    want_fungi = hint == 'fungi'
                    # a species inherits what the sources say of its genus; a genus that
                    # readers call by its name ("laburnum") is a topic of its own
                    found = [s for o, s in sorted(wn.synsets.items())
                             if s.lexname == lexname and (o in self.fungi) == want_fungi
                             and (describes_itself(s.definition, pattern)
                                  or self.poisonous_genus(s, pattern) is not None
                                  or o in self.harm_contact)
                             and not s.lemmas[0].startswith(('genus ', 'family ', 'order '))
                             and not any(l.startswith(('family ', 'order ')) for l in s.lemmas)
                             and not skip(s)]
                for s in found:
                    if s.offset in claimed:
                        continue
                    claimed[s.offset] = key
                    members.append(s)
            self.members[key] = members
            cat = self.categories[key]
            for s in members:
                if s.offset in self.hubs:
                    # no thin topic "Vitamin" beside "Vitamins": links and index terms of the
                    # word lead to the category, which quotes its definition
                    cat.synsets.append(s)
                    self.by_offset[s.offset] = cat
                    continue
                t = self._add(Topic(f'wn:{s.offset}', cap(s.lemmas[0]), 'synset', category=key, synset=s))
                self.by_offset[s.offset] = t

    def poisonous_genus(self, s, pattern=None):
        """The genus a plant belongs to when the sources call the genus poisonous."""
        for o in s.targets('#m'):
            g = self.wn.synsets[o]
            if not any(l.startswith('genus ') for l in g.lemmas):
                continue
            gloss = re.sub(r'^in some classifications:?\s*', '', g.definition)
            found = poison_clause(gloss, re.compile(pattern or C.POISON_WORDS))
            # "some poisonous and some edible", "poisonous with few exceptions": not each kind
            if found and not re.search(r'\b(some|several|both|includ\w*|exceptions?|mostly|many|most|'
                                       r'certain|few|chiefly|sometimes)\b', found[1]):
                return g
        return None

    def _nest(self):
        """Each topic goes under its nearest broader topic of the same category."""
        for key, members in self.members.items():
            in_cat = {s.offset for s in members}
            cat = self.categories[key]
            for s in members:
                if s.offset in self.hubs:
                    continue
                parent = None
                frontier, seen = [s.offset], {s.offset}
                for _ in range(10):
                    nxt = []
                    for o in frontier:
                        for h in self.wn.synsets[o].targets('@', '@i'):
                            if h in seen:
                                continue
                            seen.add(h)
                            if h in in_cat:
                                parent = h
                                break
                            nxt.append(h)
                        if parent is not None:
                            break
                    if parent is not None or not nxt:
                        break
                    frontier = nxt
                if parent is None:
                    # a species goes under its genus where the genus is a topic too
                    parent = next((g for g in s.targets('#m') if g in in_cat), None)
                t = self.by_offset[s.offset]
                override = C.PARENT_OVERRIDES.get(s.offset)
                if override is not None and (override in in_cat or override == 0):
                    parent = override or None
                # kinds of the category's own notion are the category's topics
                if parent is None or parent in self.hubs:
                    t.parent = cat
                else:
                    t.parent = self.by_offset[parent]
        for t in self.by_key.values():
            if t.kind == 'synset':
                t.parent.children.append(t)

    def _make_pathways(self):
        root = self.roots[6309]
        for pid, title, go_name, _related in C.PATHWAYS:
            t = self._add(Topic(f'go:{pid}', title, 'pathway'))
            t.id = pid
            t.parent = root
            if go_name:
                t.go = self.go.term(go_name)
                if t.go is None:
                    self.warnings.append(f'pathway {title}: no GO term {go_name!r}')
            root.children.append(t)

    def _common_name(self, s):
        """The lemma a reader knows best: a curated common name, else the most used one."""
        # usage counts are sparse and, for the body, favour everyday words ("gut", "pecs")
        counted = s.lexname in ('noun.food', 'noun.plant')
        # a one-letter name ("O" of the blood groups) is no title
        if s.offset in C.TITLES:
            return C.TITLES[s.offset]
        best, best_score = s.lemmas[0], (len(s.lemmas[0]) > 1 and s.lemmas[0].lower() not in C.INDEX_DROP,
                                         s.lemmas[0].lower() in C.PREFERRED_TITLES,
                                         self.wn.count(s, s.lemmas[0]) if counted else 0)
        for l in s.lemmas[1:]:
            score = (len(l) > 1 and l.lower() not in C.INDEX_DROP, l.lower() in C.PREFERRED_TITLES,
                     self.wn.count(s, l) if counted else 0)
            if score > best_score:
                best, best_score = l, score
        return best

    def _titles(self):
        for t in self.by_key.values():
            if t.kind == 'synset':
                t.title = cap(self._common_name(t.synset))
        taken = {}
        for t in self.by_key.values():
            if t.kind != 'synset':
                low = t.title.lower()
                if low in taken:
                    raise SystemExit(f'fixed title used twice: {t.title}')
                taken[low] = t
        # of two topics with one title, the more common sense of the word keeps it plain
        synsets = [t for t in self.by_key.values() if t.kind == 'synset']
        synsets.sort(key=lambda t: (t.synset.offset not in C.PLAIN_TITLE_SENSES,
                                    self.wn.sense_rank(t.synset, t.title)))
        for t in synsets:
            if t.title.lower() not in taken:
                taken[t.title.lower()] = t
                continue
            for q in self._qualifiers(t):
                candidate = f'{t.title} ({q})'
                if candidate.lower() not in taken:
                    t.title = candidate
                    break
            else:
                n = 2
                while f'{t.title} ({n})'.lower() in taken:
                    n += 1
                t.title = f'{t.title} ({n})'
            taken[t.title.lower()] = t

    def _qualifiers(self, t):
        s = t.synset
        out = []
        for l in reversed(s.lemmas[1:]):   # the scientific name comes last
            if re.fullmatch(r'[A-Z][a-z]+ [a-z-]+', l) and l.lower() != t.title.lower():
                out.append(l)
        for h in s.targets('@', '@i'):
            out.append(self.wn.synsets[h].lemmas[0])
        out.append(self.categories[t.category].title)
        for l in s.lemmas[1:]:
            out.append(l)
        return out

    def _group_long_lists(self):
        """A topic with more kinds than a reader scans lists them in groups by initial letter."""
        taken = {t.title.lower() for t in self.by_key.values()}
        for t in list(self.by_key.values()):
            if t.kind == 'pathway' or t.kind == 'root' or len(t.children) <= C.MAX_CHILDREN:
                continue
            kids = sorted(t.children, key=lambda c: (c.title.casefold(), c.title))
            n_groups = -(-len(kids) // 25)
            size = -(-len(kids) // n_groups)
            chunks, cur = [], []
            for k in kids:
                # keep one initial letter in one group
                if len(cur) >= size and k.title[:1].upper() != cur[-1].title[:1].upper() \
                        or len(cur) >= C.MAX_CHILDREN:
                    chunks.append(cur)
                    cur = []
                cur.append(k)
            if cur and chunks and len(cur) < size // 3:
                chunks[-1].extend(cur)
            elif cur:
                chunks.append(cur)
            t.children = []
            for chunk in chunks:
                a, b = chunk[0].title[:1].upper(), chunk[-1].title[:1].upper()
                title = f'{t.title}: {a}\u2013{b}' if a != b else f'{t.title}: {a}'
                if title.lower() in taken:    # one letter split over two groups
                    a, b = chunk[0].title[:2].capitalize(), chunk[-1].title[:2].capitalize()
                    title = f'{t.title}: {a}\u2013{b}'
                if title.lower() in taken:
                    raise SystemExit(f'group title taken: {title}')
                taken.add(title.lower())
                g = self._add(Topic(f'group:{t.key}:{a}', title, 'group', category=t.category))
                g.parent = t
                g.group_of = t
                g.children = chunk
                for k in chunk:
                    k.parent = g
                t.children.append(g)

    def _assign_ids(self):
        next_id = [1]

        def take():
            while next_id[0] in RESERVED_IDS:
                next_id[0] += 1
            v = next_id[0]
            next_id[0] += 1
            return v

        order = []
        # categories first so that their ids are small and stable
        for key in C.CATEGORY_ID_ORDER:
            self.categories[key].id = take()
        for rid, _ in C.ROOTS:
            order.append(self.roots[rid])
        order.append(self.about)

        def visit(t):
            # children in title order: the reader lists children in id order
            if t.kind != 'root':
                t.children.sort(key=lambda c: (c.title.casefold(), c.title))
            for c in t.children:
                if c.id is None:
                    c.id = take()
                order.append(c)
            for c in t.children:
                visit(c)

        for rid, _ in C.ROOTS:
            if rid == 6309:
                order.extend(self.roots[6309].children)   # fixed ids, fixed order
            else:
                visit(self.roots[rid])
        self.topics = sorted(order, key=lambda t: t.id)
        self.by_id = {t.id: t for t in self.topics}
        if len(self.by_id) != len(self.topics):
            raise SystemExit('duplicate topic ids')

    def _index_terms(self):
        for t in self.topics:
            terms = [t.title]
            if t.kind == 'synset':
                terms += [cap(l) for l in t.synset.lemmas
                          if not is_slang(t, l) and self._index_worthy(t, l)]
                for lemma in t.synset.lemmas:
                    terms += C.INDEX_ALIASES.get(lemma, [])
                    terms += [cap(a) for a in C.SHOWN_ALIASES.get(lemma, [])]
            elif t.kind == 'category':
                for s in t.synsets:
                    terms += [cap(l) for l in s.lemmas if not is_slang(t, l) and self._index_worthy(t, l, s)]
                    for lemma in s.lemmas:
                        terms += C.INDEX_ALIASES.get(lemma, [])
            elif t.kind == 'pathway' and t.go is not None:
                terms += [cap(t.go.term)] + [cap(s) for s in t.go.synonyms]
            seen, out = set(), []
            for term in terms:
                if term.lower() not in seen:
                    seen.add(term.lower())
                    out.append(term)
            t.terms = out
        self._label_shared_terms()

    def _label_shared_terms(self):
        """An index term of several topics ("Helmetflower": a remedy and a deadly plant) says
        which topic each entry opens: "Helmetflower (Skullcap)". A topic's own title stays plain."""
        owners = {}
        for t in self.topics:
            for term in t.terms:
                owners.setdefault(term.lower(), []).append(t)
        for t in self.topics:
            labelled = []
            for term in t.terms:
                if len(owners[term.lower()]) > 1 and term.lower() != t.title.lower():
                    term = f'{term} ({t.title})'
                labelled.append(term)
            t.terms = labelled

    def _index_worthy(self, t, lemma, synset=None):
        s = synset or t.synset
        low = lemma.lower()
        # every name a topic shows is indexed; a name that leads to several topics is labelled
        # with the title of each (see _label_shared_terms)
        return not (len(lemma) < 2 or low in C.INDEX_DROP or re.fullmatch(r'atomic number \d+', low))

    # ------------------------------------------------------------ USDA

    def _eaten_as_food(self, plant):
        """Whether a food of the sources comes from this plant (garlic does; the cooking
        plantain does not come from the Plantago weed)."""
        for lemma in plant.lemmas:
            for o in self.wn.index.get(lemma.lower().replace(' ', '_'), []):
                food = self.wn.synsets[o]
                if food.lexname != 'noun.food':
                    continue
                for o in food.targets('#p', '#m', '#s'):
                    # the food of "common thyme" is a food of thyme
                    if o == plant.offset or plant.offset in self.wn.synsets[o].targets('@', '@i'):
                        return True
        return False

    def _match_foods(self):
        index = {}
        for ndb in sorted(self.foods):
            f = self.foods[ndb]
            if f.group not in C.PLANT_FOOD_GROUPS:
                continue
            for key in food_keys(f.name):
                index.setdefault(key, []).append(f)
        self.food_topics = []
        # topics may share an item ("Cranberry" the fruit and the medicinal plant)
        used = set()
        for t in self.topics:
            if t.kind != 'synset':
                continue
            # a medicinal plant that is also eaten (garlic, turmeric) gets the food's table
            if t.category not in C.FOOD_CATEGORIES and not (
                    t.category == 'medicinal' and self._eaten_as_food(t.synset)):
                continue
            best = None
            first = t.synset.lemmas[0]
            if t.title in C.FOOD_TITLE_OVERRIDES:
                # may share its item with another topic ("Yam (sweet potato)" is the sweet potato)
                t.food = self.foods[C.FOOD_TITLE_OVERRIDES[t.title]]
                used.add(t.food.ndb)
                self.food_topics.append(t)
                continue
            if first in C.FOOD_OVERRIDES:
                ndb = C.FOOD_OVERRIDES[first]
                if ndb is not None:
                    best = self.foods[ndb]
                    used.add(ndb)
                    t.food = best
                    self.food_topics.append(t)
                continue
            for lemma in t.synset.lemmas:
                key = norm_food(lemma)
                cands = index.get(key, []) + index.get(key.replace(' ', ''), [])  # "brazilnuts"
                cands = [f for f in cands if f.ndb not in C.FOOD_TITLE_OVERRIDES.values()]
                if cands:
                    groups = C.CATEGORY_FOOD_GROUPS.get(t.category)
                    best = min(cands, key=lambda f: (groups is not None and f.group not in groups,)
                               + food_rank(f))
                    break
            if best is not None:
                t.food = best
                used.add(best.ndb)
                self.food_topics.append(t)


def names_notion(title, synset):
    """Whether a category title names the synset's notion: "Vitamins" vitamin, "Nuts and
    Seeds" edible nut, "Organ Systems" system; not "Phytochemicals" carotenoid."""
    parts = [p.strip() for p in title.lower().split(' and ')]
    parts = [' '.join(p.split()[:-1] + [singular(p.split()[-1])]) for p in parts if p]
    for lemma in synset.lemmas:
        low = lemma.lower()
        for p in parts:
            if low == p or low.endswith(' ' + p) or p.endswith(' ' + low):
                return True
    return False


def is_slang(topic, lemma):
    low = lemma.lower()
    return (topic.category in C.BODY_CATEGORIES and low in C.SLANG_LEMMAS) or low in C.INFORMAL_LEMMAS


def cap(s):
    return s[:1].upper() + s[1:]


def singular(w):
    if len(w) > 4 and w.endswith('ies'):
        return w[:-3] + 'y'
    if len(w) > 4 and w.endswith(('oes', 'ches', 'shes', 'sses', 'xes')):
        return w[:-2]
    if len(w) > 3 and w.endswith('s') and not w.endswith(('ss', 'us', 'is')):
        return w[:-1]
    return w


def norm_food(text):
    words = re.sub(r'[^a-z0-9 ]', ' ', text.lower()).split()
    if not words:
        return ''
    words[-1] = singular(words[-1])
    return ' '.join(words)


GENERIC_HEADS = {'nuts', 'seeds', 'spices'}


def food_keys(name):
    # "Chickpeas (garbanzo beans, bengal gram)": the words in brackets are names too
    bracket = re.match(r'([^(]*)\(([^)]*)\)(.*)', name)
    alt = []
    if bracket:
        alt = [a.strip() for a in bracket.group(2).split(',')]
        name = bracket.group(1) + bracket.group(3)
    segs = [s.strip() for s in name.split(',') if s.strip()]
    keys = [norm_food(segs[0])] + [norm_food(a) for a in alt]
    if len(segs) > 1:
        keys.append(norm_food(segs[1] + ' ' + segs[0]))
        if segs[0].lower() in GENERIC_HEADS:
            # "Nuts, hazelnuts or filberts", "Nuts, coconut meat", "Seeds, sunflower seed kernels"
            for part in segs[1].split(' or '):
                keys.append(norm_food(part))
                keys.append(norm_food(re.sub(r' (meat|kernels?)$', '', part)))
        if segs[1].lower() in ('summer', 'winter') and len(segs) > 2:
            keys.append(norm_food(segs[2]))     # "Squash, summer, zucchini"
    out = []
    for k in keys:
        if k and k not in out:
            out.append(k)
        if k.endswith('is') and k[:-1] not in out:
            out.append(k[:-1])                  # "litchis"
    return out


def food_rank(f):
    """Prefer the plain raw food: 'raw', few qualifiers, not cooked or processed."""
    name = f.name.lower()
    penalty = 0
    if 'raw' not in name:
        penalty += 10
    for word in ('cooked', 'canned', 'frozen', 'boiled', 'baked', 'fried', 'roasted', 'juice',
                 'sweetened', 'drained', 'dehydrated', 'prepared', 'instant', 'flour',
                 'oil', 'candied', 'pickled', 'sprouted', 'immature', 'glutinous'):
        if word in name:
            penalty += 3
    # salted, canned, sugared and peel-only items misstate what the food itself holds
    for word, cost in (('with salt', 12), ('salted', 12), ('canned', 6), ('syrup', 8),
                       ('stewed', 8), ('with added sugar', 8), ('mature seeds', 6)):
        if word in name:
            penalty += cost
    if re.search(r', skin\b', name):
        penalty += 8
    if f.group == '02' and 'dried' in name:
        penalty -= 2     # spices are sold dried
    return (penalty, name.count(','), len(name), f.ndb)


POISON_RX = re.compile(r'\b(poisonous|toxic|poisons|(?:a|fish|arrow) poison|lethal|fatal|deadly)\b')

# nouns after a poison word that name a part of a plant, not the plant ("poisonous vines")
PART_NOUNS = {'vine', 'vines', 'leaf', 'leaves', 'seed', 'seeds', 'berry', 'berries', 'root', 'roots',
              'sap', 'juice', 'foliage', 'fruit', 'fruits', 'bark', 'bulb', 'bulbs', 'tuber', 'tubers',
              'pod', 'pods', 'flower', 'flowers', 'stem', 'stems', 'rhizome', 'rhizomes', 'kernel',
              'kernels', 'pit', 'pits', 'latex', 'cone', 'cones', 'shoot', 'shoots', 'nut', 'nuts',
              'beans', 'bean', 'leafstalk', 'leafstalks', 'needles', 'wood', 'oil', 'milky juice'}
# nouns after a poison word that name one form of a substance ("a toxic gas")
FORM_NOUNS = {'gas', 'vapor', 'vapour', 'fumes', 'liquid', 'alkaloid', 'dust', 'salts', 'compounds'}


def head_noun(after):
    """The noun a poison word qualifies: the last of the words after it up to a break
    ("poisonous crystalline alkaloid occurring with" -> ("crystalline alkaloid", "alkaloid"))."""
    words = []
    for w in re.findall(r"[A-Za-z'-]+|[^A-Za-z'\s-]", after)[:4]:
        if not re.fullmatch(r"[a-z'-]+", w) or w in ('and', 'or', 'that', 'which', 'to', 'in', 'of', 'if',
                                                       'when', 'with', 'occurring', 'used', 'found',
                                                       'is', 'are', 'but', 'for', 'from', 'by', 'as'):
            break
        words.append(w)
    return (' '.join(words), words[-1]) if words else ('', '')


def subject_before(before):
    """The noun a clause says is poisonous ("leaves are poisonous" -> "leaves")."""
    m = re.search(r"\b([a-z-]+)(?: \([^)]*\))? (?:are|is)(?: (?:\w+ly|very|all|also|often))* $", before)
    return m.group(1) if m else ''


def poison_clause(definition, words=POISON_RX):
    """(word, clause) where a poison word of a definition describes the thing defined itself,
    not a thing it acts on ("detoxifies poisonous substances"), a thing it is compared to
    ("similar to poison ivy") or its absence ("non-poisonous"); else None."""
    for clause in re.split(r';\s*', definition):
        for m in words.finditer(clause):
            before, after = clause[:m.start()], clause[m.end():]
            if re.search(r'(non-|less |no longer |not |than )$', before):
                continue
            # "an extract of the poisonous belladonna plant" describes the plant, but "clusters
            # of poisonous berries" and "followed by poisonous seeds" describe a part of this one
            # "genus of poisonous herbs" describes the genus's kinds
            if re.search(r'\b(of|from) (the |a |an )?$', before) and head_noun(after)[1] not in PART_NOUNS \
                    and not re.search(r'\bgenus of $', before):
                continue
            if re.match(r'\s+(ivy|oak|sumac)\b', after):
                continue
            if re.search(r'\b(detoxif\w*|antidotes?|cures?|treat\w*|remov\w*|neutraliz\w*|against|'
                         r'caused by|resulting from|produced by|such as)\b', before):
                continue
            return m.group(1), clause.strip()
    return None


# an entry that ties a condition to a plant or food ("dermatitis resulting from contact with the
# poison ivy plant", "anemia resulting from eating fava beans")
ELSEWHERE = re.compile(r'\b(?:resulting from|caused by|from) (eating|ingesting|ingestion of|contact with|'
                       r'touching|exposure to) (?:the |a |an )?([a-z][a-z -]*?)(?: plants?)?'
                       r'(?:[;,.)]|$| and\b| or\b)')


def senses(wn, phrase, lexnames):
    """The senses of a phrase, plural or not, in the given lexicographer files."""
    phrase = phrase.strip()
    for cand in (phrase, re.sub(r's$', '', phrase), re.sub(r'es$', '', phrase), re.sub(r'ies$', 'y', phrase)):
        hits = [o for o in wn.index.get(cand.replace(' ', '_'), []) if wn.synsets[o].lexname in lexnames]
        if hits:
            return hits
    return []


def conditions_named(wn):
    """(plants harming by touch, plants and foods harming when eaten): offset -> conditions."""
    contact, eaten = {}, {}
    for _o, syn in sorted(wn.synsets.items()):
        if syn.lexname != 'noun.state':
            continue
        for m in ELSEWHERE.finditer(syn.definition):
            target = eaten if m.group(1).startswith(('eating', 'ingest')) else contact
            for p in senses(wn, m.group(2), ('noun.plant', 'noun.food'))[:2]:
                if not (target is contact and wn.synsets[p].lexname != 'noun.plant'):
                    target.setdefault(p, []).append(syn)
    return contact, eaten


def describes_itself(definition, pattern):
    return poison_clause(definition, pattern) is not None
