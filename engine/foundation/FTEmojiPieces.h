#pragma once

#include <QStringView>

#include <vector>

// Emoji (a pictograph with its modifiers and joined companions, a flag, a keycap) are drawn from colour
// fonts, whose glyphs the text engine loads whole, picture and all, to learn their advance, at every
// shaping: a row of 300 flags took half a millisecond a flag to measure or lay out, again at each edit. An
// emoji never kerns, joins or forms a ligature with what stands around it, so a text can be measured and
// shaped piece by piece, an emoji apart from the text between, and what an emoji measures and shapes to
// be kept once for all.
namespace FTEmojiPieces {

struct Piece {
    int from = 0;
    int to = 0;
    // A whole emoji cluster; else a stretch of other text.
    bool emoji = false;
};

// Splits the text into its emoji clusters and the stretches between them, in order; false (and no pieces)
// where it holds no emoji, or holds characters whose shaping may reach across an emoji (right-to-left or
// joining scripts): those texts are shaped whole.
bool split(QStringView text, std::vector<Piece>& pieces);

} // namespace FTEmojiPieces
