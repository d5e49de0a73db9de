// The window's paragraphs after an edit, coloured or not, hold the runs and draw the lines that opening
// the same text afresh gives them.

#include "WindowTestSupport.h"

#include "engine/items/FTStyleRun.h"
#include "engine/layout/FTLine.h"
#include "engine/paragraph/FTItemKinds.h"

#include <QClipboard>
#include <QTest>

using namespace window_test;

namespace {

// Every paragraph's runs (text, colour, font, size), tabs, and the runs its composed lines draw.
QStringList describeWindow(FTDocument& document) {
    QStringList out;
    const auto item = [](const std::shared_ptr<FTObject>& object) {
        if (FTStyleRun* run = FTItemKinds::asRun(object))
            return QStringLiteral("%1|%2|%3|%4")
                .arg(run->getText(false), run->textColor.name(), run->font())
                .arg(run->fontSize());
        if (FTItemKinds::isTab(*object))
            return QStringLiteral("TAB*%1").arg(object->getLength());
        return QStringLiteral("OTHER");
    };
    for (int p = 0; p < document.getParagraphCount(); ++p) {
        FTParagraph& paragraph = *document.getParagraph(p);
        for (int i = 0; i < paragraph.getItemCount(); ++i)
            out << item(paragraph.getItem(i));
        for (int l = 0; l < paragraph.getLineCount(); ++l) {
            const FTLine& line = *paragraph.getLine(l);
            QStringList drawn;
            for (int i = 0; i < line.getItemCount(); ++i)
                drawn << item(line.getItem(i));
            out << QStringLiteral("line %1: ").arg(l) + drawn.join(QLatin1Char(' '));
        }
        out << QStringLiteral("--");
    }
    return out;
}

class WindowRunsAfterEdits : public WindowTest {
protected:
    // A window on the file, shown, active and with the editor focused, as an author types into it.
    docWindow* shown(const QString& name, const QByteArray& bytes) {
        docWindow* window = openFile(name, bytes);
        window->resize(640, 400);
        window->show();
        QApplication::setActiveWindow(window);
        (void)QTest::qWaitForWindowActive(window);
        window->ftcArea->setFocus();
        QCoreApplication::processEvents();
        return window;
    }
    // The window's runs and lines once the event loop has served what the edit asked for, against a
    // window opened afresh on the same text.
    void expectAsFresh(docWindow* window, const std::string& name) {
        QCoreApplication::processEvents();
        const QStringList edited = describeWindow(doc(window));
        QString text = doc(window).getText();
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        docWindow* fresh = shown(QStringLiteral("fresh.md"), text.toUtf8());
        EXPECT_EQ(edited, describeWindow(doc(fresh))) << name;
        fresh->close();
        QCoreApplication::processEvents();
    }
    bool focused(docWindow* window) const { return QApplication::focusWidget() == window->ftcArea; }
};

// Every way of taking out a selection that joins two paragraphs colours the joined paragraph as
// opening its text colours it, before it is drawn: the code span that the join closes included.
TEST_F(WindowRunsAfterEdits, DeletingAcrossAParagraphEndColoursTheJoinedParagraphAsAfresh) {
    enum class Way {
        Backspace,
        Delete,
        WordBackward,
        WordForward,
        Cut,
        TypeOver,
        PasteOver,
        EditDelete,
        Move
    };
    const struct {
        const char* name;
        Way way;
    } cases[] = {{"Backspace", Way::Backspace},
                 {"Delete", Way::Delete},
                 {"Ctrl+Backspace at a paragraph's start", Way::WordBackward},
                 {"Ctrl+Delete at a paragraph's end", Way::WordForward},
                 {"Cut", Way::Cut},
                 {"typing over", Way::TypeOver},
                 {"pasting over", Way::PasteOver},
                 {"Edit > Delete", Way::EditDelete},
                 {"moving the selection", Way::Move}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool byWord = c.way == Way::WordBackward || c.way == Way::WordForward;
        docWindow* window =
            shown(QStringLiteral("doc.md"), byWord ? "ab `c\n` gh\nzz\n" : "ab `cd\nef` gh\nzz\n");
        if (!focused(window))
            GTEST_SKIP() << "this platform gives no keyboard focus";
        FTDocument& document = doc(window);
        FormattedText* editor = window->ftcArea;
        if (byWord)
            document.setInsertionPoint(c.way == Way::WordBackward ? 1 : 0, c.way == Way::WordBackward ? 0 : 5,
                                       true);
        else
            document.selectSegment(0, 5, 1, 2);
        switch (c.way) {
        case Way::Backspace:
            QTest::keyClick(editor, Qt::Key_Backspace);
            break;
        case Way::Delete:
            QTest::keyClick(editor, Qt::Key_Delete);
            break;
        case Way::WordBackward:
            QTest::keyClick(editor, Qt::Key_Backspace, Qt::ControlModifier);
            break;
        case Way::WordForward:
            QTest::keyClick(editor, Qt::Key_Delete, Qt::ControlModifier);
            break;
        case Way::Cut:
            QTest::keyClick(editor, Qt::Key_X, Qt::ControlModifier);
            break;
        case Way::TypeOver:
            QTest::keyClicks(editor, QStringLiteral("y"));
            break;
        case Way::PasteOver:
            QApplication::clipboard()->setText(QStringLiteral("y"));
            QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
            break;
        case Way::EditDelete:
            app->runEnablingPass();
            app->menus().item(QStringLiteral("EditClear"))->trigger();
            break;
        case Way::Move:
            editor->handleMoveContent(document.newInsertionOffset(0, 5), document.newInsertionOffset(1, 2),
                                      document.newInsertionOffset(2, 1));
            break;
        }
        ASSERT_NE(document.getText(), QStringLiteral("ab `cd\ref` gh\rzz\r"));
        expectAsFresh(window, c.name);
        window->close();
        QCoreApplication::processEvents();
    }
}

} // namespace
