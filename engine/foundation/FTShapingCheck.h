#pragma once

#include "engine/foundation/FTEmojiPieces.h"

#include <QFont>
#include <QSet>
#include <QString>
#include <QStringView>

#include <array>
#include <bitset>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class FTCharacterAdvances;
class FTFontLayout;
class QFontEngine;
class QPaintDevice;
class QTextEngine;

// Whether texts in one font measure, stretch by stretch, what the advances of their characters add up
// to (FTTextMeasurer::measuresAsAdvances tells which stretches): shaping them neither kerns, joins,
// substitutes nor moves anything. A text whose characters shaping keeps as they are, drawn in glyphs that no
// rule of their fonts' layout tables starts at (FTFontLayout), does so whatever its words: it is not shaped,
// and a text with a few other glyphs is shaped only around those. Any other text is shaped once and the place
// of each glyph compared with the advances added up before it, a character without a script of its own (a
// blank, punctuation, a digit) at its advance among the letters around it; texts of letters of one script
// with punctuation and symbols pass, marks, controls and surrogates never do. A text with emoji is measured
// an emoji apart from the text between (FTEmojiPieces), so it passes where each pictograph alone is one glyph
// at its advance (a sequence of several characters is one piece, its advance its measured width) and the
// stretches between pass as texts of their own. What it finds of a font it keeps: long texts found to add up
// (an edited paragraph's text is checked again only around the edit), short texts, the emoji, and whether the
// font kerns in nearly every text.
class FTShapingCheck {
public:
    // The font as measuring takes it, on `device`; `advances` are the font's, and outlive the check.
    FTShapingCheck(const QFont& font, const QPaintDevice* device, FTCharacterAdvances& advances);
    FTShapingCheck(const FTShapingCheck&) = delete;
    FTShapingCheck& operator=(const FTShapingCheck&) = delete;

    bool measuresAsAdvances(QStringView text);
    // The same for a text that differs from one that measures as its advances add up only in the
    // stretches `edited` ([from, to) in `text`, ascending, apart).
    bool measuresAsAdvancesAround(QStringView text, const std::vector<std::pair<int, int>>& edited);
    // For a text that measures as its advances add up, whether its stretch from `from` on, which opens
    // with characters without a script of their own between letters of two scripts, does as a text of
    // its own (FTTextMeasurer::openingMeasuresAsAdvances).
    bool openingStandsAtAdvances(QStringView text, qsizetype from);

private:
    bool glyphsStandAtAdvances(QStringView text);
    // The items of `engine` (the font's shaping of `text`) shaped there, each character checked.
    bool itemsStandAtAdvances(QTextEngine& engine, QStringView text);
    // The same where some characters come from fonts other than the font's own: each stretch of one font
    // within an item is shaped in that font alone, as the font shapes it; false in `done` where that
    // cannot be told (the caller shapes the text as the font does).
    bool fontStretchesStandAtAdvances(QTextEngine& engine, QStringView text, bool& done);
    // Which of the fonts that the font draws text of `script` with draws `code`: the index the font gives it,
    // or -1 for none, or one whose own shaping cannot stand for the font's.
    struct ScriptFonts;
    int fontIndexFor(ScriptFonts& fonts, int script, char32_t code);
    // Which of them draws `code` whatever its stand-in (-1 for none), with kPlain added where the character
    // is one that shaping keeps as it is and its glyph one that no rule of its font starts at (FTFontLayout).
    int fontEntryFor(ScriptFonts& fonts, int script, char32_t code);
    static constexpr int kFontIndex = 0xff;
    static constexpr int kPlain = 0x100;
    // The face the font draws text of `script` with as its font `index`, or nullptr.
    QFontEngine* drawingEngine(int script, int index) const;
    // The layout of the font the font draws text of `script` with as its font `index`, or nullptr.
    const FTFontLayout* layoutOf(int script, int index);
    // Which stretches of a text shaping may change: none (Whole), a few (Partly, given in `unplain`, each
    // character that may change with the others nearer than a rule's reach), more than would leave half
    // of the text unshaped around them (Mostly), or the font cannot tell (Unknown).
    enum class Plain { Whole, Partly, Mostly, Unknown };
    Plain plainStretches(QStringView text, std::vector<std::pair<int, int>>& unplain);
    // Whether the stretches of a text around `stretches` ([from, to), ascending, apart) stand at their
    // advances, the rest of the text known to.
    bool aroundStandsAtAdvances(QStringView text, const std::vector<std::pair<int, int>>& stretches);
    // The font that shapes as the font's own font `index` for `script` does, or nullptr.
    const QFont* stretchFont(int script, int index);
    bool piecesStandAtAdvances(QStringView text, qsizetype from, qsizetype to);
    bool partsStandAtAdvances(QStringView text, qsizetype from, qsizetype to);
    bool shortStandsAtAdvances(QStringView stretch);
    qsizetype sameFontEnd(QStringView text, qsizetype start, qsizetype end, int script);
    bool stretchStandsAtAdvances(QStringView text, qsizetype from, qsizetype to);
    // A text that holds emoji, split into its emoji and the stretches between (`pieces`): the
    // pieces that reach into [from, to) of the text.
    bool emojiPiecesStandAtAdvances(QStringView text, qsizetype from, qsizetype to);
    bool emojiPiecesStandAtAdvancesAlone(QStringView text, qsizetype from, qsizetype to);
    bool emojiStandsAtAdvance(QStringView cluster);

    // The font on the measuring device.
    QFont font;
    FTCharacterAdvances& advances;
    // A text with emoji is measured piece by piece, an emoji apart from the text between, and the characters
    // without a script of their own at the start of a piece take the script of the letters after them even
    // where they end a stretch that holds none: its advances give every character its advance alone
    // (FTTextMeasurer::advances), and every stretch of it must add up, those that open or end with such
    // characters too. True while such a text is checked.
    bool contextFree = false;
    // Long texts found to measure as their advances, latest first, each with whether it held emoji.
    std::deque<std::pair<QString, bool>> checkedTexts;
    // Short stretches found to measure as their advances, shaped alone, with the advances of the letters
    // around their characters without a script, and without (contextFree).
    QSet<QString> shortChecked;
    QSet<QString> shortCheckedAlone;
    std::bitset<128> asciiChecked;
    // Emoji found to be one glyph as wide as the pictograph's own advance.
    QSet<char32_t> emojiChecked;
    // Where the text being checked holds emoji: its pieces, kept for their room.
    std::vector<FTEmojiPieces::Piece> emojiPieces;
    // Fonts that kern or join are seen to do so in nearly every text: after some texts that did and
    // none that did not, texts in the font are not shaped to find out.
    int textsShapedOtherwise = 0;
    int textsShapedAlike = 0;

    // Which font draws each character of a script, learnt once: the text engine looks each character
    // that the font's own font lacks up in the fonts after it, one by one, at every shaping, and that
    // search is most of the work of shaping text in a script the font lacks (CJK in a Latin font).
    struct ScriptFonts {
        // Per page of 256 UTF-16 units: -2 not yet known, -1 none, else the font's index (with kPlain).
        std::array<std::unique_ptr<std::int16_t[]>, 256> pages;
        std::unordered_map<char32_t, std::int16_t> beyond;
    };
    std::unordered_map<int, ScriptFonts> scriptFonts;
    // scriptFonts[script], found without hashing: a text of two scripts changes between them at every word.
    ScriptFonts& fontsOf(int script);
    std::vector<ScriptFonts*> fontsByScript;
    struct StretchFont {
        QFont font;
        bool usable = false;
    };
    // By script and index (script << 8 | index).
    std::unordered_map<int, StretchFont> stretchFonts;
    // The layouts of the fonts that draw each script, by script and index (script << 8 | index).
    std::unordered_map<int, std::shared_ptr<const FTFontLayout>> layouts;
    // Where a text being checked holds glyphs that shaping may change: kept for their room.
    std::vector<std::pair<int, int>> plainAround;
    // One stretch of text drawn by one font, within one item.
    struct FontStretch {
        qsizetype from;
        qsizetype to;
        int script;
        int index;
    };
    std::vector<FontStretch> fontStretches;
    // Stretches of one font found to stand at their advances, shaped alone, by script, the font's index
    // and whether checked without the script of the letters around (script << 9 | index << 1 | contextFree).
    std::unordered_map<int, QSet<QString>> stretchesChecked;
};
