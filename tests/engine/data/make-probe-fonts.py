#!/usr/bin/python3
# Writes the small fonts of the shaping check's and the font layout's tests (FTShapingCheckTest,
# FTFontLayoutTest), of boxes:
# - "Quorvel Probe Kern", fixed-pitch: Basic Latin and Latin-1, and the Georgian capitals (Mtavruli) from
#   U+1C90 on, which none of the machine's fonts draws; it kerns the pair U+1C90 U+1C91.
# - "Quorvel Probe Claim", proportional: the Georgian letters (enough for the font to claim Georgian text)
#   but no capitals, and "Quorvel Probe Kern" as a second family name, in another language. Its missing
#   glyph is as wide as the capitals of the other.
# - "Quorvel Probe Layout", fixed-pitch: Basic Latin and a combining acute, with a rule of each kind the
#   text engine may apply: a kerned pair (A V) and one in the kerning table of the first layout system (T o),
#   a ligature (f i), a small capital of a feature the text engine does not turn on (a), a contextual form
#   before a mark (x) and before a letter (y), a substitution behind an extension lookup (g) and one in
#   Korean's language system alone (k), a mark attached to a base (w), and the circumflex classed as a mark.
# Needs Debian's python3-fonttools:  tests/engine/data/make-probe-fonts.py tests/engine/data
import os
import sys

from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import newTable
from fontTools.ttLib.tables import otTables
from fontTools.ttLib.tables._k_e_r_n import KernTable_format_0

UNITS = 2048
ADVANCE = 1233


def box(width):
    pen = TTGlyphPen(None)
    pen.moveTo((100, 0))
    pen.lineTo((100, 1400))
    pen.lineTo((width - 100, 1400))
    pen.lineTo((width - 100, 0))
    pen.closePath()
    return pen.glyph()


def build(path, families, chars, width, fixed, kern, extra=(), features=None, kerned=None):
    names = ['.notdef'] + ['uni%04X' % c for c in chars] + list(extra)
    widths = {name: width(name) for name in names}
    fb = FontBuilder(UNITS, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({c: 'uni%04X' % c for c in chars})
    fb.setupGlyf({name: box(widths[name]) for name in names})
    fb.setupHorizontalMetrics({name: (widths[name], 100) for name in names})
    fb.setupHorizontalHeader(ascent=1600, descent=-450)
    names = {'familyName': {'en': families[0]}, 'styleName': 'Regular'}
    if len(families) > 1:
        names['familyName']['de'] = families[1]
    fb.setupNameTable(names)
    fb.setupOS2(sTypoAscender=1600, sTypoDescender=-450, usWinAscent=1600, usWinDescent=450)
    fb.setupPost(isFixedPitch=1 if fixed else 0)
    if kern:
        addOpenTypeFeaturesFromString(fb.font, 'feature kern { pos %s %s -300; } kern;' % kern)
    if features:
        addOpenTypeFeaturesFromString(fb.font, features)
        # The substitution of g behind an extension lookup, as large fonts hold theirs.
        for lookup in fb.font['GSUB'].table.LookupList.Lookup:
            if lookup.LookupType == 1 and 'uni0067' in lookup.SubTable[0].mapping:
                extensions = []
                for subtable in lookup.SubTable:
                    extension = otTables.ExtensionSubst()
                    extension.Format = 1
                    extension.ExtensionLookupType = lookup.LookupType
                    extension.ExtSubTable = subtable
                    extensions.append(extension)
                lookup.SubTable = extensions
                lookup.LookupType = 7
    if kerned:
        table = newTable('kern')
        table.version = 0
        pairs = KernTable_format_0()
        pairs.version = 0
        pairs.coverage = 1
        pairs.kernTable = kerned
        table.kernTables = [pairs]
        fb.font['kern'] = table
    fb.save(path)


folder = sys.argv[1] if len(sys.argv) > 1 else '.'
latin = list(range(0x20, 0x7F)) + list(range(0xA0, 0x100))
capitals = list(range(0x1C90, 0x1CA0))
build(os.path.join(folder, 'probe-kern.ttf'), ['Quorvel Probe Kern'], latin + capitals, lambda name: ADVANCE,
      True, ('uni1C90', 'uni1C91'))
build(os.path.join(folder, 'probe-claim.ttf'), ['Quorvel Probe Claim', 'Quorvel Probe Kern'],
      list(range(0x10A0, 0x1100)),
      lambda name: ADVANCE if name == '.notdef' else 1000 + 600 * (int(name[3:], 16) % 2), False, None)

LAYOUT_FEATURES = """
languagesystem DFLT dflt;
languagesystem latn dflt;
languagesystem latn KOR;
markClass uni0301 <anchor 600 1400> @ABOVE;
table GDEF {
    GlyphClassDef , , [uni0301 uni005E], ;
} GDEF;
feature kern { pos uni0041 uni0056 -300; } kern;
feature liga { sub uni0066 uni0069 by f_i; } liga;
feature smcp { sub uni0061 by a.sc; } smcp;
feature calt {
    sub uni0078' uni0301 by x.alt;
    sub uni0079' uni007A by y.alt;
} calt;
lookup ALTERNATE { sub uni0067 by g.alt; } ALTERNATE;
feature ccmp { lookup ALTERNATE; } ccmp;
feature locl { script latn; language KOR exclude_dflt; sub uni006B by k.alt; } locl;
feature mark { pos base uni0077 <anchor 600 1400> mark @ABOVE; } mark;
"""
build(os.path.join(folder, 'probe-layout.ttf'), ['Quorvel Probe Layout'], list(range(0x20, 0x7F)) + [0x301],
      lambda name: ADVANCE, True, None, extra=['f_i', 'a.sc', 'x.alt', 'y.alt', 'g.alt', 'k.alt'],
      features=LAYOUT_FEATURES, kerned={('uni0054', 'uni006F'): -200})
