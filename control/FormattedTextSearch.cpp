// Finding a text in the document and replacing every occurrence of it in a range, paragraph by
// paragraph on each paragraph's text (a tab as a tab, any other item as one character of code 0),
// letter case ignored.

#include "control/FormattedText.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/foundation/FTUtilities.h"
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
    // The step keeps the paragraphs it changes whole, so it notes nothing of the document's state before.
    std::vector<FTReplacedParagraph> changed;
    const int replaced = replaceOccurrences(findText, replacement, start, end, undo ? &changed : nullptr);
    if (undo && !changed.empty())
        undo->saveReplacements(undoName, std::move(changed));
    return replaced;
}

namespace {

// Replaces the stretches of `removed` characters at `starts` (ascending, apart) in a paragraph of the
// document by a text that holds paragraph ends, in its pieces as the document's insertion cuts it; answers
// the index of the last paragraph that the replacements made, and the place after the last in `caret`.
int replaceSplitting(FTDocument& document, FTParagraph& paragraph, const std::vector<int>& starts,
                     int removed, const QStringList& pieces, FTInsertionOffset& caret) {
    // Each occurrence is deleted and the replacement put in at its place, piece by piece, as deleting a
    // selection and typing the text would; every paragraph end cuts the paragraph, and the rest of its
    // text goes on in the new paragraph, where the next occurrence stands. Those edits cost the length of
    // the paragraph they work in: the paragraph is cut first between the occurrences, and each piece
    // joins the paragraph that holds the text in front of it when the occurrence before it has cut that
    // text off, so that every edit works in a paragraph that holds only the text around its occurrence.
    std::vector<std::pair<int, FTParagraph::ItemList>> rest = paragraph.cutBetweenStretches(starts, removed);
    size_t nextRest = 0;
    FTParagraph* current = &paragraph;
    int index = paragraph.getAbsoluteIndex();
    // Where the text after the occurrence stands once the one before is replaced.
    int moved = 0;
    int offset = 0;
    // The bias the document gives the caret after the last piece it put in.
    bool bias = false;
    for (size_t h = 0; h < starts.size(); ++h) {
        const int at = starts[h] + moved;
        current->deleteSegment(at + 1, at + removed);
        current->makeDirtyFrom(at, current->getLength() - at);
        current->optimizeParagraph();
        offset = at;
        bool cut = false;
        for (const QString& piece : pieces) {
            const int length = current->getLength();
            if (piece == QLatin1String("\r")) {
                // As the document cuts a paragraph at the caret, without placing the caret, which
                // composes the paragraph it stands in, at every cut.
                current->updatePositions(true);
                FTParagraph* created = document.addNewParagraph(current);
                const FTParagraph::ItemList leftovers = current->getLeftOvers(offset + 1);
                if (!leftovers.empty()) {
                    created->clearItems(-1);
                    created->addObjects(leftovers);
                }
                created->setPageBreak(false);
                if (!cut && nextRest < rest.size() && rest[nextRest].first == static_cast<int>(h)) {
                    created->addObjects(rest[nextRest].second);
                    ++nextRest;
                }
                cut = true;
                current = created;
                ++index;
                offset = 0;
                bias = false;
            } else if (piece == QLatin1String("\t")) {
                current->insertTabCharacter(offset);
                offset += std::max(current->getLength() - length, 0);
                bias = offset == 0;
            } else {
                current->insertString(offset, piece);
                current->setComposeLinesHint(offset);
                offset += std::max(current->getLength() - length, 0);
                current->updatePositions(false);
                bias = offset == 0;
            }
        }
        moved = offset - (starts[h] + removed);
    }
    caret = FTInsertionOffset(&document, index, offset, bias);
    return index;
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
        // What the replacements changed outside the display is composed once shown or read, as a plain text
        // view lays out only what it shows, not in slices after: over a long table that would cost more than
        // replacing did.
        if (caret.isSet())
            doc->waitUntilShownOrRead(from.paragraph, caret.paragraph);
    }
    update(true, true);
    return replaced;
}

int FormattedText::replaceInParagraphs(const QString& findText, const QString& replacement,
                                       const FTInsertionOffset& from, const FTInsertionOffset& to,
                                       std::vector<FTReplacedParagraph>* changed, FTInsertionOffset& caret) {
    const int n = static_cast<int>(findText.size());
    const int lastParagraph = std::min(to.paragraph, doc->getParagraphCount() - 1);
    // What insertion makes of the replacement: other control characters than tabs and paragraph ends go.
    const QString inserted = FTUtilities::prepareText(replacement);
    const bool splits = inserted.contains(QLatin1Char('\r'));
    const QStringList pieces = splits ? doc->segmentString(inserted) : QStringList();
    const QStringMatcher finder(findText, Qt::CaseInsensitive);
    int replaced = 0;
    // Each paragraph's occurrences are found in its text as it was before any replacement in it: a
    // replacement changes the paragraph only up to the end of what it puts in, and the search goes on
    // after the occurrence, so the text searched is the text that followed it. `shift` counts the
    // paragraphs that replacements holding paragraph ends added before the one looked at.
    int shift = 0;
    for (int original = from.paragraph; original <= lastParagraph; ++original) {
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
        // A copy, not its XML: writing a long paragraph out took longer than replacing in it.
        FTParagraphPtr before;
        if (splits || (changed && paragraph->getStandingLineCount() > 1)) {
            // The paragraph leaves the document whole, lines included, for the undo step to put back as
            // it was, and a copy of it takes its place: the copy holds no lines, so that no line keeps
            // the runs the replacements change, which would each be copied for the lines first, nor the
            // runs that go to the new paragraphs of a cut. A paragraph of one line stays: its line's few
            // runs cost less to copy than moving the paragraph in and out of the document's lists, and
            // the Undo composes one line again.
            FTParagraphPtr copy = paragraph->clone();
            doc->putParagraphs(i + 1, {copy});
            before = std::move(doc->takeParagraphs(i, 1).front());
            paragraph = copy.get();
        } else if (changed) {
            before = paragraph->clone();
        }
        replaced += static_cast<int>(starts.size());
        int last = i;
        if (!splits) {
            // Each occurrence is deleted and the text put in as an author's edit does, in a part of the
            // paragraph cut around it.
            const bool normal = paragraph->replaceStretches(starts, n, inserted);
            const int delta = static_cast<int>(inserted.size()) - n;
            const int after = starts.back() + static_cast<int>(starts.size() - 1) * delta +
                              static_cast<int>(inserted.size());
            caret = FTInsertionOffset(doc.get(), i, after, after == 0);
            // As the deletion of an occurrence leaves its paragraph.
            if (!normal)
                paragraph->optimizeParagraph();
        } else {
            last = replaceSplitting(*doc, *paragraph, starts, n, pieces, caret);
            shift += last - i;
        }
        if (changed)
            changed->push_back({i, last - i + 1, std::move(before), {}});
    }
    return replaced;
}
