// An edit that leaves the text shorter than the window leaves the window showing what a window opened on the
// text that is left shows at the same size, with the caret at the same place: the text from its top, no
// scroll bar the text does not need, the lines broken at the full width. A view brought to rows of a long
// text that were composed only once shown shows them as a window opened on the text does.

#include "WindowTestSupport.h"

#include "app/MenuBar1.h"
#include "control/FTControlTimers.h"
#include "control/FTScrollbar.h"
#include "dialogs/FindWindow.h"
#include "engine/layout/FTLine.h"
#include "engine/layout/FTPage.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTest>

#include <functional>
#include <iterator>
#include <optional>
#include <vector>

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

// Rows of tab-separated cells, more characters than a window composes at once. Every other row holds "the" in
// front of words set apart by blanks, which take one row of the window; the rows between hold fourteen cells
// of a letter each, which take two rows of few characters. A row's height estimated from its length, by the
// characters that full rows of the window held, is then three rows for a row that holds "the", two more than
// it takes.
QString rowsOfCells() {
    QRandomGenerator random(87);
    const auto word = [&random](int letters) {
        QString w;
        for (int n = 0; n < letters; ++n)
            w += QChar(u'a' + random.bounded(26));
        return w;
    };
    QString text;
    for (int row = 0; row < 2200; ++row) {
        QStringList cells;
        if (row % 2 == 0) {
            for (int c = 0; c < 14; ++c)
                cells << word(1);
            text += cells.join(QLatin1Char('\t'));
        } else {
            while (cells.join(QLatin1Char(' ')).size() < 34)
                cells << word(2 + random.bounded(6));
            text += QLatin1String("the\t") + cells.join(QLatin1Char(' '));
        }
        text += QLatin1Char('\n');
    }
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
    // The caret at the start of the text, come from a selection as the Undo of Replace All leaves one: the
    // caret stays hidden until it next blinks, in either window.
    void fromTheStart(docWindow* window) {
        const MenuBar1::Handler* selectAll =
            app->menus().handler(window->ftcArea, QStringLiteral("EditSelectAll"));
        ASSERT_TRUE(selectAll && (*selectAll)(-1));
        key(window, Qt::Key_Home, Qt::ControlModifier);
    }
    // A view brought somewhere in a long text. The rows above it that were never shown may keep estimated
    // heights: the display stands where the text around it is composed, not at as many pixels from the text's
    // start as in a window that composed everything.
    struct Brought {
        QImage picture;
        bool barAtItsEnd = false;
        bool displayAtTheBar = false;
        // Where the caret's row begins on the display, when the display shows it.
        std::optional<int> caretRow;
        // The display's pixels below the bottom of the text's last line.
        int belowTheLastLine = 0;
    };
    static Brought brought(FormattedText& editor) {
        const FTScrollbar& bar = *editor.getVScrollbar();
        Brought seen;
        // The text's part of the window: the bar's handle stands otherwise where rows above were never shown.
        seen.picture = editor.getDisplayPicture().copy();
        seen.barAtItsEnd = bar.value() == bar.maximum();
        seen.displayAtTheBar = editor.getYDisplayPosition() == -bar.value();
        const double end = editor.getDoc()->getPage(0)->getTotalHeight();
        seen.belowTheLastLine =
            editor.getDisplayHeight() - editor.getYDisplayPosition() - static_cast<int>(end);
        int top = 0;
        int bottom = 0;
        if (editor.findCaretBand(top, bottom) && top >= bar.value() &&
            bottom <= bar.value() + editor.getDisplayHeight())
            seen.caretRow = top - bar.value();
        return seen;
    }
    // The caret's blink and the slices compose only when the test ticks them, so that two windows are drawn
    // at the same moments.
    static void timersByHand(docWindow* window) { window->ftcArea->setTimersDrivenByHand(true); }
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

// Replace All and its Undo leave the rows they changed outside the display to be composed once shown, those
// the Undo puts back with heights estimated from their lengths. A view brought to such rows shows them as a
// window opened on the text and composed whole does, however far the estimates were off and whatever drawing
// composed rows since: the end keys and the bar dragged to its end show the last line at the bottom of the
// window, and Find shows the row it found where that window shows it. None composes more than the rows around
// the view.
TEST_F(ViewAfterEdits, AViewBroughtToRowsComposedWhenShownShowsThemAsAWindowComposedWhole) {
    const QString text = rowsOfCells();
    ASSERT_GT(text.size(), FormattedText::kComposeAtOnce);
    FindWindow* find = FindWindow::instance();
    const struct {
        const char* name;
        std::function<void(docWindow*)> bring;
        bool toTheEnd;
    } ways[] = {
        {"Ctrl+End", [](docWindow* w) { key(w, Qt::Key_End, Qt::ControlModifier); }, true},
        {"Shift+Ctrl+End", [](docWindow* w) { key(w, Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier); },
         true},
        {"the bar dragged to its end",
         [](docWindow* w) {
             FTScrollbar& bar = *w->ftcArea->getVScrollbar();
             bar.setSliderDown(true);
             bar.setValue(bar.maximum());
             bar.setSliderDown(false);
             served(w);
         },
         true},
        {"Find of a row in the middle",
         [&text, find](docWindow* w) {
             // The words of a row that held "the", after it: found there only.
             find->parentWindow = w;
             find->tfFind->setText(text.section(QLatin1Char('\n'), 1201, 1201).section(QLatin1Char('\t'), 1));
             find->pbFind_Action();
             served(w);
         },
         false},
    };
    // The window opened on the text and composed whole, brought there each way.
    std::vector<Brought> composedWhole;
    docWindow* opened = shownWindow(QStringLiteral("opened.md"), text);
    timersByHand(opened);
    while (opened->ftcArea->composeSlice()) {
    }
    for (const auto& way : ways) {
        fromTheStart(opened);
        way.bring(opened);
        composedWhole.push_back(brought(*opened->ftcArea));
        ASSERT_EQ(composedWhole.back().barAtItsEnd, way.toTheEnd) << way.name;
    }
    find->parentWindow = nullptr;
    opened->close();
    flushDeletions();

    for (size_t i = 0; i < std::size(ways); ++i) {
        SCOPED_TRACE(ways[i].name);
        docWindow* edited = shownWindow(QStringLiteral("edited%1.md").arg(i), text);
        timersByHand(edited);
        // Before the view moved: what the window did not show is composed only once shown.
        find->parentWindow = edited;
        find->tfFind->setText(QStringLiteral("the"));
        find->tfReplace->setText(QStringLiteral("THE"));
        find->pbReplaceAll_Action();
        // Back from the find window.
        activate(edited);
        const MenuBar1::Handler* undo = app->menus().handler(edited->ftcArea, QStringLiteral("EditUndo"));
        ASSERT_TRUE(undo && (*undo)(-1));
        served(edited);
        ASSERT_EQ(edited->documentText(), text) << "the Undo did not put the text back";
        fromTheStart(edited);
        ways[i].bring(edited);
        // As the window shows it now, before anything draws it again.
        const Brought left = brought(*edited->ftcArea);
        const Brought& fresh = composedWhole[i];
        EXPECT_TRUE(left.displayAtTheBar) << "the display stands elsewhere than the bar";
        EXPECT_EQ(left.caretRow, fresh.caretRow) << "the caret stands elsewhere on the display";
        if (ways[i].toTheEnd) {
            EXPECT_TRUE(left.barAtItsEnd) << "the bar is not at its end";
            EXPECT_EQ(left.belowTheLastLine, fresh.belowTheLastLine) << "the last line stands elsewhere";
        }
        EXPECT_TRUE(left.picture == fresh.picture)
            << "the window shows otherwise than the text composed whole";
        EXPECT_GT(doc(edited).getPendingParagraphCount(), doc(edited).getParagraphCount() / 2)
            << "rows never shown were composed";
        find->parentWindow = nullptr;
        edited->setContentsChanged(false);
        edited->close();
        flushDeletions();
    }
}

} // namespace
