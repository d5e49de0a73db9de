// The owner's insertion operations: plain text, engine XML, RTF, pictures, paragraph items, tabs and
// page breaks at the caret, and the forms that record their insertion as an undo step.

#include "control/FormattedText.h"

#include "engine/document/FTDocument.h"
#include "engine/items/FTCustom.h"
#include "engine/items/FTPicture.h"
#include "engine/items/FTTab.h"
#include "engine/undo/FTCUndoManager.h"

#include <algorithm>

namespace {

// A position held to the characters of its paragraph: that is where an insertion at it goes in.
FTInsertionOffset heldToParagraph(const FTDocument& document, FTInsertionOffset position) {
    // A position whose paragraph the document does not find passes through unchanged. Otherwise
    // the offset ends up between 0 and the length: in a paragraph of 5 characters, 9 becomes 5 and
    // -2 becomes 0.
    if (const FTParagraph* paragraph = document.getParagraph(position.paragraph))
        position.offset = std::clamp(position.offset, 0, paragraph->getLength());
    return position;
}

// Works on its own copy, so the caller's string keeps its NULs. RTF and XML go through here before
// the document parses them.
QString withoutNul(QString text) {
    text.remove(QChar(0));
    return text;
}

} // namespace

// Must run before the insertion, while the selection still exists: its XML and its range are read
// here, and recordInsertionStep can no longer get them afterwards.
FormattedText::InsertionStep FormattedText::beginInsertionStep() {
    FTInsertionOffset start(doc.get());
    FTInsertionOffset end(doc.get());
    const QString replaced = doc->getSelectedXML(start, end);
    InsertionStep step = beginInsertionStep(start);
    // With nothing selected, step.end stays equal to step.start, which marks a step that replaces
    // nothing.
    if (!replaced.isEmpty()) {
        step.replaced = replaced;
        step.end = end;
        // The overload noted the first paragraph only; a selection may reach into later ones,
        // which the insertion changes too.
        undo->noteStateBefore(step.start.paragraph, step.end.paragraph);
    }
    return step;
}

// Gathers what undo needs from before the edit: the held position, the style registries, the first
// paragraph's attributes and its empty run. Nothing is recorded until recordInsertionStep gets the
// step back.
FormattedText::InsertionStep FormattedText::beginInsertionStep(const FTInsertionOffset& position) {
    InsertionStep step;
    step.start = heldToParagraph(*doc, position);
    step.end = step.start;
    step.registries = FTStyleRegistries::of(*doc);
    if (const FTParagraph* paragraph = doc->getParagraph(step.start.paragraph))
        step.firstPa = paragraph->getParagraphAttributes();
    step.emptyRun = FTCUndoManager::getEmptyRun(*doc, step.start.paragraph);
    undo->noteStateBefore(step.start.paragraph, step.start.paragraph);
    return step;
}

// Finds what went in by the caret: everything from step.start to where the insertion left the
// caret counts as inserted. Call it before anything else moves the caret. Returns the end of that
// range.
FTInsertionOffset FormattedText::recordInsertionStep(InsertionStep step, const QString& name,
                                                     FTCUndoEffect effect) {
    if (!step.replaced.isEmpty() && doc->isSelected()) {
        // Nothing replaced the selection, so nothing went in: an empty step, which undoes nothing.
        step.replaced.clear();
        step.end = step.start;
    }
    FTInsertionOffset after = heldToParagraph(*doc, doc->getInsertionOffset());
    // A caret before the start would give a backwards range; held at the start, the inserted range
    // is empty.
    if (after < step.start)
        after = step.start;
    const QString inserted = doc->getXML(step.start, after);
    undo->saveCustomInsertion(name, step.start, step.end, after, step.replaced, inserted, step.firstPa,
                              step.emptyRun, &step.registries, effect);
    return after;
}

// Callers check the document and the read-only state first. The callback runs before this returns,
// so lambdas that capture by reference are fine.
void FormattedText::insertWithUndo(const QString& name, const std::function<void()>& insert) {
    // Back to the default pointer however the insertion ends.
    struct WaitPointer {
        FormattedText& control;
        explicit WaitPointer(FormattedText& c) : control(c) { control.setMouseCursor(Qt::WaitCursor); }
        ~WaitPointer() { control.setMouseCursor(Qt::ArrowCursor); }
    } wait(*this);
    // What goes in finds the composed text committed, not marked text that the end of its composition
    // would take out again.
    commitComposition();
    const InsertionStep step = beginInsertionStep();
    insert();
    recordInsertionStep(step, name);
    textChangedByCommand();
    update(true, true);
}

// Leaves no undo record and ignores read-only; InsertTextWithUndo adds both around it.
void FormattedText::insertText(const QString& text) {
    if (!doc)
        return;
    doc->insertString(text, nullptr);
    textChangedByCommand();
    update(true, true);
}

void FormattedText::InsertTextWithUndo(const QString& text) {
    if (!doc || mReadOnly)
        return;
    insertWithUndo(QStringLiteral("Paste"), [&] { insertText(text); });
}

void FormattedText::insertRTF(const QString& rtf) {
    if (!doc)
        return;
    doc->insertRtfString(withoutNul(rtf));
    textChangedByCommand();
    update(true, true);
}

void FormattedText::InsertRTFWithUndo(const QString& rtf) {
    if (!doc || mReadOnly)
        return;
    // The step keeps the result as XML read back from the document, not the RTF itself.
    insertWithUndo(QStringLiteral("Paste"), [&] { insertRTF(rtf); });
}

void FormattedText::insertXML(const QString& xml) {
    if (!doc)
        return;
    doc->insertXml(withoutNul(xml), false, false);
    textChangedByCommand();
    update(true, true);
}

void FormattedText::insertPicture(const QImage& picture, const QString& file) {
    if (!doc || picture.isNull())
        return;
    // The item holds ARGB32 pixels whatever the source format; the file name is only attached to
    // it, not read here.
    auto item = std::make_shared<FTPicture>(this, picture.convertToFormat(QImage::Format_ARGB32), true, false);
    item->associatedFile = file;
    doc->insertPicture(item);
    textChangedByCommand();
    update(true, true);
}

// A null picture is turned away before a step begins, since insertPicture would ignore it and
// leave an empty step.
void FormattedText::insertPictureWithUndo(const QImage& picture) {
    if (!doc || mReadOnly || picture.isNull())
        return;
    insertWithUndo(QStringLiteral("Paste"), [&] { insertPicture(picture, QString()); });
}

void FormattedText::insertFTPicture(const std::shared_ptr<FTPicture>& item) {
    insertObject(item);
}

void FormattedText::insertObject(const std::shared_ptr<FTObject>& item) {
    if (!doc || !item)
        return;
    doc->insertObject(item);
    textChangedByCommand();
    update(true, true);
}

// Brackets insertObject with a step directly, under the caller's undo name.
void FormattedText::insertCustomObject(const std::shared_ptr<FTCustom>& item, const QString& undoName) {
    if (!doc || !item)
        return;
    const InsertionStep step = beginInsertionStep();
    insertObject(item);
    recordInsertionStep(step, undoName);
}

void FormattedText::insertTab(int count) {
    if (!doc || count < 1)
        return;
    // A count of 3 puts in three separate tab items, with a single change notice and update after
    // the last.
    for (int i = 0; i < count; ++i)
        doc->insertObject(std::make_shared<FTTab>(this, true));
    textChangedByCommand();
    update(true, true);
}

// Keeps its own kind of record instead of an InsertionStep: the selection is read, noted and
// deleted, then the record is saved, then the break goes in.
void FormattedText::insertPageBreak() {
    if (!doc)
        return;
    FTInsertionOffset start = doc->getInsertionOffset();
    FTInsertionOffset end(doc.get());
    // A cleared end together with an empty replaced string tells savePageBreak that no selection
    // was deleted.
    end.clear();
    QString replaced;
    if (doc->isSelected()) {
        // Overwrites the caret position with the selection's start, so the break lands where the
        // deleted text began.
        doc->getSelectionRange(start, end);
        replaced = doc->getXML(start, end);
        // The record follows the deletion: it learns here what the deletion is about to change.
        undo->noteStateBefore(start.paragraph, end.paragraph);
        doc->deleteSelected();
    }
    undo->savePageBreak(start, end, replaced);
    doc->insertPageBreak(start);
    textChangedByCommand();
    updatePages(true, true);
}
