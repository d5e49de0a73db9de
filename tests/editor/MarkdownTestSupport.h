/*
 * Drives a Markdown document, its colouring and its undo history without a widget, and makes up
 * random edits for it. The methods that change text all end in the control's update, which colours
 * the dirty paragraphs and then composes, so a caller sees a finished document after each. Control
 * and document point at each other, and the editor sets and clears the control's pointers. The
 * random functions draw every choice from the generator they are given, so the order and number of
 * draws decide which edits a seed gives.
 */
#pragma once

#include "support/FixedWidthMeasurer.h"
#include "support/HeadlessControl.h"
#include "support/QtPrinters.h"

#include "editor/MarkdownColoring.h"
#include "engine/document/FTDocument.h"
#include "engine/foundation/FTParagraphStyle.h"
#include "engine/items/FTStyleRun.h"
#include "engine/items/FTTab.h"
#include "engine/paragraph/FTItemKinds.h"
#include "engine/undo/FTCUndoManager.h"

#include <QRandomGenerator>
#include <QStringList>

#include <memory>

// The Markdown editor without its widget: a headless control whose compose-and-redraw update colours
// the dirty paragraphs first and then composes, and whose document asks it for the editor's default
// paragraph style.
class MarkdownTestControl : public HeadlessControl {
public:
    // Runs before the body of the MarkdownEditor constructor makes the document, so the measurer
    // is in place before anything there can compose.
    MarkdownTestControl() { FixedWidthMeasurer::installForProgram(); }

    void update(bool compose, bool redraw) override {
        // The pointer is null while the editor is being set up and torn down; an update at those
        // times skips the colouring.
        if (compose && coloring)
            coloring->composeDirtyParagraphs();
        HeadlessControl::update(compose, redraw);
        // inhibitUpdates holds back only this composing; the colouring above has already run.
        if (compose && !inhibitUpdates && document)
            document->compose();
    }
    std::shared_ptr<FTParagraphStyle> callDefaultParagraphStyle() override {
        return MarkdownColoring::defaultParagraphStyle(*this);
    }

    // Not owned: MarkdownEditor sets it once the colouring exists and clears it before destroying
    // the colouring.
    MarkdownColoring* coloring = nullptr;
};

// One editor: its control, document, colouring and undo history, opened as the control opens.
struct MarkdownEditor {
    // The order matters: the control learns of its document before the colouring is built from the
    // control. The undo manager comes last, so it does not exist yet while deleteAll and open
    // change the document.
    MarkdownEditor() {
        document = std::make_unique<FTDocument>(&control, QColor(255, 255, 255));
        control.document = document.get();
        document->deleteAll();
        coloring = std::make_unique<MarkdownColoring>(control);
        control.coloring = coloring.get();
        coloring->open();
        undo = std::make_unique<FTCUndoManager>(&control, 64);
        undo->clear();
        undo->startNewInsertion();
    }
    // Takes things down in the reverse order of the constructor, clearing each of the control's
    // pointers before the object behind it goes, so that the control never holds a dangling one.
    ~MarkdownEditor() {
        undo.reset();
        control.coloring = nullptr;
        coloring.reset();
        control.document = nullptr;
        document.reset();
    }

    // What the control's setText does: the whole text replaced, coloured and composed.
    void setText(const QString& text) {
        document->setText(text);
        // Steps recorded against the old text would not fit the new one, so undo cannot reach back
        // past this call.
        undo->clear();
        control.update(true, true);
    }

    FTInsertionOffset at(int paragraph, int offset) {
        return document->newInsertionOffset(paragraph, offset);
    }

    // Has to run before deleteSelected, since it reads the range from the selection that the
    // deletion removes.
    void saveUndoDelete() {
        FTInsertionOffset start(document.get());
        FTInsertionOffset end(document.get());
        document->getSelectionRange(start, end);
        undo->saveDelete(QStringLiteral("Delete"), start, end);
    }

    // The control's keys and commands, each followed by its update.
    void click(int paragraph, int offset) {
        // Without a selection left over, a following type or deletionKey acts at the caret alone.
        document->deselectAll();
        document->setInsertionPoint(paragraph, offset, false);
        undo->startNewInsertion(document->getInsertionOffset());
    }
    void select(const FTInsertionOffset& start, const FTInsertionOffset& end) {
        document->selectSegment(start, end);
        undo->startNewInsertion(document->getInsertionOffset());
    }
    void type(const QString& text) {
        FTInsertionOffset position = document->getInsertionOffset();
        if (document->isSelected()) {
            saveUndoDelete();
            document->deleteSelected();
            // The deletion can move the caret, so the offset read above is taken again before it
            // is recorded.
            position = document->getInsertionOffset();
        }
        // Recorded before the insertion, with the position where the text will begin.
        undo->saveTyping(text, position);
        document->insertString(text, nullptr);
        control.update(true, true);
    }
    void deletionKey(bool forward) {
        if (document->isSelected()) {
            saveUndoDelete();
            document->deleteSelected();
        } else {
            // Asked for before the deletion, while the object is still in the document. The
            // paragraph handed back by deleteCharacter is used only if this gave nothing.
            std::shared_ptr<FTBase> object = undo->getDeletionObject(forward);
            FTParagraphPtr removed;
            if (document->deleteCharacter(forward, removed) && !object)
                object = removed;
            // Unlike typing, a single deletion is recorded afterwards, with the insertion point it
            // leaves behind.
            if (forward)
                undo->saveForwardDelete(object, *document->getInsertionPoint());
            else
                undo->saveBackspace(object, *document->getInsertionPoint());
        }
        control.update(true, true);
    }
    // Pastes a copy of the range at the caret, as the control pastes its own content.
    void pasteCopyOf(const FTInsertionOffset& start, const FTInsertionOffset& end) {
        // The range is read out before the insertion, which may shift the text its offsets refer
        // to.
        const QString xml = document->getXML(start, end);
        document->insertXml(xml, false, false);
        undo->startNewInsertion(document->getInsertionOffset());
        control.update(true, true);
    }
    void undoStep() {
        undo->undo();
        control.update(true, true);
    }
    void redoStep() {
        undo->redo();
        control.update(true, true);
    }

    QStringList texts() const {
        QStringList list;
        for (int i = 0; i < document->getParagraphCount(); ++i)
            list << document->getParagraph(i)->getText(false);
        return list;
    }

    // Declared first and so destroyed last: the document, colouring and undo manager below were
    // all built with a reference or pointer to it.
    MarkdownTestControl control;
    std::unique_ptr<FTDocument> document;
    std::unique_ptr<MarkdownColoring> coloring;
    std::unique_ptr<FTCUndoManager> undo;
};

// A random position in the document.
inline FTInsertionOffset randomPosition(MarkdownEditor& editor, QRandomGenerator& random) {
    const int paragraph = static_cast<int>(random.bounded(editor.document->getParagraphCount()));
    const int length = editor.document->getParagraph(paragraph)->getLength();
    // The bound is exclusive, so the extra one lets the caret stand at the end: a length of 5
    // gives offsets 0 to 5, and an empty paragraph always gives 0.
    return editor.at(paragraph, static_cast<int>(random.bounded(length + 1)));
}

// Text heavy in Markdown marks, so that random edits make and break constructs.
inline QString randomSnippet(QRandomGenerator& random) {
    static const QStringList pieces = {
        QStringLiteral("#"),        QStringLiteral("*"),        QStringLiteral("_"),
        QStringLiteral("`"),        QStringLiteral("<"),        QStringLiteral(">"),
        QStringLiteral("["),        QStringLiteral("]("),       QStringLiteral(")"),
        QStringLiteral("   "),      QStringLiteral("12. "),     QStringLiteral("- - -"),
        QStringLiteral("<!--"),     QStringLiteral("-->"),      QStringLiteral("\t"),
        QStringLiteral("\r"),       QStringLiteral("word "),    QStringLiteral("x"),
        QStringLiteral("[Figure "), QStringLiteral("don't "),   QStringLiteral("e\u0301t\u00e9 "),
        QStringLiteral("***"),      QStringLiteral("> quote "), QStringLiteral(" "),
    };
    QString text;
    // One to four pieces, drawn with repetition, so that "[", "](" and ")" can meet to form part
    // of a link or stay apart as loose marks.
    const int count = 1 + static_cast<int>(random.bounded(4));
    for (int i = 0; i < count; ++i)
        text += pieces.at(static_cast<qsizetype>(random.bounded(static_cast<int>(pieces.size()))));
    return text;
}

// One of the edits an author makes: typing, the deletion keys, a selection typed over or deleted, a
// paste, an undo or a redo.
inline void randomEdit(MarkdownEditor& editor, QRandomGenerator& random) {
    // The limits below are cumulative: of 100 values, 40 type, 15 press a deletion key, 20 act on
    // a selection, 10 paste, 10 undo and 5 redo. A draw of 62, for example, is a selection.
    const int kind = static_cast<int>(random.bounded(100));
    if (kind < 40) {
        const FTInsertionOffset at = randomPosition(editor, random);
        editor.click(at.paragraph, at.offset);
        editor.type(randomSnippet(random));
    } else if (kind < 55) {
        const FTInsertionOffset at = randomPosition(editor, random);
        editor.click(at.paragraph, at.offset);
        editor.deletionKey(random.bounded(2) == 0);
    } else if (kind < 75) {
        FTInsertionOffset a = randomPosition(editor, random);
        FTInsertionOffset b = randomPosition(editor, random);
        if (a.compare(b) > 0)
            std::swap(a, b);
        // Two equal positions select nothing, so the call ends without an edit.
        if (a.compare(b) == 0)
            return;
        editor.select(a, b);
        if (random.bounded(2) == 0)
            editor.deletionKey(false);
        else
            editor.type(randomSnippet(random));
    } else if (kind < 85) {
        FTInsertionOffset a = randomPosition(editor, random);
        FTInsertionOffset b = randomPosition(editor, random);
        if (a.compare(b) > 0)
            std::swap(a, b);
        // Drawn independently of the copied range, so the paste may land inside it.
        const FTInsertionOffset to = randomPosition(editor, random);
        editor.click(to.paragraph, to.offset);
        editor.pasteCopyOf(a, b);
    } else if (kind < 95) {
        editor.undoStep();
    } else {
        editor.redoStep();
    }
}

// A short article in Markdown to start the random edits from.
inline QString sampleArticle() {
    // The ten entries are joined by nine carriage returns, with none at the end; randomSnippet can
    // type the same character.
    return QStringList{
        QStringLiteral("# A Title"),
        QStringLiteral("Some *emphasis*, a `code span` and a [link](http://x.y)."),
        QStringLiteral("> A quote with _stress_ and # a mark"),
        QStringLiteral("* an item"),
        QStringLiteral("12. numbered"),
        QStringLiteral("   indented code"),
        QStringLiteral("\tx = 1\ty"),
        QStringLiteral("<!-- a note --> and <b>bold</b> text, see [Figure 1]"),
        QString(),
        QStringLiteral("---"),
    }
        .join(QChar(13));
}
