#pragma once

// One misspelled word of a paragraph: 1-based positions of its first and last character, the
// paragraph's own single-paragraph range. A word of n characters at 0-based offset o is (o + 1, o + n).
struct FTSpellCheckWord {
    FTSpellCheckWord(int start, int end) : wordStart(start), wordEnd(end) {}

    int wordStart;
    int wordEnd;
};
