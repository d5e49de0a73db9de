#include "editor/ftcMarkdown.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/items/FTPicture.h"
#include "engine/paragraph/FTParagraph.h"

#include <QGuiApplication>

ftcMarkdown::ftcMarkdown(QWidget* parent) : FormattedText(parent) {}

ftcMarkdown::~ftcMarkdown() = default;

void ftcMarkdown::update(bool compose, bool redraw) {
    // While updates are held back nothing is composed, and the changes stay noted for the update that
    // follows.
    if (compose && !updatesInhibited())
        coloring.noteChanges();
    FormattedText::update(compose, redraw);
}

void ftcMarkdown::beforeComposingParagraph(FTParagraph& paragraph) {
    coloring.colorBeforeComposing(paragraph);
}

std::function<void(FTParagraph&)> ftcMarkdown::followerForCopy(FTControlServices& copy) {
    // Switched off, the paragraphs keep the runs their text came in, in the editor's font.
    if (!coloring.isEnabled())
        return {};
    // A colouring of the copy's own, in this one's colours, switched on for good: it follows the copy's
    // document and nothing of this one's, nor the preferences, which may be gone when the copy is read.
    auto copyColoring = std::make_shared<MarkdownColoring>(copy);
    copyColoring->Plaintext = coloring.Plaintext;
    copyColoring->Strings = coloring.Strings;
    return [copyColoring](FTParagraph& paragraph) { copyColoring->colorBeforeComposing(paragraph); };
}

std::uint32_t ftcMarkdown::followerStampOfNow() {
    return coloring.lookStamp();
}

void ftcMarkdown::composeDirtyParagraphs() {
    coloring.composeDirtyParagraphs();
}

void ftcMarkdown::raiseOpen() {
    // The editor's own tab stops come first; the control lays its default stops again when it sizes
    // itself right after this.
    coloring.open();
    FormattedText::raiseOpen();
}

std::shared_ptr<FTParagraphStyle> ftcMarkdown::callDefaultParagraphStyle() {
    return MarkdownColoring::defaultParagraphStyle(*this);
}

// ---- replace all ----

void ftcMarkdown::replaceAll(const QString& find, const QString& replacement, const FTInsertionOffset& start,
                             const FTInsertionOffset& end) {
    replaceCount = 0;
    replaceCount = replaceOccurrences(find, replacement, start, end);
}

// ---- whole-text font changes ----

void ftcMarkdown::changeFontAll(const QString& fontName) {
    rebuildInDefaultFont(FontChange::Name, fontName, 0);
}

void ftcMarkdown::changeFontSizeAll(int fontSize) {
    rebuildInDefaultFont(FontChange::Size, QString(), fontSize);
}

void ftcMarkdown::changeFontAndSize(const QString& fontName, int fontSize) {
    rebuildInDefaultFont(FontChange::Both, fontName, fontSize);
}

void ftcMarkdown::rebuildInDefaultFont(FontChange change, const QString& fontName, int fontSize) {
    FTDocument* document = getDoc();
    if (change != FontChange::Size)
        setDefaultFont(fontName.trimmed());
    if (change != FontChange::Name)
        setDefaultFontSize(fontSize);
    if (!document)
        return;

    const bool selected = document->isSelected();
    FTInsertionOffset selectionStart(document);
    FTInsertionOffset selectionEnd(document);
    if (selected)
        document->getSelectionRange(selectionStart, selectionEnd);
    const FTInsertionOffset caret = document->getInsertionOffset();

    document->setDefaultParagraphStyle(callDefaultParagraphStyle());
    const QString text = document->getText();
    document->deleteAll();
    document->setText(text);
    // The text is the same, so the positions still name the same places.
    if (selected)
        document->selectSegment(selectionStart, selectionEnd);
    else
        document->setInsertionPoint(caret, true);
    update(true, true);
}

// ---- Select All and the word at the caret ----

bool ftcMarkdown::_EditSelectAll_Action() {
    selectAll();
    return true;
}

bool ftcMarkdown::optionKeyDown() const {
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
}

void ftcMarkdown::selectCurrentWord() {
    FTDocument* document = getDoc();
    if (!document)
        return;
    const FTInsertionOffset caret = document->getInsertionOffset();
    FTParagraph* paragraph = document->getParagraph(caret.paragraph);
    if (!paragraph)
        return;
    const QString text = paragraph->getText(true);
    const int length = static_cast<int>(text.size());
    const int caretOffset = std::clamp(caret.offset, 0, length);

    int wordStart = 0;
    for (int i = caretOffset - 1; i >= 0; --i) {
        if (FTUtilities::isWordDivider(text.at(i))) {
            wordStart = i + 1;
            break;
        }
    }
    // A word that runs to the paragraph's end ends one past it; the selection holds it at the paragraph's
    // end, so that replacing the word leaves the paragraph end alone.
    int wordEnd = length + 1;
    for (int i = caretOffset; i < length; ++i) {
        if (FTUtilities::isWordDivider(text.at(i))) {
            wordEnd = i;
            break;
        }
    }
    if (wordEnd <= wordStart)
        return;

    if (wordEnd - wordStart == 1 && paragraph->isOffsetPicture(wordStart)) {
        document->deselectAll();
        if (optionKeyDown()) {
            const auto item = paragraph->getItem(paragraph->findItem(wordStart, false));
            if (auto picture = std::dynamic_pointer_cast<FTPicture>(item))
                picture->setResizeMode(true);
        }
        document->selectSegment(caret.paragraph, wordStart, caret.paragraph, wordEnd);
        update(true, true);
        return;
    }
    if (text.mid(wordStart, wordEnd - wordStart).trimmed().isEmpty())
        return;
    document->deselectAll();
    document->selectSegment(caret.paragraph, wordStart, caret.paragraph, wordEnd);
    update(true, true);
}
