#pragma once

#include "engine/foundation/FTEmojiPieces.h"

#include <QFont>
#include <QSet>
#include <QString>
#include <QStringView>

#include <deque>
#include <utility>
#include <vector>

class FTCharacterAdvances;
class QPaintDevice;

// Whether texts in one font measure, stretch by stretch, what the advances of their characters add up
// to: shaping them neither kerns, joins, substitutes nor moves anything. A text is shaped once and
// the place of each glyph compared with the advances added up before it; texts of letters of one script
// with punctuation and symbols pass, marks, controls and surrogates never do. A text with emoji is
// measured an emoji apart from the text between (FTEmojiPieces), so it passes where each pictograph alone
// is one glyph at its advance (a sequence of several characters is one piece, its advance its measured
// width) and the stretches between pass as texts of their own. What it finds of a font
// it keeps: long texts found to add up (an edited paragraph's text is checked again only around the
// edit), short stretches common to all scripts, the emoji, and whether the font kerns in nearly every
// text.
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

private:
    bool glyphsStandAtAdvances(QStringView text);
    bool piecesStandAtAdvances(QStringView text, qsizetype from, qsizetype to);
    bool partsStandAtAdvances(QStringView text, qsizetype from, qsizetype to);
    bool shortStandsAtAdvances(QStringView stretch);
    bool stretchStandsAtAdvances(QStringView text, qsizetype from, qsizetype to);
    // A text that holds emoji, split into its emoji and the stretches between (`pieces`): the
    // pieces that reach into [from, to) of the text.
    bool emojiPiecesStandAtAdvances(QStringView text, qsizetype from, qsizetype to);
    bool emojiStandsAtAdvance(QStringView cluster);

    // The font on the measuring device.
    QFont font;
    FTCharacterAdvances& advances;
    // Long texts found to measure as their advances, latest first.
    std::deque<QString> checkedTexts;
    // Short stretches found to measure as their advances, shaped alone.
    QSet<QString> shortChecked;
    // Emoji found to be one glyph as wide as the pictograph's own advance.
    QSet<char32_t> emojiChecked;
    // Where the text being checked holds emoji: its pieces, kept for their room.
    std::vector<FTEmojiPieces::Piece> emojiPieces;
    // Fonts that kern or join are seen to do so in nearly every text: after some texts that did and
    // none that did not, texts in the font are not shaped to find out.
    int textsShapedOtherwise = 0;
    int textsShapedAlike = 0;
};
