#pragma once

#include "ControlTestSupport.h"

#include "engine/foundation/FTCharacterStyle.h"
#include "engine/items/FTStyleRun.h"
#include "engine/paragraph/FTParagraph.h"

#include <QStringList>

#include <algorithm>
#include <memory>
#include <ostream>

inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '[';
    for (qsizetype i = 0; i < list.size(); ++i)
        *out << (i ? ", \"" : "\"") << list[i].toStdString() << '"';
    *out << ']';
}

// Opens a second control (or one of a test's own kind) as the fixture's is set up: the
// fixed-width measurer, timers by hand, and the owner when one is given.
inline void openLike(FormattedText& control, const FTTextMeasurer& measurer,
                     FormattedTextOwner* owner = nullptr) {
    control.setOwner(owner);
    control.setTextMeasurer(&measurer);
    control.setTimersDrivenByHand(true);
    control.Event_Open();
}

// An open control for the command tests, with helpers that act as the author does: a click puts
// the caret (and drops the typing style), typing goes in with the typing style as the keys do.
class CommandTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        open();
    }

    FTCUndoManager& undo() { return *control->getUndoManager(); }
    FTInsertionOffset at(int paragraph, int offset) { return doc().newInsertionOffset(paragraph, offset); }

    // The end of a random range that starts at start: within a few paragraphs of it, never before it.
    // pick(n) draws a number below n.
    template <class Pick>
    FTInsertionOffset randomRangeEnd(const FTInsertionOffset& start, Pick pick) {
        const int p = std::min(start.paragraph + pick(3), doc().getParagraphCount() - 1);
        const int length = doc().getParagraph(p)->getLength();
        return at(p, p == start.paragraph ? start.offset + pick(length - start.offset + 1) : pick(length + 1));
    }

    // The text through the control, with an empty history and the caret at the start.
    void load(const QString& text) {
        control->setText(text);
        owner.clearLog();
    }

    QStringList texts() {
        QStringList list;
        for (int i = 0; i < doc().getParagraphCount(); ++i)
            list << doc().getParagraph(i)->getText(false);
        return list;
    }

    // A click: no selection, the caret there, a new typing record, no typing style.
    void click(int paragraph, int offset) {
        control->deselectAll();
        doc().setInsertionPoint(paragraph, offset, false);
        undo().startNewInsertion(doc().getInsertionOffset());
        control->setStyleBinding(nullptr);
        owner.clearLog();
    }

    // A selection made with the keyboard.
    void select(int p0, int o0, int p1, int o1) {
        control->selectSegment(p0, o0, p1, o1);
        undo().startNewInsertion(doc().getInsertionOffset());
        owner.clearLog();
    }

    // Typed text as the keys insert it: recorded (in place of the selection, as one step with its deletion),
    // inserted in the typing style, which then goes.
    void type(const QString& text) {
        if (doc().isSelected()) {
            FTInsertionOffset position(&doc());
            FTInsertionOffset end(&doc());
            doc().getSelectionRange(position, end);
            FTInsertionOffset start(&doc());
            doc().getSelectionRange(start, end);
            undo().saveTypingOver(text, position, start, end);
        } else {
            undo().saveTyping(text, doc().getInsertionOffset());
        }
        doc().isTyping = true;
        doc().insertString(text, control->getCurrentStyleBinding().get());
        doc().isTyping = false;
        control->setStyleBinding(nullptr);
        control->callTextChanged();
        control->update(true, true);
    }

    // The style run holding the character at the offset (a copy cut to that character).
    std::shared_ptr<FTStyleRun> runAt(int paragraph, int offset) {
        return std::dynamic_pointer_cast<FTStyleRun>(doc().getObjectAtOffset(at(paragraph, offset + 1)));
    }
    bool boldAt(int paragraph, int offset) {
        const auto run = runAt(paragraph, offset);
        return run && run->bold;
    }
    // Which characters of the paragraph are bold, as a string of "b" and ".".
    QString boldMask(int paragraph) {
        QString mask;
        const int length = doc().getParagraph(paragraph)->getLength();
        for (int i = 0; i < length; ++i)
            mask += boldAt(paragraph, i) ? QLatin1Char('b') : QLatin1Char('.');
        return mask;
    }
};
