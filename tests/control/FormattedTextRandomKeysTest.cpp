#include "ControlTestSupport.h"

#include <QInputMethodEvent>
#include <QRandomGenerator>

// Random typing, deleting, moving and composing against a model string: after every step the
// document holds the model's text and the flat index agrees with a plain count; at the end, undoing
// everything gives back the first document exactly, and redoing everything the last.

namespace {

class RandomKeys : public KeyTest {
protected:
    // The flat index of a position by walking the paragraphs, as the cache must agree with.
    int countedIndex(const FTInsertionOffset& at) {
        int index = 0;
        for (int p = 0; p < at.paragraph; ++p)
            index += doc().getParagraph(p)->getLength() + 1;
        // A selection may end past its paragraph's end (the paragraph mark shown selected); its text
        // ends at the paragraph's end all the same.
        return index + std::min(at.offset, doc().getParagraph(at.paragraph)->getLength());
    }
    // The selection (or the caret twice) as flat indexes, checked against the plain count.
    std::pair<int, int> selectedSpan() {
        FTInsertionOffset start = doc().getInsertionOffset();
        FTInsertionOffset end = start;
        if (doc().isSelected())
            doc().getSelectionRange(start, end);
        const int from = control->SV_getOffsetFromInsertionOffset(start);
        const int to = control->SV_getOffsetFromInsertionOffset(end);
        EXPECT_EQ(from, countedIndex(start));
        EXPECT_EQ(to, countedIndex(end));
        EXPECT_EQ(control->TextLength(), static_cast<int>(model.size()));
        return {from, to};
    }
    // The index at every paragraph's start and end, against the plain count, after edits that no key
    // made (undo and redo).
    void expectIndexAgrees() {
        for (int p = 0; p < doc().getParagraphCount(); ++p) {
            for (const int o : {0, doc().getParagraph(p)->getLength()}) {
                const FTInsertionOffset at = doc().newInsertionOffset(p, o);
                ASSERT_EQ(control->SV_getOffsetFromInsertionOffset(at), countedIndex(at)) << p << "," << o;
            }
        }
        EXPECT_EQ(control->TextLength(), static_cast<int>(doc().getText().size()));
    }
    void replace(const std::pair<int, int>& span, const QString& with) {
        model.replace(span.first, span.second - span.first, with);
    }
    void sendInputMethod(const QString& preeditText, const QString& commitText) {
        if (!preeditText.isEmpty()) {
            QInputMethodEvent event(preeditText, {});
            QApplication::sendEvent(control.get(), &event);
        }
        QInputMethodEvent event;
        event.setCommitString(commitText);
        QApplication::sendEvent(control.get(), &event);
    }

    QString model;
};

const QString kLetters = QStringLiteral("abc de,fgh.ij kl");
const QStringList kComposed = {QStringLiteral("日本"), QStringLiteral("中文"), QStringLiteral("한"),
                               QStringLiteral("é")};

} // namespace

TEST_F(RandomKeys, TheDocumentFollowsTheModelAndUndoesExactly) {
    for (quint32 seed = 1; seed <= 6; ++seed) {
        QRandomGenerator random(seed);
        model = QStringLiteral("start\rof the text");
        setText(model);
        // Every step stays in the history, however many the run makes.
        undo().setStackLimit(-1);
        undo().clear();
        undo().startNewInsertion();
        const QString first = doc().getXML();
        for (int step = 0; step < 300; ++step) {
            const std::pair<int, int> span = selectedSpan();
            const bool selected = span.first != span.second;
            const int choice = static_cast<int>(random.bounded(100));
            QString what;
            if (choice < 40) {
                const QChar c = kLetters.at(static_cast<int>(random.bounded(kLetters.size())));
                what = QStringLiteral("type ") + c;
                type(QString(c));
                replace(span, QString(c));
            } else if (choice < 46) {
                what = QStringLiteral("return");
                key(Qt::Key_Return);
                replace(span, QStringLiteral("\r"));
            } else if (choice < 56) {
                what = QStringLiteral("backspace");
                key(Qt::Key_Backspace);
                if (selected)
                    replace(span, QString());
                else if (span.first > 0)
                    model.remove(span.first - 1, 1);
            } else if (choice < 64) {
                what = QStringLiteral("delete");
                key(Qt::Key_Delete);
                if (selected)
                    replace(span, QString());
                else if (span.first < model.size())
                    model.remove(span.first, 1);
            } else if (choice < 90) {
                static const int arrows[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down};
                const int arrow = arrows[random.bounded(4)];
                const bool shift = random.bounded(2) == 1;
                what = QStringLiteral("arrow %1%2").arg(arrow).arg(shift ? " shift" : "");
                key(arrow, shift ? Qt::ShiftModifier : Qt::NoModifier);
            } else {
                const QString text = kComposed.at(static_cast<int>(random.bounded(kComposed.size())));
                what = QStringLiteral("compose ") + text;
                sendInputMethod(random.bounded(2) == 1 ? QStringLiteral("よみ") : QString(), text);
                replace(span, text);
            }
            // The redraw timer's tick, as it would come between keys.
            control->updateDraw();
            ASSERT_EQ(doc().getText(), model)
                << "seed " << seed << " step " << step << ": " << what.toStdString();
        }
        const QString last = doc().getXML();
        FTCUndoManager& history = undo();
        while (history.isUndoable())
            history.undo();
        EXPECT_EQ(doc().getXML(), first) << "seed " << seed;
        expectIndexAgrees();
        while (history.isRedoable())
            history.redo();
        EXPECT_EQ(doc().getXML(), last) << "seed " << seed;
        expectIndexAgrees();
        EXPECT_EQ(doc().getText(), model);
    }
}
