// Finding a text in the document and replacing every occurrence of it in a range, paragraph by
// paragraph on each paragraph's text (a tab as a tab, any other item as one character of code 0),
// letter case ignored.

#include "control/FormattedText.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/paragraph/FTParagraph.h"
#include "engine/undo/FTCUndoManager.h"
#include "engine/undo/FTCUndoReplacements.h"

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

int FormattedText::replaceAllRecorded(const QString& findText, const QString& replacement,
                                      const FTInsertionOffset& start, const FTInsertionOffset& end,
                                      const QString& undoName) {
    if (!doc || doc->getParagraphCount() == 0)
        return 0;
    if (undo)
        undo->noteStateBefore(0, doc->getParagraphCount() - 1);
    std::vector<FTReplacedParagraph> changed;
    const int replaced = replaceOccurrences(findText, replacement, start, end, undo ? &changed : nullptr);
    if (undo && !changed.empty())
        undo->saveReplacements(undoName, std::move(changed));
    return replaced;
}

namespace {

// The engine XML of paragraphs first to last, whole.
QString paragraphsXml(FTDocument& document, int first, int last) {
    const FTParagraph* end = document.getParagraph(last);
    return document.getXML(FTInsertionOffset(&document, first, 0, true),
                           FTInsertionOffset(&document, last, end ? end->getLength() : 0, false));
}

// Whether a replacement stays in its paragraph: no paragraph end or other control character but tabs,
// which insertion turns into paragraphs or nothing.
bool plainReplacement(const QString& replacement) {
    return std::none_of(replacement.begin(), replacement.end(),
                        [](QChar c) { return c.unicode() < 32 && c != QLatin1Char('\t'); });
}

} // namespace

int FormattedText::replaceOccurrences(const QString& findText, const QString& replacement,
                                      const FTInsertionOffset& start, const FTInsertionOffset& end,
                                      std::vector<FTReplacedParagraph>* changed) {
    if (!doc || doc->getParagraphCount() == 0 || findText.isEmpty())
        return 0;
    FTInsertionOffset from(doc.get());
    FTInsertionOffset to(doc.get());
    boundsOf(*doc, start, end, from, to);
    if (from >= to)
        return 0;
    int replaced = 0;
    FTInsertionOffset caret;
    caret.clear();
    // The caret passes every replacement: the control hears of one move, to the last.
    FTInsertionPoint& insertion = *doc->getInsertionPoint();
    insertion.holdReports();
    try {
        replaced = replaceInParagraphs(findText, replacement, from, to, changed, caret);
    } catch (...) {
        insertion.releaseReports(false);
        throw;
    }
    if (caret.isSet()) {
        // Each replacement leaves no selection, and the caret after it.
        doc->deselectAll();
        doc->setInsertionPoint(caret, true);
    }
    insertion.releaseReports();
    if (replaced > 0) {
        doc->markAllPagesDirty();
        doc->markDirtyParagraphsForSpellCheck();
    }
    update(true, true);
    return replaced;
}

int FormattedText::replaceInParagraphs(const QString& findText, const QString& replacement,
                                       const FTInsertionOffset& from, const FTInsertionOffset& to,
                                       std::vector<FTReplacedParagraph>* changed, FTInsertionOffset& caret) {
    const int n = static_cast<int>(findText.size());
    const int lastParagraph = std::min(to.paragraph, doc->getParagraphCount() - 1);
    const bool plain = plainReplacement(replacement);
    const QStringMatcher finder(findText, Qt::CaseInsensitive);
    int replaced = 0;
    // Each paragraph's occurrences are found in its text as it was before any replacement in it: a
    // replacement changes the paragraph only up to the end of what it puts in, and the search goes on
    // after the occurrence, so the text searched is the text that followed it. The paragraph's items are
    // rebuilt in one pass; a replacement holding paragraph ends, which cuts the paragraph at every
    // occurrence, still goes in one occurrence after another, as a deletion of the occurrence and an
    // insertion at its place. `shift` counts the paragraphs that such replacements added before the one
    // looked at.
    int shift = 0;
    bool stopped = false;
    for (int original = from.paragraph; original <= lastParagraph && !stopped; ++original) {
        const int i = original + shift;
        FTParagraph* paragraph = doc->getParagraph(i);
        if (!paragraph)
            break;
        const QString text = paragraph->getText(true);
        std::vector<int> starts;
        for (qsizetype found = finder.indexIn(text, original == from.paragraph ? from.offset : 0); found >= 0;
             found = finder.indexIn(text, found + n)) {
            if (original == to.paragraph && found + n > to.offset)
                break;
            starts.push_back(static_cast<int>(found));
        }
        if (starts.empty())
            continue;
        QString before;
        if (changed)
            before = paragraphsXml(*doc, i, i);
        int last = i;
        if (plain) {
            paragraph->replaceStretches(starts, n, replacement);
            replaced += static_cast<int>(starts.size());
            const int delta = static_cast<int>(replacement.size()) - n;
            const int after = starts.back() + static_cast<int>(starts.size() - 1) * delta +
                              static_cast<int>(replacement.size());
            caret = FTInsertionOffset(doc.get(), i, after, after == 0);
            // As the deletion of an occurrence leaves its paragraph.
            paragraph->optimizeParagraph();
        } else {
            // Where the text after the occurrence stands once the one before is replaced.
            int at = i;
            int moved = 0;
            for (const int p : starts) {
                const FTInsertionOffset matchStart(doc.get(), at, p + moved, false);
                const FTInsertionOffset matchEnd(doc.get(), at, p + moved + n, false);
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
                // paragraph, and the rest of the paragraph's text stands in the last paragraph it made,
                // right after the replacement.
                doc->insertString(replacement, nullptr);
                ++replaced;
                const FTInsertionOffset after = doc->getInsertionOffset();
                caret = after;
                // Never back over text already searched: the loop must end.
                if (after.paragraph < at || (after.paragraph == at && after.offset < p + moved)) {
                    stopped = true;
                    break;
                }
                at = after.paragraph;
                moved = after.offset - (p + n);
            }
            last = at;
            shift += last - i;
        }
        if (changed)
            changed->push_back({i, last - i + 1, std::move(before), paragraphsXml(*doc, i, last)});
    }
    return replaced;
}
