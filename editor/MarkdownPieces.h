#pragma once

#include <QStringView>

// The pieces the Markdown colouring cuts a paragraph into, read straight from the text. They are the
// matches of the colouring's patterns (MarkdownColoring::regColor and the quote's pattern), found
// without running the pattern engine: a paragraph is cut at every construct it holds, and each match
// would cost an engine run with its own match record for a few characters of text.
//
// The patterns read a surrogate pair as one character and refuse an unpaired surrogate; these
// readers count UTF-16 units, so they answer only for a text without surrogates (see readable).
class MarkdownPieces {
public:
    // Whether the readers below give the patterns' answers for the text.
    static bool readable(QStringView text);

    // The length of the combined pattern's match anchored at the position, 0 where none matches (a line
    // feed, or the end). The alternatives anchored at the start of the text match at position 0 only.
    static qsizetype pieceAt(QStringView text, qsizetype position);

    // Inside a quote: the length of the match of a code span, emphasis or else one character at the
    // position, 0 where none matches.
    static qsizetype quotePieceAt(QStringView text, qsizetype position);
    // Whether a code span or emphasis matches anywhere in the quote.
    static bool hasQuoteMarkup(QStringView text);
};
