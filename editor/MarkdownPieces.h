#pragma once

#include <QStringView>

// The pieces the Markdown colouring cuts a paragraph into, read straight from the text. Written as
// regular expressions they are these alternatives, tried in this order at each position (the last
// takes any one character, so that the pieces follow one another without gaps):
//
//     <.+?>   ^#.+   ^>+.+   `.+?`   ^   +.*   _+?\S.+?\S_+   \*+?\S.+?\S\*+   <!--.+-->.*
//     \[.+?\]\(.+?\)   ^\t+?.+   ^\* \* \*.*   ^\*\*\*.*   ^\- \- \-.*   ^\-\-\-.*   ^\=\=\=.*
//     ^\* .+   ^\d+\..+   .+?
//
// where "^" is the start of the text, "." any character but the line feed, "\S" any but the ASCII white
// space and "\d" an ASCII digit, and a lazy repeat ("+?") takes as few characters as lead to a match.
// A pattern engine would cost a run with its own match record at every construct, for a few characters
// of text. A character is a code point: one outside the basic plane is one character of two units.
// A position passed in is where a character begins.
class MarkdownPieces {
public:
    // The length of the piece that begins at the position, 0 where none does (a line feed, or the end).
    // The alternatives anchored at the start of the text match at position 0 only.
    static qsizetype pieceAt(QStringView text, qsizetype position);

    // Inside a quote, where the pieces are "`.+?`", "_+?\S.+?\S_+", "\*+?\S.+?\S\*+" and ".+?": the
    // length of the one at the position, 0 where none matches.
    static qsizetype quotePieceAt(QStringView text, qsizetype position);
    // Whether a code span or emphasis begins anywhere in the quote.
    static bool hasQuoteMarkup(QStringView text);
};
