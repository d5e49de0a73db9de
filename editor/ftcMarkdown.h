#pragma once

#include "control/FormattedText.h"
#include "editor/MarkdownColoring.h"

#include <QString>

// The document window's editor: an editing control that colours the Markdown syntax of every paragraph
// an edit touches, just before the control composes it, and that adds the editor-wide operations of the
// window (replace all with a count, whole-text font changes, word selection, Select All).
//
// The owner hears the control's events as usual; Open reaches it once the editor has laid its own tab
// stops, and the document's default paragraph style is the editor's: plain, in its default font and size.
class ftcMarkdown : public FormattedText {
    Q_OBJECT
public:
    explicit ftcMarkdown(QWidget* parent = nullptr);
    ~ftcMarkdown() override;

    // Replacements made by the last replaceAll.
    qint32 replaceCount = 0;

    // The colouring of the editor's document; its Plaintext and Strings are the editor's two colours,
    // and it reads "usecolorsyntaxing" from the preferences it is given.
    MarkdownColoring coloring{*this};

    // With compose, what changed is noted for the colouring first; then the control's own update, whose
    // composition colours each paragraph it composes.
    void update(bool compose, bool redraw) override;
    using FormattedText::update;
    void beforeComposingParagraph(FTParagraph& paragraph) override;
    std::function<void(FTParagraph&)> followerForCopy(FTControlServices& copy) override;
    std::uint32_t followerStampOfNow() override;

    // Colours every paragraph of the document's dirty set; the set stays for the composition to empty.
    void composeDirtyParagraphs();

    // Replaces every occurrence of `find` (letter case ignored) between `start` and `end` (unset: the
    // document's start and end) by `replacement` as the control does, and counts the replacements in
    // replaceCount. Records no undo step and raises no TextChanged: the caller does both.
    void replaceAll(const QString& find, const QString& replacement, const FTInsertionOffset& start,
                    const FTInsertionOffset& end) override;

    // Give the whole text a new default font, size or both by building the document again from its
    // plain text, coloured, with the selection (or the caret) where it was. No undo step is recorded.
    void changeFontAll(const QString& fontName);
    void changeFontSizeAll(int fontSize);
    void changeFontAndSize(const QString& fontName, int fontSize);

    // The Select All command: the whole document, then a composing redraw. Handled: true.
    bool _EditSelectAll_Action();

    // The raisers the editor answers itself.
    void raiseOpen() override;
    std::shared_ptr<FTParagraphStyle> callDefaultParagraphStyle() override;

    // Selects the word at the caret: the characters around it up to the nearest word dividers.
    void selectCurrentWord();

protected:
    // Whether the Option (Alt) key is down now: a picture under the caret then goes into resize mode.
    virtual bool optionKeyDown() const;

private:
    enum class FontChange { Name, Size, Both };
    void rebuildInDefaultFont(FontChange change, const QString& fontName, int fontSize);
};
