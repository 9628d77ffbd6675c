"""Hand-made choices: which parts of the sources become which topics.

Selecting by WordNet subtree alone misses well-known herbs, has no usable
subtree for dietary minerals or toxic metals, and drags in animal anatomy,
plant diseases and slang; the lists below correct that.
"""

ROOTS = [
    (830, 'Nutrients & other Substances'),
    (6, 'Plant Foods'),
    (3245, 'The Human Body and its Ailments'),
    (5229, 'Toxins'),
    (6309, 'Biochemical Pathways'),
]

ROOT_INTROS = {
    830: 'Vitamins, minerals, amino acids, fatty acids and the other substances that food and '
         'the body are made of, with the plant foods richest in each nutrient, and the plants '
         'used in herbal medicine.',
    6: 'Vegetables, fruits, herbs and spices, nuts and seeds, grains, legumes and edible fungi, '
       'with their botanical sources and their nutrient content per 100 g.',
    3245: 'The organ systems, organs, body parts, tissues and fluids, muscles, bones, teeth, nerves '
          'and blood vessels of the human body, and the injuries, diseases, ailments and symptoms '
          'that affect it.',
    5229: 'Poisons and toxins, the heavy metals, and the plants and fungi that the sources '
          'describe as poisonous.',
    6309: 'The chemical reactions by which the body builds up and breaks down nutrients, '
          'hormones and signalling molecules.',
}

# id, title, Gene Ontology term (None: written from the sources), related WordNet lemmas
PATHWAYS = [
    (30299, 'Acetylcholine Biochemical Pathway', 'acetylcholine metabolic process',
     ['acetylcholine', 'choline', 'coenzyme A']),
    (30300, 'Acetyl-Coenzyme A - Biochemical Pathway', 'acetyl-CoA metabolic process',
     ['coenzyme A', 'pantothenic acid', 'glucose', 'fatty acid']),
    (30301, 'Aspartame - Metabolic Pathway', None,
     ['aspartame', 'aspartic acid', 'phenylalanine', 'methanol', 'phenylketonuria']),
    (30275, 'Catecholamines - Biochemical Pathway', 'catecholamine biosynthetic process',
     ['catecholamine', 'tyrosine', 'dopa', 'dopamine', 'noradrenaline', 'epinephrine']),
    (30277, 'Cholesterol - Biochemical Pathway', 'cholesterol biosynthetic process',
     ['cholesterol', 'coenzyme A', 'HMG-CoA reductase', 'steroid']),
    (30298, 'Glutamic Acids Metabolic Pathway', 'glutamate metabolic process',
     ['glutamic acid', 'glutamine', 'gamma aminobutyric acid']),
    (30278, 'Glutathione - Metabolic Pathway', 'glutathione metabolic process',
     ['glutathione', 'cysteine', 'glycine', 'glutamic acid', 'selenium']),
    (30279, 'Glycolysis - Metabolic Pathway', 'glycolytic process',
     ['glucose', 'pyruvic acid', 'lactic acid', 'magnesium']),
    (30282, 'Biochemical Reactions of the Krebs Cycle', 'tricarboxylic acid cycle',
     ['coenzyme A', 'citric acid', 'vitamin B1', 'vitamin B2', 'niacin', 'pantothenic acid',
      'iron', 'magnesium']),
    (30303, 'Lipogenesis Biochemical Pathway', 'lipid biosynthetic process',
     ['fatty acid', 'coenzyme A', 'biotin', 'triglyceride']),
    (30290, 'Lipolysis - Biochemical Pathway', 'lipid catabolic process',
     ['triglyceride', 'fatty acid', 'glycerol', 'lipase', 'carnitine']),
    (30285, 'Lipoxins - Metabolic Pathway', 'lipoxin biosynthetic process',
     ['arachidonic acid', 'omega-6 fatty acid', 'inflammation']),
    (30286, 'SAM Cycle', 'S-adenosylmethionine cycle',
     ['methionine', 'homocysteine', 'vitamin B12', 'vitamin Bc', 'vitamin B6', 'betaine']),
    (30287, 'Series 2 Prostaglandins - Metabolic Pathway', 'prostaglandin biosynthetic process',
     ['prostaglandin', 'arachidonic acid', 'omega-6 fatty acid', 'inflammation']),
    (30288, 'Series 4 Leukotrienes - Metabolic Pathway', 'leukotriene biosynthetic process',
     ['leukotriene', 'arachidonic acid', 'asthma', 'inflammation']),
    (30289, 'Steroids - Biochemical Pathway', 'steroid biosynthetic process',
     ['steroid', 'cholesterol', 'steroid hormone', 'estrogen', 'testosterone', 'hydrocortisone']),
    (30276, 'Tryptophan - Metabolic Pathway', 'tryptophan metabolic process',
     ['tryptophan', 'serotonin', 'melatonin', 'niacin', 'vitamin B6']),
    (30291, 'Unsaturated Fatty Acids - Metabolic Pathway', 'unsaturated fatty acid biosynthetic process',
     ['unsaturated fatty acid', 'omega-3 fatty acid', 'omega-6 fatty acid', 'linoleic acid',
      'alpha-linolenic acid']),
    (30292, 'Urea Cycle - Biochemical Pathway', 'urea cycle',
     ['urea', 'arginine', 'ornithine', 'citrulline', 'ammonia', 'liver']),
    (30293, 'Vitamin A - Biochemical Pathway', 'retinol metabolic process',
     ['vitamin A', 'vitamin A1', 'beta-carotene', 'carotene', 'retina']),
    (30294, 'Vitamin C - Biochemical Pathway', 'L-ascorbic acid metabolic process',
     ['vitamin C', 'scurvy', 'collagen', 'glutathione']),
    (30295, 'Vitamin D - Biochemical Pathway', 'vitamin D metabolic process',
     ['vitamin D', 'cholesterol', 'calcium', 'kidney', 'liver', 'rickets']),
    (30296, 'Nitric Oxide Synthesis', 'nitric oxide biosynthetic process',
     ['nitric oxide', 'arginine', 'citrulline', 'blood vessel']),
]

# GO terms that stand in for a pathway the ontology does not describe itself
ASPARTAME_RELATED_GO = ['L-phenylalanine metabolic process', 'aspartate metabolic process',
                        'methanol metabolic process']

DIETARY_MINERALS = [
    'calcium', 'phosphorus', 'potassium', 'sulfur', 'sodium', 'chlorine', 'magnesium', 'iron',
    'zinc', 'copper', 'manganese', 'iodine', 'selenium', 'molybdenum', 'chromium', 'cobalt',
    'fluorine', 'boron', 'silicon', 'nickel',
]

HEAVY_METALS = [
    'lead', 'mercury', 'cadmium', 'arsenic', 'thallium', 'antimony', 'beryllium', 'uranium',
    'barium', 'bismuth', 'tin', 'aluminum', 'polonium', 'osmium', 'tellurium', 'plutonium',
    'vanadium',
]

# (lemma, lexicographer file, phrase of the definition that picks the sense)
MEDICINAL_PLANTS = [
    ('garlic', None), ('turmeric', None), ('Echinacea', None), ("St John's wort", None),
    ('peppermint', 'herb with downy leaves'), ('valerian', None), ('ginkgo', None), ('aloe', None),
    ('Aloe vera', None), ('licorice', None), ('milk thistle', 'biennial thistle'), ('dandelion', None),
    ('stinging nettle', None), ('hawthorn', None), ('saw palmetto', None), ('black cohosh', None),
    ('goldenseal', None), ('yarrow', None), ('evening primrose', None), ('lavender', None),
    ('chamomile', None), ('ginseng', 'Chinese herb'), ('feverfew', None), ('comfrey', None),
    ('elder', None), ('rosemary', None), ('ginger', None), ('pot marigold', None),
    ('marsh mallow', None), ('slippery elm', None), ('mullein', None), ('horehound', None),
    ('arnica', 'rhizomatous'), ('belladonna', None), ('foxglove', None), ('passionflower', None),
    ('lemon balm', None), ('catnip', None), ('burdock', None), ('red clover', None),
    ('common bearberry', None), ('witch hazel', None), ('eucalyptus', 'tree of the genus'),
    ('cranberry', None), ('bilberry', 'European blueberry'), ('ephedra', None), ('senna', None),
    ('cascara buckthorn', None), ('psyllium', None), ('fenugreek', None), ('horsetail', None),
    ('skullcap', None), ('hop', None), ('motherwort', None), ('angelica', None), ('borage', None),
    ('coltsfoot', 'large rounded leaves'), ('hyssop', None), ('tansy', None), ('wormwood', None),
    ('rue', None), ('pennyroyal', 'Eurasian perennial mint'), ('boneset', 'southeastern'),
    ('blue cohosh', None), ('neem', None), ('chicory', 'perennial Old World herb'), ('flax', None),
    ('sweet flag', None), ('mayapple', None), ('bloodroot', None), ('wild yam', None),
    ('opium poppy', None), ('cinchona', 'trees of the genus'), ('rauwolfia', None),
    ('rose periwinkle', None), ('cacao', None), ('betel', None), ('kola', None),
    ('white willow', None), ('quassia', None), ('gentian', None), ('barberry', None),
    ('camphor tree', None), ('tea', 'evergreen shrub'), ('coffee', 'small trees'),
    ('butcher\'s broom', None), ('horse chestnut', 'palmate leaves'), ('lobelia', None),
    ('castor-oil plant', None), ('coca', None), ('betel palm', None), ('sweet clover', None), ('purslane', None),
    ('plantain', 'genus Plantago'), ('agrimony', None), ('thyme', None), ('sage', None),
    ('basil', None), ('oregano', None), ('fennel', None), ('cayenne', None), ('nutmeg', None),
    ('clove', 'red-flowered'), ('cinnamon', 'tropical Asian tree'), ('lemongrass', None),
]

# A gloss that calls its thing, a part of it or what it yields a poison
POISON_WORDS = r'\b(poisonous|toxic|poisons|(?:a|fish|arrow) poison)\b'

# Plants readers look up for their harm that the sources describe without a word of it
OTHER_PLANTS = [
    ('yew', 'evergreen trees or shrubs'), ('lily of the valley', None), ('oleander', None),
    ('daffodil', None), ('holly', None), ('mistletoe', 'Old World'), ('rhododendron', None),
    ('wisteria', None), ('privet', None), ('ivy', None), ('hyacinth', None),
    ('lupine', None), ('sweet pea', None), ('morning glory', None), ('azalea', None),
]

SLANG = r'\b(obscene|slang|vulgar|offensive|disparaging|derogatory|informal|ethnic slur)\b'

# anatomy and diseases of animals other than people
ANIMAL = (r'\b(insects?|fish(es)?|birds?|horses?|cattle|cows?|ruminants?|mollus[ck]s?|'
          r'crustaceans?|arthropods?|spiders?|invertebrates?|echinoderms?|cephalopods?|'
          r'dogs?|cats?|sheep|goats?|swine|pigs?|hogs?|poultry|fowls?|chickens?|reptiles?|'
          r'amphibians?|annelids?|worms?|ctenophores?|starfish|urchins?|tunicates?|frogs?|'
          r'aquatic|snakes?|lizards?|turtles?|whales?|nautilus|octopus|squid|snails?|bees?|ants|'
          r'caterpillars?|larvae?|mammals other than|lower animals|some animals|many animals|'
          r'nonhuman|veterinary|livestock|rodents?|mice|rats?|horned|hoofed|monkeys?|apes?|'
          r'carnivores?|herbivor\w*|hoof|fetlock|animal\'s|in an animal)\b')

# Synonyms that WordNet lists beside anatomical terms but that are slang or jokes:
# kept out of "Also known as" and the index of topics about the body
SLANG_LEMMAS = {
    'knocker', 'boob', 'tit', 'titty', 'family jewels', 'ball', 'ballock', 'bollock', 'nut', 'egg',
    'fanny', 'crotch', 'private parts', 'privates', 'ticker', 'pump', 'tummy', 'tum',
    'breadbasket', 'innards', 'pap', 'jowl', 'the shits', 'the trots', 'peeper', 'conk',
    'schnoz', 'schnozzle', 'hooter', 'snoot', 'beak', 'noggin', 'bean', 'noodle', 'bonce',
    'dome', 'loaf', 'nut case', 'ass', 'arse', 'butt', 'bum', 'fundament', 'hindquarters',
    'keister', 'rear end', 'tush', 'tail end', 'backside', 'bottom', 'can', 'fanny', 'stern',
    'buns', 'tooshie', 'prat', 'rump', 'seat', 'posterior', 'behind', 'derriere', 'hind end',
    'tail', 'rear', 'bellyache', 'gripe', 'runs', 'trots',
}
BODY_CATEGORIES = ['systems', 'organs', 'bones', 'nerves', 'vessels', 'diseases', 'symptoms', 'teeth',
                   'muscles', 'injuries', 'tissues', 'parts']

# whole subtrees that stay out whatever their category
EXCLUDE_SUBTREES = [
    ('plant disease', None), ('animal disease', None), ('tea bag', None), ('wing', None),
    ('beak', None),  ('gill', None), ('exoskeleton', None),
    ('plastron', None), ('water vascular system', None), ('venation', None),
    ('withdrawal symptom', None), ('organelle', None), ('articulatory system', None),
]

# WordNet senses that are not the topic a reader means, or not about people (offsets)
EXCLUDE_OFFSETS = {
    14372738,   # anemia: "a lack of vitality" (the blood disorder is the topic)
    14325220,   # Passion of Christ
    14311709, 14406900,   # bummer
    14226862,   # hickey, love bite
    14743840,   # ammonia water (ammonia the gas is the topic)
    5421414,    # venation of animals
    2452637,    # snout
    2462066,    # pastern
    5283649,    # carnassial tooth
    14224170,   # hypericism, of grazing animals
    7770869,    # betel nut: a narcotic chewed, not a food (the betel palm is a medicinal plant)
    7817160,    # comfrey leaves as a salad herb: comfrey is filed as the medicinal plant
}

# Subtrees one category leaves to the later ones: the esophagus is a passage, not an organ system
CATEGORY_SKIPS = {'systems': [('muscular structure', 'noun.body')]}

# Topics filed under another broader topic than WordNet's (child offset -> parent offset)
PARENT_OVERRIDES = {
    14938199: 14741730,   # linolenic acid: omega-3 or omega-6, so under polyunsaturated fatty acid
    14117805: 14084502,   # diabetes: a metabolic disorder rather than a genetic disease
    11439446: 5511618,    # pulmonary circulation: of the circulatory system
    11439312: 5511618,    # systemic circulation: likewise
    14239918: 0,          # cancer: straight under the diseases, not seven kinds of growth deep
}

# Known errors of WordNet: (offset, 'gloss' or 'lemma', wrong text, right text)
CORRECTIONS = [
    (14720833, 'lemma', 'alpha-tocopheral', 'alpha-tocopherol'),
    (14767202, 'gloss', 'red-brown gas', 'colorless gas'),   # nitrogen dioxide is the red-brown one
]

# Common names that WordNet lists after a rarer one and has no usage counts for
PREFERRED_TITLES = {'okra', 'aloe vera', 'psyllium', 'obesity', 'stroke'}

# Index terms that lead readers astray, and terms readers type that WordNet lacks
INDEX_DROP = {'os', 'dose', 'astragalus', 'astragal'}
INDEX_ALIASES = {
    'roughage': ['Dietary fiber', 'Roughage'],
    'vitamin Bc': ['Vitamin B9'], 'niacin': ['Vitamin B3'], 'pantothenic acid': ['Vitamin B5'],
    'vitamin H': ['Vitamin B7'], 'salt': ['Sodium chloride'],
    'fluorine': ['Fluoride'],
    'coenzyme Q': ['Coenzyme Q10', 'CoQ10'],
    'vitamin E': ['Alpha-tocopherol'],
}

# Synonyms that are slang or jokes whatever the topic: kept out of "Also known as" and the index
INFORMAL_LEMMAS = {'zit', 'rabbit food', 'crud', 'cob'}

# Titles readers know that WordNet lists after a rarer name, by synset offset
TITLES = {
    15091846: 'Folic acid',        # WordNet lists "vitamin Bc" first
    7568818: 'Dietary fibre',      # "roughage, fiber"
}

# Senses that keep a plain title where WordNet ranks another sense of the word first
PLAIN_TITLE_SENSES = {14289590}    # burn, the injury (not the burning pain)

# Words linked to another sense than their first one in running text (lemma -> lemma, gloss)
LINK_TARGETS = {
    'redness': ('erythema', None),
    'burn': ('burn', 'injury caused by exposure'),
    'burns': ('burn', 'injury caused by exposure'),
    'liver': ('liver', 'glandular organ'),
    'cuneiform bone': None,        # the foot's cuneiform bones, which WordNet lacks; not the wrist's
}

# Names the Gene Ontology gives a nutrient where WordNet's differ (WordNet lemma -> GO name)
GO_NAMES = {'vitamin C': 'L-ascorbic acid', 'vitamin B12': 'cobalamin', 'vitamin Bc': 'folic acid',
            'pantothenic acid': 'pantothenate', 'vitamin B1': 'thiamine', 'vitamin B2': 'riboflavin',
            'vitamin B6': 'vitamin B6', 'vitamin H': 'biotin', 'phosphorus': 'phosphate'}

# Names of anatomy in everyday use that WordNet lacks, shown with the synonyms and indexed:
# the body navigator searches for them
SHOWN_ALIASES = {
    'aortic arch': ['arch of aorta'],
    'pulmonary circulation': ['pulmonary circuit'],
}

# Children a topic lists before its kinds are grouped by initial letters
MAX_CHILDREN = 40

# single synsets that stay out (vague, not about the body or food, or duplicates in spirit)
EXCLUDE_LEMMAS = [
    'erectile organ', 'micropenis', 'taret organ', 'target organ', 'end organ', 'venter',
    'Montezuma\'s revenge', 'the shits', 'chop', 'lantern jaw', 'third eye', 'stinger',
    'aculeus', 'sucker', 'cupule', 'tube foot', 'halter', 'ala', 'ctene', 'siphon', 'ovipositor',
    'book lung', 'external gill', 'ceras', 'ctenidium', 'abomasum', 'psalterium', 'reticulum',
    'rumen', 'craw', 'udder', 'uropygial gland', 'silk gland', 'green gland', 'compound eye',
    'simple eye', 'ommatidium', 'lateral line', 'flame cell', 'primordium', 'vaccination',
    'sword-cut', 'Roman nose', 'pug nose', 'hawk nose', 'conk', 'peeper', 'naked eye',
    'oculus sinister', 'oculus dexter', 'athlete\'s heart', 'biauriculate heart', 'mid-calf',
    'funny bone', 'marrowbone', 'pennon', 'wing case', 'forewing', 'fines herbes',
    'five spice powder', 'grist', 'paddy', 'wort', 'pulse', 'Fordhooks', 'Kentucky wonder',
    'hyson', 'congou', 'souchong', 'orange pekoe', 'tomentum', 'chestnut', 'fang', 'conodont', 'minimus', 'os', 'crud',
]

CATEGORIES = [
    # key, title, root, selectors, introduction; earlier entries claim a synset first
    ('vitamins', 'Vitamins', 830, [('sub', 'vitamin', None, None)],
     'Organic substances needed in small amounts for normal metabolism.'),
    ('minerals', 'Minerals', 830, [('pick', m, 'noun.substance', 'element') for m in DIETARY_MINERALS],
     'The chemical elements that the body needs from food, from the major minerals such as '
     'calcium to the trace elements such as selenium.'),
    ('amino', 'Amino Acids', 830, [('sub', 'amino acid', None, None)],
     'The building blocks of proteins and their relatives.'),
    ('fatty', 'Fatty Acids', 830, [('sub', 'fatty acid', None, None)],
     'Saturated, monounsaturated and polyunsaturated fatty acids, including the omega-3 and '
     'omega-6 families.'),
    ('macro', 'Macronutrients', 830,
     [('pick', 'protein', 'noun.substance', None), ('pick', 'carbohydrate', 'noun.substance', None),
      ('pick', 'fat', 'noun.substance', None), ('pick', 'roughage', None, None),
      ('pick', 'starch', 'noun.substance', 'complex carbohydrate'), ('pick', 'sugar', 'noun.food', None),
      ('pick', 'cholesterol', None, None), ('pick', 'sterol', None, None),
      ('pick', 'water', 'noun.substance', 'binary compound'), ('pick', 'glucose', None, None),
      ('pick', 'fructose', None, None), ('pick', 'lactose', None, None), ('pick', 'sucrose', None, None),
      ('pick', 'triglyceride', None, None), ('pick', 'glycerol', None, None)],
     'Protein, carbohydrate, fat, fibre and water: the nutrients eaten by the gram.'),
    ('hormones', 'Hormones and Neurotransmitters', 830,
     [('sub', 'hormone', None, None), ('sub', 'neurotransmitter', None, None),
      ('pick', 'serotonin', None, None), ('pick', 'dopamine', None, None),
      ('pick', 'endorphin', None, None), ('pick', 'nitric oxide', None, None),
      ('pick', 'prostaglandin', None, None)],
     'Chemical messengers of the endocrine and nervous systems.'),
    ('enzymes', 'Enzymes', 830, [('sub', 'enzyme', None, None)],
     'Proteins that speed up the chemical reactions of living cells.'),
    ('other', 'Other Substances', 830,
     [('pick', 'coenzyme A', None, None), ('pick', 'coenzyme', None, None),
      ('sub', 'nucleoside', None, None),
      ('pick', 'citric acid', None, None),
      ('pick', 'pyruvic acid', None, None), ('pick', 'lactic acid', None, None),
      ('pick', 'urea', None, None), ('pick', 'ammonia', 'noun.substance', 'pungent gas'),
      ('pick', 'collagen', None, None), ('pick', 'aspartame', None, None),
      ('pick', 'methanol', None, None), ('pick', 'coenzyme Q', None, None),
      ('pick', 'bilirubin', None, None), ('pick', 'hemoglobin', None, None),
      ('pick', 'uric acid', None, None), ('pick', 'ketone body', None, None),
      ('pick', 'salt', 'noun.food', 'season and preserve')],
     'Intermediates of metabolism and other substances the topics refer to.'),
    ('metals', 'Heavy Metals', 5229, [('pick', m, 'noun.substance', 'element') for m in HEAVY_METALS],
     'Heavy and other metallic elements. Where the sources describe harm from one, its topic '
     'quotes them.'),
    ('poisons', 'Poisons', 5229, [('sub', 'poison', 'noun.substance', None), ('sub', 'toxin', None, None),
                                  ('gloss', 'noun.substance', POISON_WORDS, None)],
     'Substances that injure, sicken or kill living organisms, among them toxins made by '
     'bacteria, fungi, plants and animals.'),
    ('phyto', 'Phytochemicals', 830,
     [('sub', 'carotenoid', None, None), ('sub', 'flavonoid', None, None), ('sub', 'alkaloid', None, None),
      ('sub', 'tannin', None, None), ('sub', 'terpene', None, None), ('sub', 'saponin', None, None),
      ('sub', 'glycoside', None, None), ('pick', 'capsaicin', None, None),
      ('pick', 'menthol', 'noun.substance', None)],
     'Compounds made by plants, such as carotenoids, flavonoids, alkaloids and tannins.'),
    ('medicinal', 'Medicinal Plants', 830, [('pick', l, 'noun.plant', g) for l, g in MEDICINAL_PLANTS],
     'Plants used in herbal medicine, with their botanical classification and what the sources '
     'say of them.'),
    ('fungi', 'Edible Fungi', 6,
     [('sub', 'mushroom', 'noun.food', None), ('sub', 'truffle', 'noun.food', 'genus Tuber')],
     'Mushrooms, truffles and the other fungi eaten as food. Fungi are not plants; they are '
     'filed with the plant foods because they are eaten like vegetables.'),
    ('herbs', 'Herbs and Spices', 6, [('sub', 'herb', 'noun.food', None), ('sub', 'spice', 'noun.food', None)],
     'Aromatic leaves, seeds, barks and roots used for flavour.'),
    ('nuts', 'Nuts and Seeds', 6,
     [('sub', 'edible nut', None, None), ('sub', 'edible seed', None, None),
      ('pick', 'sesame seed', None, None), ('pick', 'poppy seed', None, None),
      ('pick', 'flaxseed', None, None)],
     'Edible kernels of nuts and seeds.'),
    ('grains', 'Grains', 6, [('sub', 'grain', 'noun.food', None)],
     'The starchy grains of cereal grasses and the foods made from them.'),
    ('legumes', 'Legumes', 6, [('sub', 'legume', 'noun.food', None)],
     'Peas, beans, lentils and the other seeds and pods of leguminous plants.'),
    ('fruits', 'Fruits', 6, [('sub', 'edible fruit', 'noun.food', None)],
     'Edible fruits, most of them sweet and fleshy.'),
    ('vegetables', 'Vegetables', 6, [('sub', 'vegetable', 'noun.food', None)],
     'Edible roots, stems, leaves, bulbs, tubers and non-sweet fruits of herbaceous plants.'),
    ('poisonfungi', 'Poisonous Fungi', 5229,
     [('gloss', 'noun.plant', POISON_WORDS, 'fungi')],
     'Fungi that the sources describe as poisonous or toxic.'),
    ('poisonous', 'Poisonous Plants', 5229, [('gloss', 'noun.plant', POISON_WORDS, 'plants')],
     'Plants that the sources describe as poisonous or toxic, or whose genus they describe so.'),
    ('otherplants', 'Other Plants', 830, [('pick', l, 'noun.plant', g) for l, g in OTHER_PLANTS],
     'Garden and wild plants that readers look up, described as the sources describe them.'),
    ('muscles', 'Muscles', 3245,
     [('sub', 'muscle', 'noun.body', 'contractile organs'), ('pick', 'diaphragm', 'noun.body', None)],
     'The muscles of the human body.'),
    ('systems', 'Organ Systems', 3245,
     [('sub', 'system', 'noun.body', 'physiologically'),
      ('pick', 'pulmonary circulation', None, None), ('pick', 'systemic circulation', None, None)],
     'The groups of organs that work together, such as the digestive and nervous systems.'),
    ('organs', 'Organs', 3245, [('sub', 'organ', 'noun.body', None)],
     'The organs and glands of the human body.'),
    ('teeth', 'Teeth', 3245, [('sub', 'tooth', 'noun.body', None)],
     'The teeth of the human jaws and their kinds.'),
    ('bones', 'Bones', 3245, [('sub', 'bone', 'noun.body', None)],
     'The bones of the skeleton.'),
    ('nerves', 'Nerves', 3245, [('sub', 'nerve', 'noun.body', None), ('pick', 'brain', 'noun.body', None),
                                ('pick', 'spinal cord', None, None), ('pick', 'brachial plexus', None, None),
                                ('pick', 'lumbar plexus', None, None), ('pick', 'sacral plexus', None, None),
                                ('pick', 'cerebellum', None, None)],
     'The brain, the spinal cord and the nerves that run from them.'),
    ('vessels', 'Blood Vessels', 3245,
     [('sub', 'blood vessel', None, None), ('sub1', 'aorta', None, None),
      ('sub1', 'vena cava', None, None), ('sub1', 'carotid artery', None, None),
      ('sub1', 'coronary artery', None, None), ('pick', 'femoral artery', None, None),
      ('sub1', 'jugular vein', None, None), ('pick', 'portal vein', None, None),
      ('sub1', 'pulmonary artery', None, None), ('pick', 'pulmonary vein', None, None),
      ('pick', 'abdominal aorta', None, None), ('pick', 'arteriole', None, None),
      ('pick', 'venule', None, None)],
     'Arteries, veins and capillaries.'),
    ('injuries', 'Injuries', 3245, [('sub', 'injury', 'noun.state', None)],
     'Wounds, burns, fractures and the other harm done to the body from outside.'),
    ('diseases', 'Diseases and Ailments', 3245,
     [('sub', 'disease', 'noun.state', None), ('sub', 'illness', 'noun.state', None),
      ('sub', 'disorder', 'noun.state', None), ('sub', 'anemia', 'noun.state', 'red blood cells'),
      ('pick', 'obesity', None, None), ('pick', 'osteoporosis', None, None),
      ('sub', 'dementia', None, None), ('pick', 'stroke', 'noun.state', None),
      ('pick', 'atherosclerosis', None, None), ('pick', 'malaria', None, None),
      ('pick', 'myocardial infarction', None, None),
      ('pick', 'peptic ulcer', None, None), ('sub', 'allergy', None, None),
      ('pick', 'menopause', None, None), ('sub', 'inflammation', 'noun.state', 'response of body tissues'),
      ('sub', 'syndrome', 'noun.state', None)],
     'Impairments of health: infections, deficiencies, disorders and other illnesses of people, '
     'and changes of the body such as menopause.'),
    ('symptoms', 'Symptoms', 3245, [('sub', 'symptom', 'noun.state', None)],
     'Sensations and changes in bodily function that point to a disease.'),
    ('tissues', 'Tissues and Body Fluids', 3245,
     [('sub', 'tissue', 'noun.body', 'part of an organism'), ('sub', 'liquid body substance', None, None),
      ('sub', 'body substance', None, None)],
     'The tissues the body is built of, such as skin and cartilage, and its fluids, such as blood, '
     'lymph and saliva.'),
    ('parts', 'Body Parts', 3245, [('sub', 'body part', None, None)],
     'The other parts of the human body: limbs, joints, openings and passages, and the smaller '
     'structures of the organs.'),
]

# Order of the categories under each root in the browse tree
ROOT_ORDER = {
    830: ['vitamins', 'minerals', 'amino', 'fatty', 'macro', 'phyto', 'hormones', 'enzymes', 'other',
          'medicinal', 'otherplants'],
    6: ['vegetables', 'fruits', 'herbs', 'nuts', 'grains', 'legumes', 'fungi'],
    3245: ['systems', 'organs', 'parts', 'tissues', 'muscles', 'bones', 'teeth', 'nerves', 'vessels',
           'injuries', 'diseases', 'symptoms'],
    5229: ['poisons', 'metals', 'poisonous', 'poisonfungi'],
}

# Ids of the categories: the order they first had, new ones after, so that their ids stay
CATEGORY_ID_ORDER = [
    'vitamins', 'minerals', 'amino', 'fatty', 'macro', 'phyto', 'hormones', 'enzymes', 'other',
    'vegetables', 'fruits', 'herbs', 'nuts', 'grains', 'legumes', 'medicinal',
    'systems', 'organs', 'bones', 'nerves', 'vessels', 'diseases', 'symptoms',
    'poisons', 'metals', 'poisonous', 'fungi', 'poisonfungi', 'teeth', 'muscles', 'injuries',
    'tissues', 'parts', 'otherplants',
]

ABOUT_ID = 30000
ABOUT_TITLE = 'About this encyclopedia'

FOOD_CATEGORIES = ['vegetables', 'fruits', 'herbs', 'nuts', 'grains', 'legumes', 'fungi']
NUTRIENT_CATEGORIES = ['vitamins', 'minerals', 'amino', 'fatty', 'macro', 'phyto']

# The USDA food groups a food of each category is looked for in first (spices 02, fruits 09,
# vegetables 11, nuts and seeds 12, legumes 16, grains 20): "Butternut" the nut is not the squash
CATEGORY_FOOD_GROUPS = {'nuts': {'12'}, 'fruits': {'09'}, 'vegetables': {'11'}, 'legumes': {'16', '11'},
                        'grains': {'20'}, 'herbs': {'02', '11'}, 'fungi': {'11'}}

# Food groups of the USDA database that hold plant foods
PLANT_FOOD_GROUPS = {'02', '09', '11', '12', '16', '20'}

# USDA item of a food topic (by the first WordNet lemma) where the automatic match picks an
# untypical form; None: no table (the topic is a general term).
FOOD_OVERRIDES = {
    'orange': '09200', 'tomato': '11529', 'grape': '09132', 'rice': '20044', 'corn': '11167',
    'wheat': '20072', 'lettuce': '11253', 'melon': '09181', 'avocado': '09037', 'potato': '11352',
    'soy': '16108', 'pea': '11304', 'cucumber': '11205', 'peanut': '16087', 'grapefruit': '09111',
    'lemon': '09150', 'date': '09087', 'black-eyed pea': '16062', 'mustard': '11270',
    'spice': None, 'vegetable': None, 'herb': None, 'grain': None, 'legume': None,
    'edible nut': None, 'edible fruit': None, 'edible seed': None, 'greens': None, 'bean': None,
    'mushroom': None, 'pepper': None, 'haricot vert': None, 'squash': None,
}

# The same, by topic title where one first lemma names several foods
FOOD_TITLE_OVERRIDES = {
    'Baked potato': '11674', 'Currant (raisin)': '09085', 'Wax bean': '11722',
    'Yam': '11507',                     # WordNet's yam: a sweet potato with deep orange flesh
    'Yam (root vegetable)': '11601',    # the true yam, genus Dioscorea
    'Dried apricot': '09032', 'White rice': '20444',
    # kinds whose SR24 item has a name of its own form ("Lettuce, cos or romaine")
    'Garden cress': '11203', 'Cos': '11251', 'Bibb lettuce': '11250', 'Boston lettuce': '11250',
    'Leaf lettuce': '11253', 'Alfalfa sprout': '11001', 'Bean sprout': '11043', 'Green onion': '11291',
    'Hot pepper': '11819', 'Green pepper': '11333', 'Spaghetti squash': '11492', 'Crookneck': '11467',
    'Acorn squash': '11482', 'Butternut squash': '11485', 'Hubbard squash': '11489',
    'Black currant': '09083', 'Red currant': '09084', 'Navel orange': '09202',
    'Valencia orange': '09201', 'Muscadine': '09129', 'Thompson Seedless': '09132',
    'Cantaloup': '09181', 'Pumpkin seed': '12014', 'Black walnut': '12154', 'English walnut': '12155',
    'Pearl barley': '20005', 'Green bean': '11052', 'Green soybean': '11450', 'Green pea': '11304',
    'Caraway': '02005', 'Butternut': '12084', 'Bok choy': '11116',
    'Sweet orange': '09200', 'Butterhead lettuce': '11250', 'Pomelo': '09295', 'Walnut': '12155',
    'Belgian endive': '11151', 'Satsuma': '09218', 'Sorrel': '11616', 'Slipskin grape': '09131',
    'Concord grape': '09131',
}

# Nutrients shown in the tables: XML name, label, unit (from the SR24 documentation),
# the WordNet lemma of the topic the row links to, section.
NUTRIENTS = [
    ('Energy', 'Energy', 'kcal', None, 'Proximates'),
    ('Water', 'Water', 'g', 'water', 'Proximates'),
    ('Protein', 'Protein', 'g', 'protein', 'Proximates'),
    ('Fat', 'Total fat', 'g', 'fat', 'Proximates'),
    ('Carbs', 'Carbohydrate', 'g', 'carbohydrate', 'Proximates'),
    ('Fiber', 'Dietary fibre', 'g', 'roughage', 'Proximates'),
    ('Sugars', 'Sugars', 'g', 'sugar', 'Proximates'),
    ('Starch', 'Starch', 'g', 'starch', 'Proximates'),
    ('Calcium', 'Calcium', 'mg', 'calcium', 'Minerals'),
    ('Iron', 'Iron', 'mg', 'iron', 'Minerals'),
    ('Magnesium', 'Magnesium', 'mg', 'magnesium', 'Minerals'),
    ('Phosphorus', 'Phosphorus', 'mg', 'phosphorus', 'Minerals'),
    ('Potassium', 'Potassium', 'mg', 'potassium', 'Minerals'),
    ('Sodium', 'Sodium', 'mg', 'sodium', 'Minerals'),
    ('Zinc', 'Zinc', 'mg', 'zinc', 'Minerals'),
    ('Copper', 'Copper', 'mg', 'copper', 'Minerals'),
    ('Manganese', 'Manganese', 'mg', 'manganese', 'Minerals'),
    ('Selenium', 'Selenium', '\u00b5g', 'selenium', 'Minerals'),
    ('Fluoride', 'Fluoride', '\u00b5g', 'fluorine', 'Minerals'),
    ('Vitamin C', 'Vitamin C', 'mg', 'vitamin C', 'Vitamins'),
    ('B1 (Thiamine)', 'Thiamin (vitamin B1)', 'mg', 'vitamin B1', 'Vitamins'),
    ('B2 (Riboflavin)', 'Riboflavin (vitamin B2)', 'mg', 'vitamin B2', 'Vitamins'),
    ('B3 (Niacin)', 'Niacin (vitamin B3)', 'mg', 'niacin', 'Vitamins'),
    ('B5 (Pantothenic Acid)', 'Pantothenic acid (vitamin B5)', 'mg', 'pantothenic acid', 'Vitamins'),
    ('B6 (Pyridoxine)', 'Vitamin B6', 'mg', 'vitamin B6', 'Vitamins'),
    ('Folate', 'Folate, total', '\u00b5g', 'vitamin Bc', 'Vitamins'),
    ('B12 (Cyanocobalamin)', 'Vitamin B12', '\u00b5g', 'vitamin B12', 'Vitamins'),
    ('Choline', 'Choline, total', 'mg', 'choline', 'Vitamins'),
    ('Vitamin A', 'Vitamin A', 'IU', 'vitamin A', 'Vitamins'),
    ('Beta-carotene', 'Beta-carotene', '\u00b5g', 'beta-carotene', 'Vitamins'),
    ('Alpha-carotene', 'Alpha-carotene', '\u00b5g', 'carotene', 'Vitamins'),
    ('Beta-cryptoxanthin', 'Beta-cryptoxanthin', '\u00b5g', None, 'Vitamins'),
    ('Lycopene', 'Lycopene', '\u00b5g', 'lycopene', 'Vitamins'),
    ('Lutein+Zeaxanthin', 'Lutein + zeaxanthin', '\u00b5g', 'zeaxanthin', 'Vitamins'),
    ('Vitamin E', 'Vitamin E (alpha-tocopherol)', 'mg', 'vitamin E', 'Vitamins'),
    ('Vitamin D', 'Vitamin D', 'IU', 'vitamin D', 'Vitamins'),
    ('Vitamin K', 'Vitamin K (phylloquinone)', '\u00b5g', 'vitamin K', 'Vitamins'),
    ('Saturated', 'Saturated fatty acids', 'g', 'saturated fatty acid', 'Lipids'),
    ('Monounsaturated', 'Monounsaturated fatty acids', 'g', 'monounsaturated fatty acid', 'Lipids'),
    ('Polyunsaturated', 'Polyunsaturated fatty acids', 'g', 'polyunsaturated fatty acid', 'Lipids'),
    ('Omega-3', 'Omega-3 fatty acids', 'g', 'omega-3 fatty acid', 'Lipids'),
    ('Omega-6', 'Omega-6 fatty acids', 'g', 'omega-6 fatty acid', 'Lipids'),
    ('Cholesterol', 'Cholesterol', 'mg', 'cholesterol', 'Lipids'),
    ('Phytosterol', 'Phytosterols', 'mg', 'sterol', 'Lipids'),
    ('Caffeine', 'Caffeine', 'mg', 'caffeine', 'Other'),
    ('TRP', 'Tryptophan', 'g', 'tryptophan', 'Amino acids'),
    ('THR', 'Threonine', 'g', 'threonine', 'Amino acids'),
    ('ILE', 'Isoleucine', 'g', 'isoleucine', 'Amino acids'),
    ('LEU', 'Leucine', 'g', 'leucine', 'Amino acids'),
    ('LYS', 'Lysine', 'g', 'lysine', 'Amino acids'),
    ('MET', 'Methionine', 'g', 'methionine', 'Amino acids'),
    ('CYS', 'Cystine', 'g', 'cystine', 'Amino acids'),
    ('PHE', 'Phenylalanine', 'g', 'phenylalanine', 'Amino acids'),
    ('TYR', 'Tyrosine', 'g', 'tyrosine', 'Amino acids'),
    ('VAL', 'Valine', 'g', 'valine', 'Amino acids'),
    ('ARG', 'Arginine', 'g', 'arginine', 'Amino acids'),
    ('HIS', 'Histidine', 'g', 'histidine', 'Amino acids'),
    ('ALA', 'Alanine', 'g', 'alanine', 'Amino acids'),
    ('ASP', 'Aspartic acid', 'g', 'aspartic acid', 'Amino acids'),
    ('GLU', 'Glutamic acid', 'g', 'glutamic acid', 'Amino acids'),
    ('GLY', 'Glycine', 'g', 'glycine', 'Amino acids'),
    ('PRO', 'Proline', 'g', 'proline', 'Amino acids'),
    ('SER', 'Serine', 'g', 'serine', 'Amino acids'),
    ('HYP', 'Hydroxyproline', 'g', 'hydroxyproline', 'Amino acids'),
]

# Nutrients whose topics list the richest plant foods (XML name)
RICHEST_FOR = ['Vitamin C', 'Iron', 'Calcium', 'Magnesium', 'Potassium', 'Zinc', 'Selenium',
               'Copper', 'Manganese', 'Phosphorus', 'Sodium', 'Vitamin A', 'Beta-carotene',
               'Lycopene', 'Lutein+Zeaxanthin', 'Folate', 'B1 (Thiamine)', 'B2 (Riboflavin)',
               'B3 (Niacin)', 'B5 (Pantothenic Acid)', 'B6 (Pyridoxine)', 'Vitamin E',
               'Vitamin K', 'Choline', 'Protein', 'Fiber', 'Sugars', 'Starch', 'Fat', 'Water',
               'Omega-3', 'Omega-6', 'Saturated', 'Monounsaturated', 'Polyunsaturated',
               'Phytosterol', 'Caffeine', 'TRP', 'LYS', 'MET', 'LEU', 'ILE', 'VAL', 'THR', 'PHE',
               'HIS', 'ARG', 'TYR', 'CYS', 'GLU', 'GLY', 'ALA', 'ASP', 'PRO', 'SER', 'Carbs']

# Lemmas never linked from running text: too common or ambiguous in definitions
LINK_STOPWORDS = {
    'system', 'organ', 'plant', 'fruit', 'seed', 'herb', 'food', 'tissue', 'body', 'part', 'form',
    'head', 'back', 'side', 'cell', 'tract', 'growth', 'disorder', 'disease', 'illness',
    'symptom', 'hormone', 'vitamin', 'enzyme', 'mineral', 'nerve', 'bone', 'muscle', 'gland',
    'grain', 'nut', 'bean', 'legume', 'vegetable', 'spice', 'mint', 'sage', 'rue', 'hop', 'tin',
    'lead', 'elder', 'date', 'lime', 'pepper', 'cress', 'pulse', 'marrow', 'squash', 'rocket',
    'flag', 'pit', 'stone', 'berry', 'attack', 'fit', 'shock', 'collapse', 'failure',
    'pressure', 'salt', 'acid', 'base', 'compound', 'element', 'metal', 'alcohol', 'oil',
    'resin', 'gum', 'juice', 'milk', 'wine', 'bread', 'meal', 'tree', 'shrub', 'vine', 'leaf',
    'root', 'bark', 'flower', 'stem', 'bulb', 'tuber', 'pod', 'foot', 'hand', 'arm', 'palm',
    'sole', 'heel', 'crown', 'bridge', 'canal', 'duct', 'vessel', 'chamber', 'cavity',
    'membrane', 'layer', 'sheath', 'process', 'tube', 'horn', 'cap', 'plate', 'ring', 'band',
    'cord', 'lobe', 'node', 'body', 'fiber', 'fibre', 'sugar', 'water', 'fat', 'tea', 'coffee',
    'cocoa', 'pain', 'sore', 'ache', 'trunk', 'cup', 'shell', 'husk', 'kernel', 'meat',
    'condition', 'state', 'disturbance', 'complaint',
}
