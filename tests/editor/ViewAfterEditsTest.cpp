// An edit that leaves the text shorter than the window leaves the window showing what a window opened on the
// text that is left shows at the same size, with the caret at the same place: the text from its top, no
// scroll bar the text does not need, the lines broken at the full width.

#include "WindowTestSupport.h"

#include "control/FTControlTimers.h"
#include "engine/layout/FTLine.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <functional>

using namespace window_test;

namespace {

// A paragraph whose last row begins at another word beside the scroll bar than without it, then paragraphs
// enough to fill several screens.
const QString kParagraph =
    QStringLiteral("This paragraph wraps at the window's width: it holds one hundred and "
                   "thirty characters of plain words, give or take one.");

QString lines(int count) {
    QString text;
    for (int i = 1; i <= count; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    return text;
}

class ViewAfterEdits : public WindowTest {
protected:
    // A window of the text, 500 by 400, shown and active, with its redraws served.
    docWindow* shownWindow(const QString& name, const QString& text) {
        docWindow* window = openFile(name, text.toUtf8());
        window->resize(500, 400);
        window->show();
        activate(window);
        return window;
    }
    static void activate(docWindow* window) {
        window->activateWindow();
        window->ftcArea->setFocus();
        served(window);
    }
    // What the event loop serves next: the redraw a key or a command asked for.
    static void served(docWindow* window) {
        QCoreApplication::processEvents();
        window->ftcArea->getUpdateTimer()->tick();
        QCoreApplication::processEvents();
    }
    static void key(docWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window->ftcArea, key, modifiers);
        served(window);
    }
    // From the start of "line 4" to the end, as Shift+Ctrl+End selects it: the view goes to the end.
    static void selectFromLineFour(docWindow* window) {
        doc(window).setInsertionPoint(4, 0, true);
        key(window, Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier);
    }
    struct View {
        // The editor as drawn on the screen, its scroll bar with it, the caret hidden.
        QImage picture;
        bool barShown = false;
        int width = 0;
        int top = 0;
        // The rows the first paragraph is broken into, by where each begins.
        std::vector<int> rowStarts;
    };
    static View view(docWindow* window) {
        ftcMarkdown& editor = *window->ftcArea;
        editor.getDoc()->blinkCaret(false);
        // A redraw that composes nothing, as the caret's blink asks for.
        editor.update(false, true);
        View seen;
        seen.picture = editor.grab().toImage();
        seen.barShown = !editor.getVScrollbar()->isHidden();
        seen.width = editor.getDisplayWidth();
        seen.top = editor.getYDisplayPosition();
        const FTParagraph& paragraph = *doc(window).getParagraph(0);
        for (int i = 0; i < paragraph.getLineCount(); ++i)
            seen.rowStarts.push_back(paragraph.getLine(i)->getParagraphOffset());
        return seen;
    }
};

// The keys that delete a selection hold the redraw back until the key is done, and the deletion composes the
// text itself: the redraw that follows has nothing to compose.
TEST_F(ViewAfterEdits, AKeyThatDeletesDownToAShortTextShowsWhatOpeningTheRestShows) {
    const QString longText = kParagraph + QChar('\n') + lines(60);
    const struct {
        const char* name;
        std::function<void(docWindow*)> edit;
    } cases[] = {
        {"Delete after Shift+Ctrl+End",
         [](docWindow* w) {
             selectFromLineFour(w);
             key(w, Qt::Key_Delete);
         }},
        {"Backspace after Shift+Ctrl+End",
         [](docWindow* w) {
             selectFromLineFour(w);
             key(w, Qt::Key_Backspace);
         }},
        {"Ctrl+A and Delete at the end",
         [](docWindow* w) {
             key(w, Qt::Key_End, Qt::ControlModifier);
             key(w, Qt::Key_A, Qt::ControlModifier);
             key(w, Qt::Key_Delete);
         }},
    };
    int count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++count;
        docWindow* edited = shownWindow(QStringLiteral("edited%1.md").arg(count), longText);
        c.edit(edited);
        // As the edit left it: whatever happens next (a key, the focus going) may mend it.
        const View left = view(edited);
        ASSERT_LT(edited->documentText().size(), longText.size() / 2) << "the keys deleted too little";

        // The same text opened afresh at the same size, the caret put where the edit left it.
        docWindow* opened = shownWindow(QStringLiteral("opened%1.md").arg(count), edited->documentText());
        const FTInsertionOffset caret = doc(edited).getInsertionOffset();
        doc(opened).setInsertionPoint(caret.paragraph, caret.offset, true);
        opened->ftcArea->scrollToCaret();
        served(opened);
        const View fresh = view(opened);

        EXPECT_EQ(left.barShown, fresh.barShown) << "the scroll bar is not as in the window opened afresh";
        EXPECT_EQ(left.width, fresh.width) << "the display is narrower or wider";
        EXPECT_EQ(left.rowStarts, fresh.rowStarts) << "the paragraph is broken at another width";
        EXPECT_EQ(left.top, fresh.top) << "the display stands elsewhere in the text";
        EXPECT_TRUE(left.picture == fresh.picture)
            << "the window shows otherwise than the text opened afresh";
        for (docWindow* window : {edited, opened}) {
            window->setContentsChanged(false);
            window->close();
        }
        flushDeletions();
    }
}

} // namespace
