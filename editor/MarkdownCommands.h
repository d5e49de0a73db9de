#pragma once

#include <QList>
#include <QObject>
#include <QString>

class FTDocument;
class FTInsertionOffset;
class QAction;
class QMenu;
class docWindow;
class ftcMarkdown;

// The authoring commands of a document window: the Format menu's marks and line prefixes, the Insert
// menu's templates and references, the Table command, the paste conversion, the Tab key, the headings
// pop-up and the Find command. Each command that changes the text replaces it through the editor and
// records one named undo step that holds the paragraphs concerned before and after, so that undo and
// redo both give back the text exactly; a paste alone is recorded by the editor's paste command, which
// the converted text is inserted for. A composition in progress is committed before any command runs.
class MarkdownCommands : public QObject {
    Q_OBJECT
public:
    // Binds the window's Format, Insert and Find handlers and the headings button.
    explicit MarkdownCommands(docWindow& window);
    ~MarkdownCommands() override;

    // ---- Marks and prefixes ----
    // Writes `opening` before the selection and `closing` after it (`opening` again when `closing` is
    // empty); the caret ends after the closing mark. Without a selection both marks go in at the caret.
    void insertTag(const QString& opening, const QString& closing);
    // Adds `prefix` to, or removes it from, every paragraph of the block (the selected paragraphs, or the
    // caret's) as the text form does, records the step `undoName` and leaves the block selected.
    void prefixLines(const QString& prefix, const QString& undoName, bool remove);
    // The line transformation: each line of `text` (separated by carriage returns) gets the prefix in
    // front, or loses it together with the blanks that then lead the line. Removing "> " removes ">";
    // removing a tab also takes the leading blanks of lines that begin with blanks.
    static QString prefixedLines(const QString& prefix, const QString& text, bool remove);
    // Widens the range to whole paragraphs (an unset end takes both ends from the selection) and selects it.
    void selectCurrentBlock(FTInsertionOffset& start, FTInsertionOffset& end);
    void selectCurrentLine();
    // Puts `marker` at the start of the caret's display line; the caret stays before the same character.
    void insertListMarker(const QString& marker);

    // The undo step's name for a mark: italic, bold, code and comment by name, anything else "Typing".
    static QString markUndoName(const QString& opening);

    // ---- Format menu (each reports the command handled) ----
    // Italic, Bold and Code mark a selection ("_", "**", a grave accent); the subhead, indent and quote
    // items add or remove "#", a tab or "> " on the block's lines. Any other name does nothing.
    bool runFormatCommand(const QString& item);
    // A selection is marked as a comment; without one a placeholder comment goes in at the caret.
    bool FormatComment();
    // A selection's paragraphs become list items; without one the caret's line gets the list marker.
    bool FormatBullet();
    bool FormatNumberedBullet();

    // ---- Insert menu ----
    bool TemplatesItem(qint32 index);
    bool InsertFigureGraphic();
    bool InsertInlineGraphic();
    // Shows the table builder modally and inserts what it hands back; nothing after Cancel.
    bool InsertTable();
    bool InsertConvertTabbedTable();
    // Inserts `text` in place of the selection, or at the caret, as one undo step named `undoName`.
    void insertRecorded(const QString& undoName, const QString& text);

    // ---- Paste and Tab ----
    // The clipboard's text with its line ends made paragraph ends and each leading pair of blanks of a line
    // made a tab.
    static QString convertPastedText(const QString& text);
    // The editor's paste event: inserts the clipboard's text converted, unrecorded (the editor's paste
    // command records the step); false when the clipboard holds no text.
    bool PasteAction();
    // The Tab key indents the block; every other key is left to the editor.
    bool KeyDown(const QString& key);

    // ---- Headings pop-up ----
    struct Heading {
        qint32 paragraph = 0;
        QString text;
    };
    // The paragraphs that begin with "#", and the block-quote paragraphs that hold one, in document order.
    static QList<Heading> headings(const FTDocument& document);
    // The pop-up "Headings": one item per heading with its paragraph index as data, or the lone
    // "No headers in the document." without data.
    QMenu* makeHeadingsMenu(QWidget* parent) const;
    // Selects the heading paragraph an item of the pop-up names and scrolls it into view; an item without
    // a paragraph changes nothing.
    void chooseHeading(const QAction* item);
    // Shows the pop-up under the mouse; handled: true.
    bool bbHeading_MouseDown();
    // Shows the pop-up under the headings button with its first item chosen, for the keyboard.
    void showHeadingsUnderButton();

    // ---- Find ----
    bool EditFind();

    // Replaces start..end by `text` through the editor, as its plain insertion does (the caret stands after
    // the text, nothing selected, TextChanged raised, composed and redrawn), and records one step `undoName`
    // over the whole paragraphs the change touches. Nothing in a read-only editor.
    static void replaceRecorded(ftcMarkdown& editor, const QString& undoName, const FTInsertionOffset& start,
                                const FTInsertionOffset& end, const QString& text);

private:
    void replaceRecorded(const QString& undoName, const FTInsertionOffset& start,
                         const FTInsertionOffset& end, const QString& text) {
        replaceRecorded(editor, undoName, start, end, text);
    }
    bool hasSelection() const;
    bool makeList(const QString& marker);
    void bindHandlers();

    docWindow& window;
    ftcMarkdown& editor;
};
