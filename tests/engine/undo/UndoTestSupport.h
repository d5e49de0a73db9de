/*
 * Gives undo tests a headless document in which an edit is paired with a call that tells the undo
 * manager about it. The helpers share one control, document and undo manager, rebuilt for each
 * test. A test can load text with setParagraphs, place the caret or a selection, edit through a
 * helper, then undo and redo and compare what texts returns. Whether the record or the edit comes
 * first differs between helpers: some records need content that is about to vanish, others a caret
 * position that exists only afterwards.
 */
#pragma once

#include "support/FixedWidthMeasurer.h"
#include "support/HeadlessControl.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/items/FTPicture.h"
#include "engine/paragraph/FTParagraph.h"
#include "engine/undo/FTCUndoManager.h"

#include <QImage>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A document with its undo manager, driven the way the editing control drives them: each helper
// records and edits in the control's order.
class UndoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before the document is built, so that no text is laid out with another
        // measurer first.
        FixedWidthMeasurer::installForProgram();
        doc = std::make_unique<FTDocument>(&control, QColor(255, 255, 255));
        // The undo manager below is given only the control, so the control has to know its
        // document before then.
        control.document = doc.get();
        doc->deleteAll();
        undo = std::make_unique<FTCUndoManager>(&control, 128);
        undo->clear();
        undo->startNewInsertion();
    }
    void TearDown() override {
        // Taken down in reverse order of SetUp: the manager goes while the control and document it
        // worked with still exist.
        undo.reset();
        doc.reset();
        control.document = nullptr;
    }

    void setParagraphs(const QStringList& texts) {
        // Character 13 separates paragraphs, so the list "ab", "cd" becomes two paragraphs. The
        // history is cleared afterwards, so a test's undo cannot reach back past this text.
        doc->setText(texts.join(QChar(13)));
        undo->clear();
    }
    QStringList texts() const {
        QStringList list;
        for (int i = 0; i < doc->getParagraphCount(); ++i)
            list << doc->getParagraph(i)->getText(false);
        return list;
    }
    FTInsertionOffset at(int paragraph, int offset) { return doc->newInsertionOffset(paragraph, offset); }

    // A click: the caret moves and the next key opens a new record.
    void moveCaret(int paragraph, int offset) {
        doc->deselectAll();
        doc->setResizePicture();
        doc->setInsertionPoint(paragraph, offset, false);
        undo->startNewInsertion(doc->getInsertionOffset());
    }
    // A selection made with the arrow keys, which start a new typing record at the caret as
    // every caret move does.
    void select(const FTInsertionOffset& start, const FTInsertionOffset& end) {
        doc->selectSegment(start, end);
        undo->startNewInsertion(doc->getInsertionOffset());
    }

    void saveUndoDelete(const QString& name) {
        if (!doc->isSelected())
            return;
        FTInsertionOffset start(doc.get());
        FTInsertionOffset end(doc.get());
        // Reads the live selection, so this must run before the deletion. It only records; the
        // caller deletes.
        doc->getSelectionRange(start, end);
        undo->saveDelete(name, start, end);
    }

    // Typed text replaces the selection in the same step.
    void type(const QString& text) {
        if (doc->isSelected()) {
            // position and start both receive the start of the selection, as separate objects, and
            // end its end. They are read before insertString, which changes the text they refer
            // to.
            FTInsertionOffset position(doc.get());
            FTInsertionOffset end(doc.get());
            doc->getSelectionRange(position, end);
            FTInsertionOffset start(doc.get());
            doc->getSelectionRange(start, end);
            undo->saveTypingOver(text, position, start, end);
        } else {
            undo->saveTyping(text, doc->getInsertionOffset());
        }
        doc->insertString(text, nullptr);
    }

    void deletionKey(bool forward) {
        if (doc->isSelected() && !doc->isInResizeMode()) {
            saveUndoDelete(QStringLiteral("Delete"));
            doc->deleteSelected();
            return;
        }
        // Asked for before the deletion, while the object is still in the document. The paragraph
        // handed back by deleteCharacter is used only when the deletion succeeded and nothing was
        // found here.
        std::shared_ptr<FTBase> object = undo->getDeletionObject(forward);
        FTParagraphPtr removed;
        if (doc->deleteCharacter(forward, removed) && !object)
            object = removed;
        doc->setResizePicture();
        // Unlike the selection branch, the record follows the edit, so it gets the insertion point
        // as the deletion left it.
        if (forward)
            undo->saveForwardDelete(object, *doc->getInsertionPoint());
        else
            undo->saveBackspace(object, *doc->getInsertionPoint());
    }
    void backspace() { deletionKey(false); }
    void forwardDelete() { deletionKey(true); }

    // A style command over the range.
    template <class Change>
    void format(const QString& name, const FTInsertionOffset& start, const FTInsertionOffset& end,
                Change change) {
        // The same offsets are read before and after, so the change must not add or remove
        // content, or the two XML texts would cover different ranges.
        const QString before = doc->getXML(start, end);
        change(start, end);
        const QString after = doc->getXML(start, end);
        undo->saveContent(name, start, end, before, after);
    }

    void paste(const QString& xml) {
        FTInsertionOffset start(doc.get());
        FTInsertionOffset end(doc.get());
        // The replaced content, the first paragraph's attributes and its empty run are all
        // collected before insertXml, which may alter them.
        const QString replaced = doc->getSelectedXML(start, end);
        const FTUtilities::ParagraphAttributes firstPa =
            doc->getParagraph(start.paragraph)->getParagraphAttributes();
        const std::shared_ptr<FTObject> emptyRun = FTCUndoManager::getEmptyRun(*doc, start.paragraph);
        doc->insertXml(xml, false, false);
        // The caret now stands after the pasted content, so start to newOffset is what the paste
        // put in.
        const FTInsertionOffset newOffset = doc->getInsertionOffset();
        undo->savePaste(start, end, newOffset, replaced, doc->getXML(start, newOffset), firstPa, emptyRun);
    }

    // A dragged fragment dropped at the position; the selection stays where it was.
    void drop(const QString& xml, const FTInsertionOffset& position) {
        FTInsertionOffset selectStart = doc->getInsertionOffset();
        // With no selection both ends stay at the caret, giving an empty range. They are taken
        // before deselectAll and the caret move, which would lose them.
        FTInsertionOffset selectEnd = selectStart;
        if (doc->isSelected())
            doc->getSelectionRange(selectStart, selectEnd);
        doc->deselectAll();
        doc->setInsertionPoint(position, false);
        doc->insertXml(xml, false, false);
        const FTInsertionOffset end = doc->getInsertionOffset();
        undo->saveDrop(position, end, doc->getXML(position, end), selectStart, selectEnd);
    }

    // The range dragged to the target, which lies outside it; the moved content ends up selected.
    void move(const FTInsertionOffset& start, const FTInsertionOffset& end, const FTInsertionOffset& target) {
        // Content and both paragraphs' attributes are saved first, because deleting a range over
        // several paragraphs joins them.
        const QString xml = doc->getXML(start, end);
        const FTUtilities::ParagraphAttributes firstPa =
            doc->getParagraph(start.paragraph)->getParagraphAttributes();
        const FTUtilities::ParagraphAttributes lastPa =
            doc->getParagraph(end.paragraph)->getParagraphAttributes();
        doc->selectSegment(start, end);
        doc->deleteSelected();
        // Where the target stands once the range is gone.
        FTInsertionOffset newStart = target;
        // A target before the range keeps its position, since nothing ahead of it was removed.
        if (target > end) {
            if (target.paragraph == end.paragraph) {
                newStart.paragraph = start.paragraph;
                // The text after the range closes up to its start. With the range from paragraph
                // 1, offset 3 to paragraph 3, offset 2 and the target at paragraph 3, offset 6,
                // the new place is paragraph 1, offset 3 + 6 - 2 = 7.
                newStart.offset = start.offset + target.offset - end.offset;
            } else {
                // In a later paragraph only the index shifts: for the same range, a target in
                // paragraph 5 moves to 5 - (3 - 1) = 3 and keeps its offset.
                newStart.paragraph -= end.paragraph - start.paragraph;
            }
        }
        doc->setInsertionPoint(newStart, false);
        doc->insertXml(xml, false, false);
        const FTInsertionOffset newEnd = doc->getInsertionOffset();
        doc->selectSegment(newStart, newEnd);
        undo->saveMove(start, newStart, newEnd, xml, firstPa, lastPa);
    }

    void pageBreak() {
        FTInsertionOffset start = doc->getInsertionOffset();
        FTInsertionOffset end(doc.get());
        // A cleared end together with empty XML tells the record that no selection was replaced.
        end.clear();
        QString xml;
        if (doc->isSelected()) {
            doc->getSelectionRange(start, end);
            xml = doc->getXML(start, end);
            doc->deleteSelected();
        }
        // Saved after the selection is gone but before the break goes in, with start still marking
        // where both happen.
        undo->savePageBreak(start, end, xml);
        doc->insertPageBreak(start);
    }

    std::shared_ptr<FTPicture> picture(int width, int height) {
        QImage image(width, height, QImage::Format_ARGB32);
        // A new QImage has uninitialised pixels; filling it makes pictures of equal size
        // identical.
        image.fill(Qt::blue);
        return std::make_shared<FTPicture>(&control, image, true, true);
    }

    // Undo and redo as the control runs them: the document is composed after each.
    void undoComposed() {
        undo->undo();
        doc->compose();
    }
    void redoComposed() {
        undo->redo();
        doc->compose();
    }

    // Declared first and so destroyed last, because the document and the undo manager are both
    // built with its address.
    HeadlessControl control;
    std::unique_ptr<FTDocument> doc;
    std::unique_ptr<FTCUndoManager> undo;
};
