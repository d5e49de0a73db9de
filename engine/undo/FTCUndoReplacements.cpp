#include "engine/undo/FTCUndoReplacements.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTClusters.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/paragraph/FTParagraph.h"

#include <QStringList>

#include <algorithm>
#include <string>
#include <utility>

FTCUndoReplacements::FTCUndoReplacements(FTCUndoManager* manager, const QString& name,
                                         std::vector<FTReplacedParagraph> changed)
    : FTCUndoBase(manager, name), changed(std::move(changed)) {}

FTCUndoBase::Span FTCUndoReplacements::spanBefore() const {
    if (changed.empty())
        return {0, -1};
    // The paragraphs before the last changed one made as many more as they split into.
    int added = 0;
    for (size_t i = 0; i + 1 < changed.size(); ++i)
        added += changed[i].count - 1;
    return {changed.front().index, changed.back().index - added};
}

FTCUndoBase::Span FTCUndoReplacements::spanAfter() const {
    if (changed.empty())
        return {0, -1};
    return {changed.front().index, changed.back().index + changed.back().count - 1};
}

std::vector<FTParagraphPtr> FTCUndoReplacements::swapParagraphs(int first, int count,
                                                                std::vector<FTParagraphPtr> kept) {
    FTDocument& d = document();
    if (count <= 0 || kept.empty() || first < 0 || first + count > d.getParagraphCount())
        throw FTCUndoReplayError("Replace: no paragraphs " + std::to_string(first) + " to " +
                                 std::to_string(first + count - 1));
    d.deselectAll();
    // In behind the ones that go first, so that the document never stands without a paragraph. Kept
    // whole, they read as they did, and those that come back to the width they were composed for are not
    // composed again.
    d.putParagraphs(first + count, std::move(kept));
    return d.takeParagraphs(first, count);
}

void FTCUndoReplacements::swapEach(const std::function<void()>& swaps) {
    // The caret passes every paragraph put back: the control hears of one move, to where the step leaves it,
    // not of one for each row of a long table.
    FTInsertionPoint& caret = *document().getInsertionPoint();
    caret.holdReports();
    try {
        swaps();
    } catch (...) {
        caret.releaseReports(false);
        throw;
    }
    caret.releaseReports();
}

void FTCUndoReplacements::placeCaretAfterLastChange(int index, const QString& other) {
    FTDocument& d = document();
    const FTParagraph* paragraph = d.getParagraph(index);
    if (!paragraph)
        return;
    // What differs lies between the start and the end the two texts share.
    const QString shown = paragraph->getText(true);
    const qsizetype shorter = std::min(shown.size(), other.size());
    const qsizetype head =
        std::mismatch(shown.cbegin(), shown.cbegin() + shorter, other.cbegin()).first - shown.cbegin();
    const qsizetype tail =
        std::mismatch(shown.crbegin(), shown.crbegin() + (shorter - head), other.crbegin()).first -
        shown.crbegin();
    // Where the texts part inside a cluster (one accent replaced by another), the caret stands after it.
    const int offset = FTClusters::align(shown, static_cast<int>(shown.size() - tail), true);
    d.deselectAll();
    d.setInsertionPoint(index, offset, false);
}

void FTCUndoReplacements::undo() {
    if (changed.empty())
        return;
    // From the last: the paragraphs in front of one still stand where the replacements left them.
    swapEach([this] {
        for (auto it = changed.rbegin(); it != changed.rend(); ++it) {
            std::vector<FTParagraphPtr> before;
            before.push_back(std::move(it->before));
            it->after = swapParagraphs(it->index, it->count, std::move(before));
        }
        const auto [first, last] = spanBefore();
        // As the replacements left them: what comes back outside the display is composed once shown or read.
        document().waitUntilShownOrRead(first, last);
        QStringList replaced;
        for (const FTParagraphPtr& paragraph : changed.back().after)
            replaced << paragraph->getText(true);
        placeCaretAfterLastChange(last, replaced.join(u'\r'));
    });
}

void FTCUndoReplacements::redo() {
    if (changed.empty())
        return;
    // From the first: those in front of one already stand where the replacements left them.
    swapEach([this] {
        for (FTReplacedParagraph& paragraph : changed) {
            std::vector<FTParagraphPtr> taken =
                swapParagraphs(paragraph.index, 1, std::exchange(paragraph.after, {}));
            paragraph.before = std::move(taken.front());
        }
        const auto [first, last] = spanAfter();
        document().waitUntilShownOrRead(first, last);
        placeCaretAfterLastChange(last, changed.back().before->getText(true));
    });
}
