// Finding a text in the document and replacing every occurrence of it in a range, paragraph by
// paragraph on each paragraph's text (a tab as a tab, any other item as one character of code 0),
// letter case ignored.

#include "control/FormattedText.h"

#include "engine/document/FTDocument.h"
#include "engine/paragraph/FTParagraph.h"

#include <QStringMatcher>

#include <algorithm>

namespace {

// The bounds with an unset start taken as the document's start and an unset end as its end.
void boundsOf(FTDocument& document, const FTInsertionOffset& start, const FTInsertionOffset& end,
              FTInsertionOffset& from, FTInsertionOffset& to) {
    from = start.isSet() ? start : FTInsertionOffset(&document, 0, 0, false);
    if (end.isSet()) {
        to = end;
    } else {
        const int last = document.getParagraphCount() - 1;
        to = FTInsertionOffset(&document, last, document.getParagraph(last)->getLength(), false);
    }
}

qsizetype findIn(const FTParagraph& paragraph, const QString& text, int from) {
    return paragraph.getText(true).indexOf(text, from, Qt::CaseInsensitive);
}

} // namespace

bool FormattedText::search(const QString& findText, const FTInsertionOffset& start,
                           const FTInsertionOffset& end, FTInsertionOffset& foundStart,
                           FTInsertionOffset& foundEnd) const {
    if (!doc || doc->getParagraphCount() == 0)
        return false;
    FTInsertionOffset from(doc.get());
    FTInsertionOffset to(doc.get());
    boundsOf(*doc, start, end, from, to);
    if (from >= to)
        return false;
    foundStart.clear();
    foundEnd.clear();
    // An empty text would match everywhere and find nothing.
    if (findText.isEmpty())
        return false;
    const int n = static_cast<int>(findText.size());
    const int lastParagraph = std::min(to.paragraph, doc->getParagraphCount() - 1);
    for (int i = from.paragraph; i <= lastParagraph; ++i) {
        const FTParagraph* paragraph = doc->getParagraph(i);
        const qsizetype p = findIn(*paragraph, findText, i == from.paragraph ? from.offset : 0);
        if (p < 0)
            continue;
        if (i < to.paragraph || p + n <= to.offset) {
            foundStart = FTInsertionOffset(doc.get(), i, static_cast<int>(p), false);
            foundEnd = FTInsertionOffset(doc.get(), i, static_cast<int>(p) + n, false);
            return true;
        }
    }
    return false;
}

void FormattedText::replaceAll(const QString& findText, const QString& replacement,
                               const FTInsertionOffset& start, const FTInsertionOffset& end) {
    replaceOccurrences(findText, replacement, start, end);
}

int FormattedText::replaceOccurrences(const QString& findText, const QString& replacement,
                                      const FTInsertionOffset& start, const FTInsertionOffset& end) {
    if (!doc || doc->getParagraphCount() == 0 || findText.isEmpty())
        return 0;
    FTInsertionOffset from(doc.get());
    FTInsertionOffset to(doc.get());
    boundsOf(*doc, start, end, from, to);
    if (from >= to)
        return 0;
    const int n = static_cast<int>(findText.size());
    // The end bound follows the text after it as replacements change the paragraphs before it.
    int endParagraph = std::min(to.paragraph, doc->getParagraphCount() - 1);
    int endOffset = to.offset;
    int replaced = 0;
    int i = from.paragraph;
    int searchFrom = from.offset;
    // A replacement changes its paragraph only up to the end of what it puts in, which the search
    // goes on after: the text from there on is the text that followed the occurrence. So each
    // paragraph's text is taken once, as it was before any replacement in it, and searched with the
    // offsets shifted by what the replacements put in and took away; a paragraph as long as a whole
    // file is not copied again for every occurrence in it.
    QString text;
    bool textTaken = false;
    int shift = 0;
    const QStringMatcher finder(findText, Qt::CaseInsensitive);
    while (i <= endParagraph) {
        if (!textTaken) {
            const FTParagraph* paragraph = doc->getParagraph(i);
            if (!paragraph)
                break;
            text = paragraph->getText(true);
            textTaken = true;
            shift = 0;
        }
        const qsizetype found = finder.indexIn(text, searchFrom - shift);
        const int p = static_cast<int>(found) + shift;
        if (found < 0 || (i == endParagraph && p + n > endOffset)) {
            ++i;
            searchFrom = 0;
            textTaken = false;
            continue;
        }
        const FTInsertionOffset matchStart(doc.get(), i, p, false);
        const FTInsertionOffset matchEnd(doc.get(), i, p + n, false);
        doc->selectSegment(matchStart, matchEnd);
        // The document is composed once, when every occurrence is replaced, not after each.
        if (doc->isSelected()) {
            doc->removeSelected();
        } else {
            // The control refuses selections: the occurrence goes all the same.
            doc->deleteSegment(matchStart, matchEnd);
            doc->setInsertionPoint(matchStart, false);
        }
        // An empty replacement deletes the occurrence; one holding carriage returns splits the
        // paragraph, and the search goes on in the paragraph the text after the occurrence now
        // stands in, right after the replacement.
        doc->insertString(replacement, nullptr);
        ++replaced;
        const FTInsertionOffset after = doc->getInsertionOffset();
        // Never back over text already searched: the loop must end.
        if (after.paragraph < i || (after.paragraph == i && after.offset < p))
            break;
        const int splits = after.paragraph - i;
        if (i == endParagraph)
            endOffset = after.offset + (endOffset - (p + n));
        endParagraph += splits;
        i = after.paragraph;
        searchFrom = after.offset;
        shift = after.offset - static_cast<int>(found) - n;
    }
    if (replaced > 0)
        doc->markAllPagesDirty();
    update(true, true);
    return replaced;
}
