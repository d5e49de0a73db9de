#!/usr/bin/python3
# Writes the two small fonts of the shaping check's tests (FTShapingCheckTest), of boxes:
# - "Quorvel Probe Kern", fixed-pitch: Basic Latin and Latin-1, and the Georgian capitals (Mtavruli) from
#   U+1C90 on, which none of the machine's fonts draws; it kerns the pair U+1C90 U+1C91.
# - "Quorvel Probe Claim", proportional: the Georgian letters (enough for the font to claim Georgian text)
#   but no capitals, and "Quorvel Probe Kern" as a second family name, in another language. Its missing
#   glyph is as wide as the capitals of the other.
# Needs Debian's python3-fonttools:  tests/engine/data/make-probe-fonts.py tests/engine/data
import os
import sys

from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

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


def build(path, families, chars, width, fixed, kern):
    names = ['.notdef'] + ['uni%04X' % c for c in chars]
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
    fb.save(path)


folder = sys.argv[1] if len(sys.argv) > 1 else '.'
latin = list(range(0x20, 0x7F)) + list(range(0xA0, 0x100))
capitals = list(range(0x1C90, 0x1CA0))
build(os.path.join(folder, 'probe-kern.ttf'), ['Quorvel Probe Kern'], latin + capitals, lambda name: ADVANCE,
      True, ('uni1C90', 'uni1C91'))
build(os.path.join(folder, 'probe-claim.ttf'), ['Quorvel Probe Claim', 'Quorvel Probe Kern'],
      list(range(0x10A0, 0x1100)),
      lambda name: ADVANCE if name == '.notdef' else 1000 + 600 * (int(name[3:], 16) % 2), False, None)
