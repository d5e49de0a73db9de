/*
 * Turns the menu items, keys and headings button of a document window into edits of its document.
 * The constructor binds the menu commands, each of which then works out a range and a replacement
 * string and hands both to replaceRecorded, where the change is made and its undo step saved.
 * Prefix commands first widen the range to whole paragraphs, while marks, templates and built
 * tables replace just the selection or go in at the caret. The headings pop-up leaves the text
 * alone: it is built from the document at each opening, and the chosen item's paragraph index
 * becomes a selection.
 */
#include "editor/MarkdownCommands.h"

#include "app/App.h"
#include "app/vorlLibrary.h"
#include "dialogs/FindWindow.h"
#include "dialogs/TableWindow.h"
#include "editor/MarkdownTemplates.h"
#include "editor/docWindow.h"
#include "editor/ftcMarkdown.h"
#include "engine/document/FTDocument.h"
#include "engine/paragraph/FTParagraph.h"
#include "engine/undo/FTCUndoManager.h"
#include "platform/AccessKeys.h"

#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>

#include <functional>

namespace {

// Separates the paragraphs in the text the document hands out, so pasted text and converted tables
// are brought to it before they go in.
const QChar paragraphEnd(u'\r');
// Serves both as the indent prefix and as the key text that KeyDown compares with.
const QString tab(QStringLiteral("\t"));
const QString bullet(QStringLiteral("* "));
const QString numbered(QStringLiteral("1. "));
// prefixedLines compares its prefix with this one, so it must stay equal to the quote prefix in
// the table below.
const QString quote(QStringLiteral("> "));

// The Format items that only mark the selection or change the prefixes of the block's lines.
struct FormatCommand {
    const char* item;
    // A Mark needs a selection to act on; Prefix and Unprefix fall back to the caret's paragraph.
    enum Kind { Mark, Prefix, Unprefix } kind;
    // The mark, or the prefix.
    const char* text;
    // The undo step of a prefix command; a mark's step is named by the mark.
    const char* undoName;
};

// The rows are bound by name in bindHandlers and looked up again by name in runFormatCommand, so a
// new row needs no handler of its own. A mark that should have its own undo name must also be
// entered in markUndoName.
constexpr FormatCommand formatCommands[] = {
    {"FormatItalic", FormatCommand::Mark, "_", nullptr},
    {"FormatBold", FormatCommand::Mark, "**", nullptr},
    {"FormatCodeinline", FormatCommand::Mark, "`", nullptr},
    {"FormatDecreaseSubhead", FormatCommand::Unprefix, "#", "Decrease Subhead"},
    {"FormatIncreaseSubhead", FormatCommand::Prefix, "#", "Increase Subhead"},
    {"FormatDecreaseIndent", FormatCommand::Unprefix, "\t", "Unindent"},
    {"FormatIncreaseIndent", FormatCommand::Prefix, "\t", "Indent"},
    {"FormatDecreaseQuoteLevel", FormatCommand::Unprefix, "> ", "Decrease Quote Level"},
    {"FormatIncreaseQuoteLevel", FormatCommand::Prefix, "> ", "Increase Quote Level"},
};

// The selection's ends, or the caret twice.
void selectionOrCaret(const FTDocument& document, FTInsertionOffset& start, FTInsertionOffset& end) {
    // Both ends are set first because getSelectionRange runs only for a selection. Without one
    // they stay equal, which callers detect with start < end.
    start = document.getInsertionOffset();
    end = start;
    if (document.isSelected())
        document.getSelectionRange(start, end);
}

QString selectedText(const FTDocument& document) {
    FTInsertionOffset start;
    FTInsertionOffset end;
    selectionOrCaret(document, start, end);
    return start < end ? document.getText(start, end) : QString();
}

// Any marker other than the bullet gets the numbered name, so a third kind of list would need its
// own case here.
QString listUndoName(const QString& marker) {
    return marker == bullet ? QStringLiteral("Insert Bullet List") : QStringLiteral("Insert Numbered List");
}

// A missing paragraph counts as length 0. In an empty paragraph the end is also the start, so the
// last argument is then true, as it is for the offsets 0 built elsewhere in this code.
FTInsertionOffset paragraphEndOf(FTDocument& document, int paragraph) {
    const FTParagraph* p = document.getParagraph(paragraph);
    const int length = p ? p->getLength() : 0;
    return FTInsertionOffset(&document, paragraph, length, length == 0);
}

} // namespace

// The window becomes the QObject parent and so deletes this object. Its ftcArea and bbHeading must
// exist by now, since the one is bound to a reference here and the other is connected in
// bindHandlers.
MarkdownCommands::MarkdownCommands(docWindow& window)
    : QObject(&window), window(window), editor(*window.ftcArea) {
    bindHandlers();
}

MarkdownCommands::~MarkdownCommands() = default;

void MarkdownCommands::bindHandlers() {
    // Each command reads the text it changes, so a composition in progress is committed first.
    const auto bind = [this](const QString& item, std::function<bool(qint32)> handler) {
        // The wrapper passes the item's index on; of the handlers bound below only TemplatesItem
        // uses it.
        window.bindMenuHandler(item, [this, handler = std::move(handler)](qint32 index) {
            editor.commitComposition();
            return handler(index);
        });
    };
    for (const FormatCommand& command : formatCommands) {
        const QString item = QString::fromLatin1(command.item);
        bind(item, [this, item](qint32) { return runFormatCommand(item); });
    }
    // Commands without parameters, kept as member pointers so that one loop can bind them all.
    const struct {
        const char* item;
        bool (MarkdownCommands::*handler)();
    } commands[] = {
        {"FormatComment", &MarkdownCommands::FormatComment},
        {"FormatBullet", &MarkdownCommands::FormatBullet},
        {"FormatNumberedBullet", &MarkdownCommands::FormatNumberedBullet},
        {"InsertFigureGraphic", &MarkdownCommands::InsertFigureGraphic},
        {"InsertInlineGraphic", &MarkdownCommands::InsertInlineGraphic},
        {"InsertTable", &MarkdownCommands::InsertTable},
        {"InsertConvertTabbedTable", &MarkdownCommands::InsertConvertTabbedTable},
        {"EditFind", &MarkdownCommands::EditFind},
    };
    for (const auto& command : commands) {
        // The lambda takes a copy of the member pointer, because the table is local and gone by
        // the time the menu calls the handler.
        const auto handler = command.handler;
        bind(QString::fromLatin1(command.item), [this, handler](qint32) { return (this->*handler)(); });
    }
    bind(QStringLiteral("TemplatesItem"), [this](qint32 index) { return TemplatesItem(index); });
    // The pop-up opens as the button goes down, as a menu does.
    connect(window.bbHeading, &QToolButton::pressed, this, [this] {
        bbHeading_MouseDown();
        // The menu has closed when bbHeading_MouseDown returns, so the button looks pressed for as
        // long as the menu is open.
        window.bbHeading->setDown(false);
    });
    // From the keyboard it opens under the button, as a menu of the menu bar opens under its title.
    auto* headingsAction = new QAction(&window);
    // The action appears in no menu; adding it to the window below is what makes its shortcut
    // work, wherever in the window the focus is.
    headingsAction->setShortcut(docWindow::headingsKeys());
    headingsAction->setShortcutContext(Qt::WindowShortcut);
    connect(headingsAction, &QAction::triggered, this, [this] {
        // The action has its own enabled state, so a disabled button has to be respected by hand.
        if (!window.bbHeading->isEnabled())
            return;
        // setDown changes only the look and emits no pressed signal, so the mouse handler above
        // does not open a second menu.
        window.bbHeading->setDown(true);
        showHeadingsUnderButton();
        window.bbHeading->setDown(false);
    });
    window.addAction(headingsAction);
}

bool MarkdownCommands::hasSelection() const {
    const FTDocument* document = editor.getDoc();
    return document && document->isSelected();
}

// ---- The recorded replacement ----

void MarkdownCommands::replaceRecorded(ftcMarkdown& editor, const QString& undoName,
                                       const FTInsertionOffset& start, const FTInsertionOffset& end,
                                       const QString& text) {
    FTDocument* document = editor.getDoc();
    FTCUndoManager* undo = editor.getUndoManager();
    // Nothing has been touched at this point, so a refused change leaves the text, the selection
    // and the undo list as they were.
    if (!document || !undo || editor.ReadOnly())
        return;
    // The step holds whole paragraphs: the text before the range and after it in the first and last
    // paragraph stays as it is, so the paragraph the inserted text ends in reaches as far past it as the
    // last paragraph reached past the range.
    const FTInsertionOffset first(document, start.paragraph, 0, true);
    const FTInsertionOffset lastBefore = paragraphEndOf(*document, end.paragraph);
    // With a last paragraph of 10 characters and a range ending at offset 7, tail is 3. If the
    // caret then stands at offset 12 after the insertion, the recorded paragraph ends at 15.
    const int tail = lastBefore.offset - end.offset;
    // This and the XML below must be taken before the edit, since afterwards the old paragraphs
    // can no longer be read.
    undo->noteStateBefore(start.paragraph, end.paragraph);
    const QString before = document->getXML(first, lastBefore);

    if (start < end) {
        document->selectSegment(start, end);
    } else {
        // A selection left standing elsewhere would be replaced by the insertion, so it is dropped
        // before the caret is placed.
        document->deselectAll();
        document->setInsertionPoint(start, false);
    }
    // What the editor's plain insertion does: the text replaces the selection, the caret stands after it.
    if (text.isEmpty()) {
        // An empty text over an empty range has nothing to delete.
        if (document->isSelected())
            document->deleteSelected();
    } else {
        document->insertString(text, nullptr);
    }
    // The caret tells which paragraph the change ends in now: a later one than before if the text
    // brought in more paragraph ends than it replaced, an earlier one if it brought in fewer.
    const FTInsertionOffset caret = document->getInsertionOffset();
    const FTInsertionOffset lastAfter(document, caret.paragraph, caret.offset + tail, false);
    const QString after = document->getXML(first, lastAfter);
    undo->saveContent(undoName, first, lastBefore, lastAfter, before, after);
    editor.textChangedByCommand();
    editor.update(true, true);
}

// The selected text itself is lost, so a caller that wants to keep it, as insertTag does, must
// include it in the new text.
void MarkdownCommands::insertRecorded(const QString& undoName, const QString& text) {
    FTDocument* document = editor.getDoc();
    if (!document)
        return;
    FTInsertionOffset start(document);
    FTInsertionOffset end(document);
    selectionOrCaret(*document, start, end);
    replaceRecorded(undoName, start, end, text);
}

// ---- Marks ----

QString MarkdownCommands::markUndoName(const QString& opening) {
    // The whole opening is compared, including the blank that ends the comment mark, so "<!--"
    // without it would be named "Typing".
    const struct {
        const char* mark;
        const char* name;
    } names[] = {
        {"_", "Mark as Italic"}, {"**", "Mark as Bold"}, {"`", "Mark as Code"}, {"<!-- ", "Mark as Comment"}};
    for (const auto& entry : names) {
        if (opening.compare(QLatin1String(entry.mark), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(entry.name);
    }
    return QStringLiteral("Typing");
}

// With "word" selected, "**" and an empty closing give "**word**", which replaces the selection in
// one step. At a caret the same call gives "****".
void MarkdownCommands::insertTag(const QString& opening, const QString& closing) {
    const FTDocument* document = editor.getDoc();
    const QString selected = document ? selectedText(*document) : QString();
    insertRecorded(markUndoName(opening), opening + selected + (closing.isEmpty() ? opening : closing));
    editor.update();
}

// ---- Prefixes ----

QString MarkdownCommands::prefixedLines(const QString& prefix, const QString& text, bool remove) {
    // Looking for ">" alone also catches ">text", written without a blank; in "> text" the blank
    // is taken by the loop below.
    const QString used = remove && prefix == quote ? QStringLiteral(">") : prefix;
    // Splitting keeps empty lines, so the block has as many paragraphs afterwards as before, and
    // even an empty paragraph gets the prefix.
    QStringList lines = text.split(paragraphEnd);
    for (QString& line : lines) {
        if (!remove) {
            line.prepend(used);
        } else if (line.startsWith(used, Qt::CaseInsensitive)) {
            // One prefix goes per call, then the blanks behind it: with "#", "## Title" becomes "#
            // Title", and a second call leaves "Title". Lines without the prefix stay unchanged.
            qsizetype cut = used.size();
            while (cut < line.size() && line.at(cut) == u' ')
                ++cut;
            line.remove(0, cut);
        }
    }
    // Unindenting runs a second pass with a blank as the prefix, and as a blank is not a tab the
    // recursion ends there. A line led by four blanks loses all four at once, while "\t\tx" loses
    // one tab and keeps the other.
    const QString result = lines.join(paragraphEnd);
    // A line indented with blanks instead of a tab loses its blanks.
    if (remove && prefix == tab)
        return prefixedLines(QStringLiteral(" "), result, true);
    return result;
}

void MarkdownCommands::selectCurrentBlock(FTInsertionOffset& start, FTInsertionOffset& end) {
    FTDocument* document = editor.getDoc();
    if (!document)
        return;
    if (!start.isSet() || !end.isSet()) {
        selectionOrCaret(*document, start, end);
    }
    // Both ends are written back to the caller, who then reads and replaces exactly the selected
    // range. A range from paragraph 2, offset 5, to paragraph 4, offset 0, takes in all of
    // paragraph 4 as well.
    start = FTInsertionOffset(document, start.paragraph, 0, true);
    end = paragraphEndOf(*document, end.paragraph);
    document->selectSegment(start, end);
}

// Selects the whole paragraph that holds the insertion offset, not just one display line of it.
// Both ends come from that offset, so a selection over several paragraphs shrinks to one.
void MarkdownCommands::selectCurrentLine() {
    FTDocument* document = editor.getDoc();
    if (!document)
        return;
    FTInsertionOffset start = document->getInsertionOffset();
    FTInsertionOffset end = document->getInsertionOffset();
    selectCurrentBlock(start, end);
    editor.update(true, true);
}

void MarkdownCommands::prefixLines(const QString& prefix, const QString& undoName, bool remove) {
    FTDocument* document = editor.getDoc();
    // Tested here although replaceRecorded tests it too, because the block is selected before that
    // call and a read-only editor would lose its selection.
    if (!document || editor.ReadOnly())
        return;
    FTInsertionOffset start(document);
    FTInsertionOffset end(document);
    selectionOrCaret(*document, start, end);
    selectCurrentBlock(start, end);
    const QString text = prefixedLines(prefix, document->getText(start, end), remove);
    replaceRecorded(undoName, start, end, text);
    // The block as it now reads stays selected.
    FTInsertionOffset after = document->getInsertionOffset();
    // The start is still valid, being offset 0 of the first paragraph, and the caret stands in the
    // last one. With the block selected again, repeating the command acts on the same paragraphs.
    selectCurrentBlock(start, after);
    document->markDirtySelectedParagraphs();
    editor.update(true, true);
}

void MarkdownCommands::insertListMarker(const QString& marker) {
    FTDocument* document = editor.getDoc();
    if (!document || editor.ReadOnly())
        return;
    // Saved before the move to the line start, since the caret's final place is computed from it.
    const FTInsertionOffset caret = document->getInsertionOffset();
    document->moveInsertionPointToLineStart(true);
    const FTInsertionOffset lineStart = document->getInsertionOffset();
    replaceRecorded(listUndoName(marker), lineStart, lineStart, marker);
    // The marker goes in ahead of the caret in the same paragraph, so the offset grows by the
    // marker's length: 7 becomes 9 for "* " and 10 for "1. ".
    const FTInsertionOffset moved(document, caret.paragraph, caret.offset + static_cast<int>(marker.size()),
                                  true);
    document->setInsertionPoint(moved, true);
    editor.getUndoManager()->startNewInsertion(document->getInsertionOffset());
    editor.update(true, true);
}

// ---- Format menu ----

bool MarkdownCommands::FormatComment() {
    // Both branches record the same step name, as markUndoName gives "Mark as Comment" for this
    // opening.
    if (hasSelection())
        insertTag(QStringLiteral("<!-- "), QStringLiteral(" -->"));
    else
        insertRecorded(QStringLiteral("Mark as Comment"), QStringLiteral("<!-- comment -->"));
    return true;
}

bool MarkdownCommands::FormatBullet() {
    return makeList(bullet);
}

bool MarkdownCommands::FormatNumberedBullet() {
    return makeList(numbered);
}

// Numbered lists are not counted up: three selected paragraphs each get "1. ". A selection is
// prefixed by whole paragraphs, a bare caret by its display line.
bool MarkdownCommands::makeList(const QString& marker) {
    if (hasSelection())
        prefixLines(marker, listUndoName(marker), false);
    else
        insertListMarker(marker);
    return true;
}

bool MarkdownCommands::runFormatCommand(const QString& item) {
    for (const FormatCommand& command : formatCommands) {
        if (item.compare(QLatin1String(command.item), Qt::CaseInsensitive) != 0)
            continue;
        const QString text = QString::fromUtf8(command.text);
        // Prefix kinds run with or without a selection. A mark without one does nothing, so no
        // empty pair of marks is left in the text.
        if (command.kind != FormatCommand::Mark)
            prefixLines(text, QString::fromUtf8(command.undoName), command.kind == FormatCommand::Unprefix);
        else if (hasSelection())
            insertTag(text, QString());
        break;
    }
    // An unknown name or a mark without a selection is reported as handled too.
    return true;
}

// ---- Insert menu ----

bool MarkdownCommands::TemplatesItem(qint32 index) {
    const QString text = MarkdownTemplates::templateText(index);
    const FTDocument* document = editor.getDoc();
    // The heads open an article; their items are enabled only with the caret at the very start.
    const bool allowed =
        !MarkdownTemplates::belongsAtDocumentStart(index) ||
        (document && !document->isSelected() && document->getInsertionOffset().isBeginning());
    // A head asked for anywhere but at the start is dropped quietly, as is an empty template, and
    // the command still reports itself handled.
    if (!text.isEmpty() && allowed)
        insertRecorded(QStringLiteral("Insert Template"), text);
    return true;
}

bool MarkdownCommands::InsertFigureGraphic() {
    insertRecorded(QStringLiteral("Insert Figure"), MarkdownTemplates::figureGraphic());
    return true;
}

bool MarkdownCommands::InsertInlineGraphic() {
    insertRecorded(QStringLiteral("Insert Graphic"), MarkdownTemplates::inlineGraphic());
    return true;
}

bool MarkdownCommands::InsertTable() {
    App* app = App::instance();
    // The string is stored in the application's result even when empty, so after Cancel no earlier
    // table is left there. Only the insertion depends on it having text.
    const QString table = TableWindow::instance()->showModal();
    if (app)
        app->result = table;
    if (!table.isEmpty())
        insertRecorded(QStringLiteral("Insert Table"), table);
    return true;
}

bool MarkdownCommands::InsertConvertTabbedTable() {
    FTDocument* document = editor.getDoc();
    if (!document || !document->isSelected())
        return true;
    FTInsertionOffset start(document);
    FTInsertionOffset end(document);
    document->getSelectionRange(start, end);
    // Rows are whole paragraphs, so a row that is only partly selected is converted in full.
    selectCurrentBlock(start, end);
    // The table conversion runs on text with the platform's line ends, so the block is converted
    // to them first and back to paragraph ends afterwards. The surplus end is cut in between,
    // while its length is still that of lineEnd.
    const QString lineEnd = vorlLibrary::platformLineEnding();
    QString spaced = vorlLibrary::tabbedTableToSpacedTable(
        vorlLibrary::convertLineEndings(document->getText(start, end), lineEnd));
    // The conversion ends every row with a line end; the block's last paragraph end is already there, and a
    // second one would open an empty line inside the article's table.
    if (spaced.endsWith(lineEnd))
        spaced.chop(lineEnd.size());
    replaceRecorded(QStringLiteral("Convert Table"), start, end,
                    vorlLibrary::convertLineEndings(spaced, QString(paragraphEnd)));
    return true;
}

// ---- Paste and Tab ----

QString MarkdownCommands::convertPastedText(const QString& text) {
    QStringList lines = vorlLibrary::convertLineEndings(text, QString(paragraphEnd)).split(paragraphEnd);
    const QString pair(QStringLiteral("  "));
    for (QString& line : lines) {
        qint32 count = 0;
        // Only pairs at the very front count: five blanks before "x" become two tabs and one
        // blank, and a line that already begins with a tab stays as it is.
        while (line.startsWith(pair)) {
            line.remove(0, 2);
            vorlLibrary::inc(count);
        }
        line.prepend(vorlLibrary::pad(tab, count));
    }
    return lines.join(paragraphEnd);
}

bool MarkdownCommands::PasteAction() {
    // The clipboard keeps ownership of the data, so it is not deleted here.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return false;
    // Only the insertion is the window's: the editor's paste command records the one "Paste" step around
    // it, as for a paste it makes itself. A step of our own would be a second one over the same change.
    editor.insertText(convertPastedText(data->text()));
    return true;
}

bool MarkdownCommands::KeyDown(const QString& key) {
    if (key != tab)
        return false;
    // The tab goes in front of every paragraph of the block, not at the caret, so Tab in the
    // middle of a line indents that whole paragraph.
    prefixLines(tab, QStringLiteral("Indent"), false);
    return true;
}

// ---- Headings ----

QList<MarkdownCommands::Heading> MarkdownCommands::headings(const FTDocument& document) {
    QList<Heading> list;
    const int count = document.getParagraphCount();
    for (int i = 0; i < count; ++i) {
        // A paragraph that cannot be had is skipped, but the index stored is still its place in
        // the document, not in the list, since chooseHeading looks it up there.
        const FTParagraph* paragraph = document.getParagraph(i);
        if (!paragraph)
            continue;
        const QString text = paragraph->getText(false);
        // In a quote the "#" may stand anywhere, so "> # Title" is listed and "> see #4" is as
        // well. Outside a quote it must be the first character.
        if (text.startsWith(u'#') ||
            (text.startsWith(u'>') && vorlLibrary::contains(text, QStringLiteral("#"))))
            list.append({i, text});
    }
    return list;
}

QMenu* MarkdownCommands::makeHeadingsMenu(QWidget* parent) const {
    auto* menu = new QMenu(QStringLiteral("Headings"), parent);
    const FTDocument* document = editor.getDoc();
    const QList<Heading> list = document ? headings(*document) : QList<Heading>();
    for (const Heading& heading : list) {
        QAction* item = menu->addAction(MenuBar1::captionShowing(heading.text));
        // The index holds only while the paragraphs stay as they are, which is why the menu is
        // made anew for each opening.
        item->setData(heading.paragraph);
    }
    if (list.isEmpty())
        menu->addAction(QStringLiteral("No headers in the document."));
    AccessKeys::complete(*menu);
    return menu;
}

void MarkdownCommands::chooseHeading(const QAction* item) {
    FTDocument* document = editor.getDoc();
    // The item is null when the menu was closed without a choice. The entry for a document without
    // headings has no data, and without the validity test it would read as 0 and select the first
    // paragraph.
    if (!item || !document || !item->data().isValid())
        return;
    const int paragraph = item->data().toInt();
    const FTParagraph* chosen = document->getParagraph(paragraph);
    if (!chosen)
        return;
    editor.selectSegment(paragraph, 0, paragraph, chosen->getLength());
    // The heading at the top, its section below it.
    editor.scrollSelectionToTop();
}

bool MarkdownCommands::bbHeading_MouseDown() {
    // The menu has the window as its parent and would otherwise pile up there with each opening.
    // It must outlive chooseHeading, because it owns the item that exec returns.
    std::unique_ptr<QMenu> menu(makeHeadingsMenu(&window));
    chooseHeading(menu->exec(QCursor::pos()));
    return true;
}

void MarkdownCommands::showHeadingsUnderButton() {
    std::unique_ptr<QMenu> menu(makeHeadingsMenu(&window));
    const QToolButton& button = *window.bbHeading;
    // Its right edge under the button's, since the button stands at the window's right edge; the first
    // item is chosen already, so that the arrows, Return and the items' letters work at once.
    const QPoint under =
        button.mapToGlobal(QPoint(button.width() - menu->sizeHint().width(), button.height()));
    const QList<QAction*> items = menu->actions();
    // exec blocks in its own event loop, so the call is queued beforehand and runs once that loop
    // is turning and the menu is open. With the menu as its context, the call is dropped if the
    // menu is destroyed first.
    QMetaObject::invokeMethod(
        menu.get(),
        [shown = menu.get(), first = items.isEmpty() ? nullptr : items.first()] {
            // An item that has become active in the meantime, under the mouse for instance, keeps
            // its place.
            if (first && !shown->activeAction())
                shown->setActiveAction(first);
        },
        Qt::QueuedConnection);
    chooseHeading(menu->exec(under));
}

// ---- Find ----

bool MarkdownCommands::EditFind() {
    FindWindow::instance()->showFind();
    return true;
}
