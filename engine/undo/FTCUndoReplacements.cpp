#include "engine/undo/FTCUndoReplacements.h"

#include "engine/document/FTDocument.h"
#include "engine/paragraph/FTParagraph.h"

#include <string>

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

void FTCUndoReplacements::replaceParagraphs(int first, int last, const QString& xml) {
    FTDocument& d = document();
    const FTParagraph* end = d.getParagraph(last);
    if (!d.getParagraph(first) || !end)
        throw FTCUndoReplayError("Replace: no paragraph " + std::to_string(last));
    const FTInsertionOffset start(&d, first, 0, true);
    d.deselectAll();
    // The document is composed once the replay is over, not after each paragraph.
    d.deleteSegment(start, FTInsertionOffset(&d, last, end->getLength(), false));
    d.setInsertionPoint(start, false);
    // The paragraph's XML carries its attributes, a lone paragraph's included.
    d.insertXml(xml, true, false);
}

void FTCUndoReplacements::selectParagraphs(int first, int last) {
    FTDocument& d = document();
    const FTParagraph* end = d.getParagraph(last);
    if (!end)
        return;
    d.selectSegment(FTInsertionOffset(&d, first, 0, true),
                    FTInsertionOffset(&d, last, end->getLength(), false));
}

void FTCUndoReplacements::undo() {
    if (changed.empty())
        return;
    // From the last: the paragraphs in front of one still stand where the replacements left them.
    for (auto it = changed.rbegin(); it != changed.rend(); ++it)
        replaceParagraphs(it->index, it->index + it->count - 1, it->before);
    const auto [first, last] = spanBefore();
    selectParagraphs(first, last);
}

void FTCUndoReplacements::redo() {
    if (changed.empty())
        return;
    // From the first: those in front of one already stand where the replacements left them.
    for (const FTReplacedParagraph& paragraph : changed)
        replaceParagraphs(paragraph.index, paragraph.index, paragraph.after);
    const auto [first, last] = spanAfter();
    selectParagraphs(first, last);
}
