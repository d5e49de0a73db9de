// Every command that changes the text leaves the caret in view, as a typed key does: with the caret on the
// view's last row, text that goes in below it scrolls the view; with the view scrolled away from the caret,
// the command brings the view back to it.

#include "WindowTestSupport.h"

#include "control/FTControlTimers.h"
#include "control/FTSelectionClipboard.h"
#include "dialogs/FindWindow.h"
#include "dialogs/TableWindow.h"
#include "editor/MarkdownCommands.h"
#include "engine/undo/FTCUndoManager.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

using namespace window_test;

namespace {

const QString kFiveLines = QStringLiteral("one\ntwo\nthree\nfour\nfive");

// A selection clipboard of the test's own, holding what a middle click pastes.
class HeldSelection : public FTSelectionClipboard {
public:
    void offer(std::unique_ptr<QMimeData> data) override { held = data->text(); }
    QString text() const override { return held; }
    QString held;
};

class CaretInView : public WindowTest {
protected:
    CaretInView() {
        window = app->NewDocument();
        window->resize(640, 420);
        window->show();
        editor().setSelectionClipboard(&selection);
    }
    ~CaretInView() override {
        editor().setSelectionClipboard(nullptr);
        FindWindow::instance()->parentWindow = nullptr;
    }

    ftcMarkdown& editor() { return *window->ftcArea; }
    FTDocument& document() { return doc(window); }
    FTCUndoManager& undo() { return *editor().getUndoManager(); }

    void load() {
        QStringList lines;
        for (int i = 0; i < 120; ++i)
            lines << QStringLiteral("line %1 of the text").arg(i);
        window->setDocumentText(lines.join(QChar(13)));
        undo().clear();
        editor().update(true, true);
        QCoreApplication::processEvents();
    }
    void caret(int paragraph, int offset) {
        document().deselectAll();
        document().setInsertionPoint(paragraph, offset, true);
        undo().startNewInsertion(document().getInsertionOffset());
    }
    int top() { return editor().getVScrollbar()->value(); }
    bool caretInView() {
        int caretTop = 0;
        int caretBottom = 0;
        return editor().findCaretBand(caretTop, caretBottom) && caretTop >= top() &&
               caretBottom <= top() + editor().getDisplayHeight();
    }
public:
    // The caret at the end of the view's last whole row, the view at the document's top.
    void caretOnLastRow() {
        editor().vScrollTo(0);
        int last = 0;
        for (int p = 0; p < document().getParagraphCount(); ++p) {
            caret(p, 0);
            if (!caretInView())
                break;
            last = p;
        }
        caret(last, document().getParagraph(last)->getLength());
        ASSERT_EQ(top(), 0);
        ASSERT_TRUE(caretInView());
    }
    // The caret far below the view, which stands at the document's top.
    void viewAwayFromCaret() {
        caret(90, 4);
        editor().vScrollTo(0);
        ASSERT_FALSE(caretInView());
    }
protected:
    // A point on the view's last row, where the author drops or clicks.
    QPoint lastRowPoint() {
        return editor().displayToWidget(QPoint(40, editor().getDisplayHeight() - 6)).toPoint();
    }

    docWindow* window = nullptr;
    HeldSelection selection;
};

TEST_F(CaretInView, EveryCommandThatChangesTheTextShowsTheCaret) {
    FindWindow* find = FindWindow::instance();
    TableWindow* builder = TableWindow::instance();
    const auto paste = [this] {
        QGuiApplication::clipboard()->setText(kFiveLines);
        editor()._EditPaste_Action();
    };
    const struct {
        const char* name;
        // Runs before the caret is placed: what the command takes back or goes on from.
        std::function<void()> before;
        std::function<void()> run;
    } commands[] = {
        {"Paste", nullptr, paste},
        {"Drop", nullptr,
         [this] {
             QMimeData data;
             data.setText(kFiveLines);
             const QPoint point = lastRowPoint();
             QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(&editor(), &enter);
             QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(&editor(), &drop);
         }},
        {"Middle click", nullptr,
         [this] {
             selection.held = kFiveLines;
             const QPoint point = lastRowPoint();
             QMouseEvent press(QEvent::MouseButtonPress, point, editor().mapToGlobal(point), Qt::MiddleButton,
                               Qt::MiddleButton, Qt::NoModifier);
             QApplication::sendEvent(&editor(), &press);
         }},
        {"Insert Table", nullptr,
         [this, builder] {
             builder->columnsField()->setText(QStringLiteral("2"));
             builder->rowsField()->setText(QStringLiteral("4"));
             QTimer::singleShot(0, builder, [builder] { builder->insertButton()->click(); });
             window->commands->InsertTable();
         }},
        {"Code Listing", nullptr, [this] { window->commands->TemplatesItem(5); }},
        {"Sidebar", nullptr, [this] { window->commands->TemplatesItem(4); }},
        {"Comment", nullptr, [this] { window->commands->FormatComment(); }},
        {"Bullet", nullptr, [this] { window->commands->FormatBullet(); }},
        {"Replace", nullptr,
         [this, find] {
             const FTInsertionOffset caret = document().getInsertionOffset();
             document().selectSegment(caret.paragraph, 0, caret.paragraph, 4);
             find->parentWindow = window;
             find->tfFind->setText(QStringLiteral("line"));
             find->tfReplace->setText(QStringLiteral("row"));
             find->pbReplace_Action();
         }},
        {"Replace All", nullptr,
         [this, find] {
             // The last occurrence is the caret's paragraph: the caret ends there.
             const int paragraph = document().getInsertionOffset().paragraph;
             find->parentWindow = window;
             find->tfFind->setText(QStringLiteral("line %1 of").arg(paragraph));
             find->tfReplace->setText(QStringLiteral("row"));
             find->pbReplaceAll_Action();
         }},
        {"Undo", paste, [this] { editor()._EditUndo_Action(); }},
        {"Redo",
         [this, paste] {
             paste();
             editor()._EditUndo_Action();
         },
         [this] { editor()._EditRedo_Action(); }},
        {"Input method commit", nullptr,
         [this] {
             QInputMethodEvent commit;
             commit.setCommitString(QStringLiteral("word"));
             QApplication::sendEvent(&editor(), &commit);
         }},
    };
    const struct {
        const char* name;
        void (CaretInView::*place)();
    } situations[] = {
        {"caret on the last row", &CaretInView::caretOnLastRow},
        {"view away from the caret", &CaretInView::viewAwayFromCaret},
    };
    for (const auto& situation : situations) {
        for (const auto& command : commands) {
            SCOPED_TRACE(std::string(situation.name) + " / " + command.name);
            load();
            if (command.before) {
                caret(60, 0);
                command.before();
            }
            (this->*situation.place)();
            const QString before = document().getText();
            command.run();
            // What the event loop serves next: the redraw a key or an input method's text asked for.
            QCoreApplication::processEvents();
            editor().getUpdateTimer()->tick();
            EXPECT_TRUE(document().getText() != before) << "the command changed nothing";
            EXPECT_TRUE(caretInView()) << "view at " << top() << ", caret in paragraph "
                                       << document().getInsertionOffset().paragraph;
        }
    }
}

} // namespace

namespace {

// A heading chosen from the headings button stands near the top of the view, with its section below it; one
// near the end of the document, where the view cannot scroll that far, stands in view all the same.
TEST_F(CaretInView, AChosenHeadingShowsNearTheTopWithItsSectionBelow) {
    QStringList lines;
    for (int i = 0; i < 120; ++i)
        lines << (i % 20 == 0 ? QStringLiteral("## Section %1").arg(i / 20)
                              : QStringLiteral("text %1").arg(i));
    window->setDocumentText(lines.join(QChar(13)));
    editor().update(true, true);
    const std::unique_ptr<QMenu> menu(window->commands->makeHeadingsMenu(window));
    ASSERT_EQ(menu->actions().size(), 6);
    for (const int chosen : {3, 5}) {
        SCOPED_TRACE(chosen);
        editor().vScrollTo(0);
        window->commands->chooseHeading(menu->actions().at(chosen));
        QCoreApplication::processEvents();
        int headingTop = 0;
        int headingBottom = 0;
        ASSERT_TRUE(editor().findCaretBand(headingTop, headingBottom));
        EXPECT_EQ(document().getInsertionOffset().paragraph, chosen * 20);
        EXPECT_TRUE(caretInView());
        if (chosen == 3) {
            EXPECT_LE(headingTop - top(), editor().getDisplayHeight() / 4)
                << "the heading is not near the top";
        }
    }
}

} // namespace
