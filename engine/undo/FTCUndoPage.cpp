/*
 * Replays changes of the page size, the margins and one picture's size by writing one of two
 * stored states back into the document. In each record undo passes the old values and redo the new
 * ones to a shared helper, so both directions run the same steps. The page and margin records are
 * built with the old values alone, and setNewContent must supply the new ones before a redo; the
 * picture record gets both sizes at once.
 */
#include "engine/undo/FTCUndoPage.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTControlServices.h"
#include "engine/items/FTPicture.h"
#include "engine/paragraph/FTParagraph.h"

#include <string>

// ---- page size ----

FTCUndoPage::FTCUndoPage(FTCUndoManager* manager, const QString& name,
                         const FTUtilities::DocumentMargins& size)
    : FTCUndoBase(manager, name), oldDocMargins(size) {}

void FTCUndoPage::apply(const FTUtilities::DocumentMargins& size) {
    FTDocument& d = document();
    d.setDocumentMargins(size);
    // Paragraphs laid out for the former size must be laid out again, so all of them are marked.
    d.markAllParagraphsDirty();
    if (parentControl)
        parentControl->invalidateBackground();
}

void FTCUndoPage::undo() {
    apply(oldDocMargins);
}

void FTCUndoPage::redo() {
    apply(newDocMargins);
}

// ---- margins ----

FTCUndoMargins::FTCUndoMargins(FTCUndoManager* manager, const QString& name,
                               const FTUtilities::DisplayMargins& values)
    : FTCUndoBase(manager, name), oldMargins(values) {}

void FTCUndoMargins::apply(const FTUtilities::DisplayMargins& values) {
    FTDocument& d = document();
    d.setDisplayMargins(values);
    d.markAllParagraphsDirty();
}

void FTCUndoMargins::undo() {
    apply(oldMargins);
}

void FTCUndoMargins::redo() {
    apply(newMargins);
}

// ---- picture size ----

FTCUndoImage::FTCUndoImage(FTCUndoManager* manager, const QString& name, const FTInsertionOffset& offset,
                           int oldWidth, int oldHeight, int newWidth, int newHeight)
    : FTCUndoBase(manager, name), newHeight(newHeight), newWidth(newWidth), oldHeight(oldHeight),
      oldWidth(oldWidth) {
    startPosition = offset.clone();
}

void FTCUndoImage::changePictureSize(int width, int height) {
    FTDocument& d = document();
    // The paragraph is looked up first, so a position whose paragraph is gone ends in the same
    // error as a missing picture, before anything has changed.
    const std::shared_ptr<FTPicture> picture =
        d.getParagraph(startPosition.paragraph) ? d.getPictureAtOffset(startPosition) : nullptr;
    if (!picture)
        throw FTCUndoReplayError("no picture ends at paragraph " + std::to_string(startPosition.paragraph) +
                                 ", offset " + std::to_string(startPosition.offset));
    picture->setPictureSize(width, height);
    d.getParagraph(startPosition.paragraph)->makeDirty();
    d.deselectAll();
    d.deselectResizePictures();
    // The picture takes the one place before startPosition: with offset 5 the selection runs from
    // 4 to 5. Where no earlier place exists, the selection is empty.
    const auto before = startPosition.subtract(1);
    d.selectSegment(before.value_or(startPosition), startPosition);
}

void FTCUndoImage::undo() {
    changePictureSize(oldWidth, oldHeight);
}

void FTCUndoImage::redo() {
    changePictureSize(newWidth, newHeight);
}
