/*
 * Runs the search and replace of one shared window against the document window that was frontmost
 * when this one last became active. Activation stores that document in parentWindow and calls
 * updateButtons, which compares the document's selection with the find text. The actions work from
 * the same selection, so it is the selection that ties a Find to the Replace after it.
 * parentWindow turns null by itself once its document window is destroyed, which is why the
 * actions test it before they touch the editor. Replacements go through the editor's recorded
 * calls, which keep them undoable.
 */
#include "dialogs/FindWindow.h"

#include "app/App.h"
#include "editor/MarkdownCommands.h"
#include "editor/docWindow.h"
#include "editor/ftcMarkdown.h"
#include "engine/document/FTDocument.h"
#include "engine/undo/FTCUndoManager.h"
#include "platform/DefaultButton.h"
#include "platform/MessagePresenter.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <utility>

namespace {

// Suspends the live word count for the life of the object.
class CountingSuspended {
public:
    // The flag is set and cleared, not counted: with two of these objects nested, the end of the
    // inner one would already turn counting on again.
    CountingSuspended() {
        if (App* app = App::instance())
            app->dontCountWords = true;
    }
    ~CountingSuspended() {
        if (App* app = App::instance())
            app->dontCountWords = false;
    }
};

} // namespace

FindWindow::FindWindow(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    setWindowTitle(QStringLiteral("Find"));
    setFixedSize(550, 145);

    Label1 = new QLabel(QStringLiteral("Find:"), this);
    Label1->setGeometry(15, 14, 370, 20);
    tfFind = new QLineEdit(this);
    tfFind->setGeometry(15, 40, 370, 22);
    Label2 = new QLabel(QStringLiteral("Replace:"), this);
    Label2->setGeometry(15, 77, 370, 20);
    tfReplace = new QLineEdit(this);
    tfReplace->setGeometry(15, 103, 370, 22);

    pbFind = new DefaultButton(QStringLiteral("Find"), this);
    pbFind->setDefault(true);
    pbFind->setGeometry(410, 14, 120, 20);
    pbReplace = new QPushButton(QStringLiteral("Replace"), this);
    pbReplace->setGeometry(410, 44, 120, 20);
    // A doubled ampersand shows as one.
    pbReplaceAndFind = new QPushButton(QStringLiteral("Replace && Find"), this);
    pbReplaceAndFind->setGeometry(410, 74, 120, 20);
    pbReplaceAll = new QPushButton(QStringLiteral("Replace All"), this);
    pbReplaceAll->setGeometry(410, 104, 120, 20);
    // An auto-default button takes over Return while it has the focus; with that off, Return stays
    // with Find wherever the focus is.
    for (QPushButton* button : {pbReplace, pbReplaceAndFind, pbReplaceAll})
        button->setAutoDefault(false);

    setTabOrder(tfFind, pbFind);
    setTabOrder(pbFind, pbReplace);
    setTabOrder(pbReplace, pbReplaceAll);
    setTabOrder(pbReplaceAll, tfReplace);
    setTabOrder(tfReplace, pbReplaceAndFind);

    connect(tfFind, &QLineEdit::textChanged, this, &FindWindow::updateButtons);
    connect(tfReplace, &QLineEdit::textChanged, this, &FindWindow::updateButtons);
    connect(pbFind, &QPushButton::clicked, this, &FindWindow::pbFind_Action);
    connect(pbReplace, &QPushButton::clicked, this, &FindWindow::pbReplace_Action);
    connect(pbReplaceAndFind, &QPushButton::clicked, this, &FindWindow::pbReplaceAndFind_Action);
    connect(pbReplaceAll, &QPushButton::clicked, this, &FindWindow::pbReplaceAll_Action);

    beep = [] { QApplication::beep(); };
    // Comes after setFixedSize, because the centring uses the window's width and height.
    Event_Open();
    // No parent is set yet, so this leaves all four action buttons disabled until the first
    // activation finds a document window.
    updateButtons();
}

FindWindow::~FindWindow() = default;

FindWindow* FindWindow::instance() {
    // The pointer clears itself when the window is deleted, so a later call would make a new
    // window and not return a dangling one.
    static QPointer<FindWindow> window;
    if (!window) {
        window = new FindWindow();
        // Gone before the application object, which a widget must not outlive.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, [] { delete window.data(); });
    }
    return window;
}

void FindWindow::showFind() {
    show();
    raise();
    activateWindow();
    // Whatever had the focus when the window was last used (a button clicked or pressed with Space), the
    // author comes back to type a word: it replaces the old one, and Return finds it. The window system may
    // activate the window only later, so the activation does it again.
    focusFindField();
    // Remembered only when the activation is still to come; set in an active window, it would move
    // the focus at some later, unrelated activation.
    findFieldOnActivation = !isActiveWindow();
}

void FindWindow::focusFindField() {
    tfFind->setFocus(Qt::ShortcutFocusReason);
    tfFind->selectAll();
}

bool FindWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        Event_Activate();
    else if (event->type() == QEvent::WindowDeactivate)
        Event_Deactivate();
    // The base class still gets each event, activation included, after the handlers above have
    // run.
    return QDialog::event(event);
}

void FindWindow::Event_Open() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QPoint origin = screen->geometry().topLeft();
    // Centres by the available size: with 1920 by 1040 available on a screen at 0,0, the 550 by
    // 145 window goes to 685,447.
    move(origin.x() + (available.width() - width()) / 2, origin.y() + (available.height() - height()) / 2);
}

void FindWindow::Event_Activate() {
    App* app = App::instance();
    // Must precede updateButtons, which reads the title and the selection from parentWindow.
    parentWindow = app ? app->getFrontmostWindow() : nullptr;
    updateButtons();
    // The flag is cleared as it is read, so only the first activation after showFind moves the
    // focus; later ones leave it where the author had it.
    if (std::exchange(findFieldOnActivation, false))
        focusFindField();
}

void FindWindow::Event_Deactivate() {
    setWindowTitle(QStringLiteral("Find"));
}

// A match means that the whole selection equals the find text, letter case aside: with "Word"
// selected and "word" to find, the button reads "Find Next" and Replace becomes available. An
// empty replacement keeps all three replace buttons disabled. Since the result depends on both
// texts, the parent and the selection, it has to be called again after a change to one of them.
void FindWindow::updateButtons() {
    bool match = false;
    const bool parent = !parentWindow.isNull();
    if (parent) {
        setWindowTitle(QStringLiteral("Find in ") + parentWindow->documentTitle());
        FTDocument* document = parentWindow->ftcArea->getDoc();
        if (document && document->isSelected()) {
            FTInsertionOffset start(document);
            FTInsertionOffset end(document);
            document->getSelectionRange(start, end);
            match = document->getText(start, end).compare(tfFind->text(), Qt::CaseInsensitive) == 0;
        }
    } else {
        setWindowTitle(QStringLiteral("Find"));
    }
    pbFind->setText(match ? QStringLiteral("Find Next") : QStringLiteral("Find"));
    pbFind->setEnabled(parent && !tfFind->text().isEmpty());
    pbReplace->setEnabled(parent && !tfReplace->text().isEmpty() && match);
    pbReplaceAndFind->setEnabled(pbReplace->isEnabled());
    // An empty find text matches nothing a replacement could stand in for.
    pbReplaceAll->setEnabled(parent && !tfReplace->text().isEmpty() && !tfFind->text().isEmpty());
}

void FindWindow::pbFind_Action() {
    if (!parentWindow)
        return;
    ftcMarkdown& editor = *parentWindow->ftcArea;
    FTDocument* document = editor.getDoc();
    if (!document)
        return;
    // With nothing selected the search starts at the insertion point; a selection moves the start
    // below.
    FTInsertionOffset start = document->getInsertionOffset();
    if (document->isSelected()) {
        // With "aa" to find in "aaa" and characters 0 to 2 selected, the search starts at 1 and
        // finds 1 to 3. If there is no position one further on, the start stays at the beginning
        // of the selection.
        FTInsertionOffset end(document);
        document->getSelectionRange(start, end);
        // One character on, so that the selected occurrence is passed and an overlapping one is found.
        if (const std::optional<FTInsertionOffset> next = start + 1)
            start = *next;
    }
    // A cleared offset stands for no limit; pbReplaceAll_Action passes a pair of them to cover the
    // whole document.
    FTInsertionOffset unset;
    unset.clear();
    FTInsertionOffset foundStart(document);
    FTInsertionOffset foundEnd(document);
    const QString text = tfFind->text();
    // The search wraps once: what lies before the start is searched from the beginning of the document.
    bool found = editor.search(text, start, unset, foundStart, foundEnd);
    // A first search that began at the beginning has already covered everything, so repeating it
    // could find nothing new.
    if (!found && !start.isBeginning())
        found = editor.search(text, FTInsertionOffset(document, 0, 0, true), unset, foundStart, foundEnd);
    if (found) {
        editor.selectSegment(foundStart, foundEnd);
        editor.scrollToSelection();
    } else if (beep) {
        beep();
    }
    // The found text is now the selection, so this turns the caption to "Find Next" and can enable
    // Replace.
    updateButtons();
}

// Replaces the selection as it stands, without comparing it with the find text: that check lies in
// updateButtons, which enables the button only on a match.
void FindWindow::pbReplace_Action() {
    if (!parentWindow)
        return;
    ftcMarkdown& editor = *parentWindow->ftcArea;
    FTDocument* document = editor.getDoc();
    if (!document || !document->isSelected())
        return;
    FTInsertionOffset start(document);
    FTInsertionOffset end(document);
    document->getSelectionRange(start, end);
    const QString replacement = tfReplace->text();
    // The start lies before the changed text and so still serves afterwards, while the end has to
    // be worked out anew: "cat" at 10 to 13 replaced by "horse" leaves 10 to 15 selected.
    MarkdownCommands::replaceRecorded(editor, QStringLiteral("Replace"), start, end, replacement);
    // The replacement stands selected.
    if (const std::optional<FTInsertionOffset> newEnd = start + static_cast<int>(replacement.size()))
        document->selectSegment(start, *newEnd);
    editor.update(true, true);
}

// The order matters: the replacement is left selected, so the search that follows starts one
// character into it. The search also runs when the replacement was skipped for want of a
// selection.
void FindWindow::pbReplaceAndFind_Action() {
    pbReplace_Action();
    pbFind_Action();
}

void FindWindow::pbReplaceAll_Action() {
    const QString find = tfFind->text();
    if (parentWindow && !find.isEmpty()) {
        ftcMarkdown& editor = *parentWindow->ftcArea;
        FTDocument* document = editor.getDoc();
        FTCUndoManager* undo = editor.getUndoManager();
        if (document && undo && !editor.ReadOnly()) {
            FTInsertionOffset unset;
            unset.clear();
            qint32 count = 0;
            {
                // Every replacement changes the selection; the window counts and enables its menus once,
                // after the last.
                const docWindow::EditorChangesHeld held(*parentWindow);
                {
                    // Ends before textChangedByCommand is called, so live counting is on again
                    // when the editor reports the change.
                    const CountingSuspended suspended;
                    // One "Replace" step, which holds the paragraphs that changed.
                    count = editor.replaceAllRecorded(find, tfReplace->text(), unset, unset,
                                                      QStringLiteral("Replace"));
                    editor.replaceCount = count;
                }
                // With no replacement the text is unchanged and nothing is reported to the editor,
                // but the message below still appears, with a count of 0.
                if (count > 0) {
                    editor.textChangedByCommand();
                    editor.update(true, true);
                }
            }
            // Shown after both guards have ended, so the document window is no longer holding back
            // its updates while the message is up.
            showMessage(QString::number(count) + QStringLiteral(" replacements were made."));
        }
    }
    updateButtons();
}
