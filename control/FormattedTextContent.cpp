// The owner's whole-content operations: replacing the content from plain text, engine XML or RTF,
// emptying the document, deleting or dropping the selection, copying the document for another
// control and appending another control's document.

#include "control/FormattedText.h"

#include "control/FTScrollbar.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/undo/FTCUndoManager.h"

#include <algorithm>

namespace {

// The selection (or, without one, the caret) of a document, to be put back after a failed read.
struct SelectionState {
    bool selected = false;
    FTInsertionOffset start;
    FTInsertionOffset end;
    FTInsertionOffset caret;

    explicit SelectionState(FTDocument& document)
        : start(&document), end(&document), caret(document.getInsertionOffset()) {
        selected = document.isSelected();
        if (selected)
            document.getSelectionRange(start, end);
    }

    void restore(FTDocument& document) const {
        document.setInsertionPoint(caret, false);
        if (selected)
            document.setSelectionRange(start, end);
    }
};

// The three setters share their frame: updates off, the content read, and only once it is in the
// history emptied, the view fitted, TextChanged raised and everything redrawn. A read that can fail
// puts the document back as it was when it does (its whole XML taken first, which the engine reads
// back exactly), keeps the history, which still matches it, and switches updates back on before
// the failure goes on to the caller.
template <class Load>
void replaceContent(FormattedText& control, FTDocument& document, FTCUndoManager& undo, bool canFail,
                    Load load) {
    // The input method is told that its composition ended; a failed read keeps it as committed text.
    control.commitComposition();
    const bool previous = control.setInhibitUpdates(true);
    const SelectionState selection(document);
    const QString before = canFail ? document.getXML() : QString();
    try {
        load();
    } catch (...) {
        try {
            document.setXML(before);
        } catch (...) {
            // The engine's reader keeps a paragraph to type into whatever failed.
        }
        selection.restore(document);
        control.setInhibitUpdates(previous);
        control.resize();
        control.updateFull();
        throw;
    }
    // The old selection names places in the old content.
    document.clearResizePicture();
    if (document.isSelected())
        document.setSelectionRange();
    document.setInsertionPoint(0, 0, false);
    undo.clear();
    // A text of more paragraphs than the display has rows of pixels is longer than the display: its
    // vertical bar is shown before it is composed. Shown after, the bar would narrow the display and
    // every paragraph would be broken again at the new width.
    const FTScrollbar* bar = control.getVScrollbar();
    const int rows = control.getDisplayHeight();
    if (bar && bar->isHidden() && control.VScrollbarAutoHide() && rows > 0 &&
        document.getParagraphCount() * std::min(control.getScale(), 1.0) > rows)
        control.showVerticalScrollbar(true);
    control.resize();
    control.callTextChanged();
    control.setInhibitUpdates(previous);
    control.updateFull();
}

} // namespace

void FormattedText::setText(const QString& text) {
    if (!doc)
        return;
    replaceContent(*this, *doc, *undo, false, [&] { doc->setText(text); });
}

void FormattedText::setXML(const QString& xml) {
    if (!doc)
        return;
    replaceContent(*this, *doc, *undo, true, [&] { doc->setXML(xml); });
}

void FormattedText::setRTF(const QString& rtf) {
    if (!doc)
        return;
    replaceContent(*this, *doc, *undo, true, [&] {
        doc->deleteAll();
        doc->setRTF(rtf);
    });
}

void FormattedText::deleteAll() {
    if (!doc)
        return;
    commitComposition();
    doc->deleteAll();
    setStyleBinding(nullptr);
    // The records name places in the content that is gone.
    undo->clear();
    resize();
    vScrollTo(0);
    hScrollTo(0);
    callTextChanged();
    updateFull();
}

void FormattedText::deleteSelected() {
    if (!doc || !doc->isSelected())
        return;
    doc->deleteSelected();
    textChangedByCommand();
    update(true, true);
}

void FormattedText::deselectAll() {
    if (!doc || !doc->isSelected())
        return;
    doc->deselectAll();
    update(true, true);
}

std::unique_ptr<FTDocument> FormattedText::clone(FormattedText* target) const {
    if (!doc || !target)
        return nullptr;
    std::unique_ptr<FTDocument> copy = doc->clone(target);
    copy->computeBorderColors(target->BackgroundColor());
    return copy;
}

void FormattedText::appendFTC(FormattedText* other) {
    if (!doc || !other || !other->getDoc())
        return;
    doc->appendFTC(other);
    update(true, true);
}
