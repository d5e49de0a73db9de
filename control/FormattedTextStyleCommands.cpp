// The commands that change how the text looks: character attributes of the selection, the word at
// the caret or the typing style; hyperlinks; paragraph attributes and margins; the margin guides and
// the size of a resized picture. Each change of the document is one named undo step.

#include "control/FormattedText.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTCharacterStyle.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/items/FTPicture.h"
#include "engine/items/FTStyleRun.h"
#include "engine/paragraph/FTParagraph.h"
#include "engine/undo/FTCUndoManager.h"

#include <algorithm>

// ---- the shared steps ----

void FormattedText::recordRangeChange(const QString& name, const FTInsertionOffset& start,
                                      const FTInsertionOffset& end, const RangeChange& change) {
    // An empty range holds nothing a step could give back.
    if (start >= end)
        return;
    // Called ahead of the change, because afterwards the state it is to note would be gone. The
    // whole helper keeps this order: note, measure, read the old content, change, read the new
    // content, save.
    undo->noteStateBefore(start.paragraph, end.paragraph);
    // This pointer is fetched before the change and read again after it, so a change passed in
    // must keep the paragraph at the range's end in existence. It may alter that paragraph's
    // length, which is why the length is kept here as a number.
    const FTParagraph* last = doc->getParagraph(end.paragraph);
    const int lengthBefore = last ? last->getLength() : 0;
    // Read before the change runs, since the same range holds the new content afterwards.
    const QString before = doc->getXML(start, end);
    // The change gets the bounds of the old range. It runs right here and is not stored, so
    // callers may capture their locals and parameters by reference.
    change(start, end);
    // A change of letter case may change the text's length ("ß" becomes "SS"): the range after the
    // change ends as far from its paragraph's end as before.
    FTInsertionOffset endAfter = end;
    // An end at 5 in a paragraph of 10 characters that grows to 11 gives 5 + 11 - 10 = 6. An
    // unchanged length leaves the end where it was, and the lower limit of 0 keeps a shrinking
    // paragraph from giving a negative offset.
    if (last)
        endAfter.offset = std::max(end.offset + last->getLength() - lengthBefore, 0);
    // Only the end is adjusted: the start is taken to stay in place, so a change must not move
    // text in front of the range.
    const QString after = doc->getXML(start, endAfter);
    // Both ends are handed over because the old content reaches to `end` and the new content to
    // `endAfter`, and the two differ once the length has changed.
    undo->saveContent(name, start, end, endAfter, before, after);
}

// Picks the target in a fixed order: a selection that isn't empty, else the word at the caret,
// else the typing style. `change` runs only for a range and goes through recordRangeChange;
// `typingChange` runs only when there is no range, and may be null for commands that have no
// meaning for a style.
void FormattedText::applyCharacterCommand(const QString& name, const RangeChange& change,
                                          const std::function<void(FTCharacterStyle&)>& typingChange,
                                          bool textChanged) {
    // A read-only control leaves here before anything is recorded, reported or redrawn.
    if (!doc || mReadOnly)
        return;
    FTInsertionOffset start(doc.get());
    FTInsertionOffset end(doc.get());
    bool range = false;
    if (doc->isSelected()) {
        doc->getSelectionRange(start, end);
        range = start < end;
    }
    // An empty selection is a caret.
    if (!range)
        range = doc->findWordBoundaryAtInsertion(start, end);
    if (range) {
        // This is the branch that saves content for undo; a change to the typing style below
        // passes no content to recordRangeChange.
        recordRangeChange(name, start, end, change);
    } else if (typingChange) {
        // Both are filled in by the call below. Only the style is used here, and it is checked
        // because the call may leave it unset.
        std::shared_ptr<FTCharacterStyle> style;
        std::shared_ptr<FTStyleRun> run;
        findInsertionReferences(style, run);
        if (style)
            typingChange(*style);
    }
    // Independent of the branch taken: a command that changed only the typing style reports as
    // well, unless its caller passed false.
    if (textChanged)
        callTextChanged();
    update(true, true);
}

// Frames a paragraph change with the two saves that make up its undo step. The change is given no
// range, so it has to work out for itself which paragraphs it concerns.
void FormattedText::applyParagraphCommand(const QString& name, const std::function<void()>& change) {
    if (!doc || mReadOnly)
        return;
    // The two saves belong together around the change: this one takes the paragraphs as they were,
    // saveNewParagraph as they became. Running the change before this line would leave the old
    // attributes out of the step.
    undo->saveOriginalParagraph(name);
    change();
    undo->saveNewParagraph();
    callTextChanged();
    update(true, true);
}

// ---- toggles: on unless everything concerned has the attribute already ----

void FormattedText::changeBoldStyle() {
    // Decided once, before anything changes, so a selection that is partly bold gets one value
    // throughout instead of each part being flipped. The typing style doesn't use this value: it
    // flips its own flag.
    const bool on = !selectionBold(false);
    applyCharacterCommand(
        QStringLiteral("Bold"), [&](const auto& s, const auto& e) { doc->changeBoldStyle(s, e, on); },
        [](FTCharacterStyle& style) { style.setBold(!style.getBold()); });
}

void FormattedText::changeItalicStyle() {
    const bool on = !selectionItalic(false);
    applyCharacterCommand(
        QStringLiteral("Italic"), [&](const auto& s, const auto& e) { doc->changeItalicStyle(s, e, on); },
        [](FTCharacterStyle& style) { style.setItalic(!style.getItalic()); });
}

void FormattedText::changeUnderlineStyle() {
    const bool on = !selectionUnderline(false);
    applyCharacterCommand(
        QStringLiteral("Underline"),
        [&](const auto& s, const auto& e) { doc->changeUnderlineStyle(s, e, on); },
        [](FTCharacterStyle& style) { style.setUnderline(!style.getUnderline()); });
}

void FormattedText::changeStrikeThrough() {
    const bool on = !selectionStrikethrough(false);
    applyCharacterCommand(
        QStringLiteral("Strikethrough"),
        [&](const auto& s, const auto& e) { doc->changeStrikeThrough(s, e, on); },
        [](FTCharacterStyle& style) { style.setStrikeThrough(!style.getStrikeThrough()); });
}

void FormattedText::changeSubscript() {
    const bool on = !selectionSubscript(false);
    applyCharacterCommand(
        QStringLiteral("Subscript"), [&](const auto& s, const auto& e) { doc->changeSubscript(s, e, on); },
        [](FTCharacterStyle& style) {
            // Subscript and superscript share one script level in the style, so the flag tells
            // which of the two is flipped: true here, false in changeSuperscript.
            style.setScriptLevel(FTUtilities::flipScriptLevel(style.getScriptLevel(), true));
        });
}

void FormattedText::changeSuperscript() {
    const bool on = !selectionSuperscript(false);
    applyCharacterCommand(
        QStringLiteral("Superscript"),
        [&](const auto& s, const auto& e) { doc->changeSuperscript(s, e, on); },
        [](FTCharacterStyle& style) {
            style.setScriptLevel(FTUtilities::flipScriptLevel(style.getScriptLevel(), false));
        });
}

// ---- values ----

void FormattedText::changePlainStyle() {
    applyCharacterCommand(
        QStringLiteral("Plain"), [&](const auto& s, const auto& e) { doc->changePlainStyle(s, e, false); },
        [](FTCharacterStyle& style) { style.setPlain(); });
}

// The same name goes to the range or to the typing style, whichever applyCharacterCommand picks.
// Capturing it by reference works because both functions are run before that call returns.
void FormattedText::changeFont(const QString& name) {
    applyCharacterCommand(
        QStringLiteral("Font"), [&](const auto& s, const auto& e) { doc->changeFont(name, s, e); },
        [&](FTCharacterStyle& style) { style.setFontName(name); });
}

void FormattedText::changeSize(int size) {
    applyCharacterCommand(
        QStringLiteral("Size"), [&](const auto& s, const auto& e) { doc->changeSize(size, s, e); },
        [&](FTCharacterStyle& style) { style.setFontSize(size); });
}

void FormattedText::changeTextColor(const QColor& color) {
    applyCharacterCommand(
        QStringLiteral("Text Color"),
        [&](const auto& s, const auto& e) { doc->changeTextColor(s, e, color); },
        [&](FTCharacterStyle& style) { style.setTextColor(color); });
}

void FormattedText::changeBackgroundColor() {
    applyCharacterCommand(
        QStringLiteral("Background Color"),
        [&](const auto& s, const auto& e) { doc->changeBackgroundColor(s, e); },
        [](FTCharacterStyle& style) { style.setBackgroundColor(); });
}

// Uses the same step name as the overload without a color, so the two can't be told apart by name
// in the undo list.
void FormattedText::changeBackgroundColor(const QColor& color) {
    applyCharacterCommand(
        QStringLiteral("Background Color"),
        [&](const auto& s, const auto& e) { doc->changeBackgroundColor(s, e, color); },
        [&](FTCharacterStyle& style) { style.setBackgroundColor(color); });
}

void FormattedText::changeMark() {
    applyCharacterCommand(
        QStringLiteral("Mark"), [&](const auto& s, const auto& e) { doc->changeMark(s, e); },
        [](FTCharacterStyle& style) { style.setMarkColor(); });
}

void FormattedText::changeMark(const QColor& color) {
    applyCharacterCommand(
        QStringLiteral("Mark"), [&](const auto& s, const auto& e) { doc->changeMark(s, e, color); },
        [&](FTCharacterStyle& style) { style.setMarkColor(color); });
}

void FormattedText::changeCharacterStyle(int styleId) {
    applyCharacterCommand(
        QStringLiteral("Character Style"),
        [&](const auto& s, const auto& e) { doc->changeCharacterStyle(s, e, styleId); },
        [&](FTCharacterStyle& style) { style.setId(styleId); });
}

// The typing style has no opacity or shadow: it is only made, so that typing there keeps the
// formatting of the caret's run.
void FormattedText::ChangeOpacity(double opacity) {
    // The empty function matters: with nullptr, applyCharacterCommand would skip
    // findInsertionReferences and no typing style would be made.
    applyCharacterCommand(
        QStringLiteral("opacity"), [&](const auto& s, const auto& e) { doc->changeOpacity(opacity, s, e); },
        [](FTCharacterStyle&) {});
}

void FormattedText::ChangeShadow(bool on, const QColor& color, double offset, double blur, double opacity,
                                 double angle) {
    applyCharacterCommand(
        QStringLiteral("Shadow"),
        [&](const auto& s, const auto& e) {
            doc->ChangeShadow(on, color, offset, blur, opacity, angle, s, e);
        },
        [](FTCharacterStyle&) {});
}

// ---- letter case ----

void FormattedText::changeToLowerCase() {
    // A style holds no letter case, hence nullptr: with no selection and no word at the caret, no
    // text and no style is changed. The same goes for the other two case commands.
    applyCharacterCommand(
        QStringLiteral("Lower Case"), [&](const auto& s, const auto& e) { doc->changeToLowerCase(s, e); },
        nullptr);
}

void FormattedText::changeToTitleCase() {
    applyCharacterCommand(
        QStringLiteral("Title Case"), [&](const auto& s, const auto& e) { doc->changeToTitleCase(s, e); },
        nullptr);
}

// Here the text can grow: "straße" at 0 to 6 becomes "STRASSE", and recordRangeChange saves 0 to 7
// as the range after the change.
void FormattedText::changeToUpperCase() {
    applyCharacterCommand(
        QStringLiteral("Upper Case"), [&](const auto& s, const auto& e) { doc->changeToUpperCase(s, e); },
        nullptr);
}

// ---- font size steps ----

void FormattedText::makeFontBigger() {
    // The last argument, false, leaves out callTextChanged, unlike changeSize; the undo step and
    // the redraw still happen. makeFontSmaller does the same.
    applyCharacterCommand(
        QStringLiteral("Size"), [&](const auto& s, const auto& e) { doc->makeFontBigger(s, e); },
        [](FTCharacterStyle& style) { style.makeFontBigger(); }, false);
}

void FormattedText::makeFontSmaller() {
    applyCharacterCommand(
        QStringLiteral("Size"), [&](const auto& s, const auto& e) { doc->makeFontSmaller(s, e); },
        [](FTCharacterStyle& style) { style.makeFontSmaller(); }, false);
}

// ---- hyperlinks ----

void FormattedText::changeHyperLink(const QString& link, bool inNewWindow) {
    // Doesn't go through applyCharacterCommand, because without a selection the target is the link
    // around the caret and not the word there. There is no typing style to fall back on, and
    // callTextChanged isn't called.
    if (!doc || mReadOnly)
        return;
    FTInsertionOffset start(doc.get());
    FTInsertionOffset end(doc.get());
    bool range = false;
    if (doc->isSelected()) {
        doc->getSelectionRange(start, end);
        range = start < end;
    }
    // An empty selection counts as a caret here too, and the search below then fills both bounds
    // anew.
    if (!range) {
        const FTInsertionOffset caret = doc->getInsertionOffset();
        range = doc->findHyperLinkBoundaryAtOffset(&caret, start, end);
    }
    // With neither a selection nor a link at the caret, no step is recorded and only the redraw
    // below remains.
    if (range)
        recordRangeChange(QStringLiteral("hyperlink"), start, end, [&](const auto& s, const auto& e) {
            doc->ChangeHyperLink(s, e, link, inNewWindow);
        });
    update(true, true);
}

// Works on the link at the caret alone; unlike changeHyperLink it never reads the selection. The
// four colors and the four underline flags follow the same order: normal, rollover, visited,
// disabled.
void FormattedText::changeHyperLinkColor(const QColor& normal, const QColor& rollover, const QColor& visited,
                                         const QColor& disabled, bool underline, bool rolloverUnderline,
                                         bool visitedUnderline, bool disabledUnderline) {
    if (!doc || mReadOnly)
        return;
    const FTInsertionOffset caret = doc->getInsertionPoint()->getOffset();
    FTInsertionOffset start(doc.get());
    FTInsertionOffset end(doc.get());
    // The bounds are used only when a link was found.
    if (doc->findHyperLinkBoundaryAtOffset(&caret, start, end))
        recordRangeChange(QStringLiteral("hyperlinkcolor"), start, end, [&](const auto& s, const auto& e) {
            doc->ChangeHyperLinkColor(s, e, normal, rollover, visited, disabled, underline, rolloverUnderline,
                                      visitedUnderline, disabledUnderline);
        });
    update(true, true);
}

// Finds its link as changeHyperLinkColor does, from the caret alone, and so takes the whole link
// even if only part of it is selected. The step has the same name as the one changeHyperLink
// records.
void FormattedText::removeHyperLink() {
    if (!doc || mReadOnly)
        return;
    const FTInsertionOffset caret = doc->getInsertionPoint()->getOffset();
    FTInsertionOffset start(doc.get());
    FTInsertionOffset end(doc.get());
    if (doc->findHyperLinkBoundaryAtOffset(&caret, start, end))
        recordRangeChange(QStringLiteral("hyperlink"), start, end,
                          [&](const auto& s, const auto& e) { doc->removeHyperLink(s, e); });
    update(true, true);
}

// ---- paragraphs ----

void FormattedText::changeLeftAlignment() {
    applyParagraphCommand(QStringLiteral("Left Alignment"),
                          [&] { doc->setParagraphAlignment(AlignmentLeft); });
}

void FormattedText::changeCenterAlignment() {
    applyParagraphCommand(QStringLiteral("Center Alignment"),
                          [&] { doc->setParagraphAlignment(AlignmentCenter); });
}

void FormattedText::changeRightAlignment() {
    applyParagraphCommand(QStringLiteral("Right Alignment"),
                          [&] { doc->setParagraphAlignment(AlignmentRight); });
}

void FormattedText::changeLineSpacing(double spacing) {
    applyParagraphCommand(QStringLiteral("Line Spacing"), [&] { doc->setLineSpacing(spacing); });
}

namespace {

// The selection, or the caret as both ends.
void paragraphRange(const FTDocument& document, FTInsertionOffset& start, FTInsertionOffset& end) {
    if (document.isSelected()) {
        document.getSelectionRange(start, end);
    } else {
        start = document.getInsertionOffset();
        // Equal ends are fine for paragraph commands, as their step is saved per paragraph.
        // recordRangeChange would drop such a range as empty.
        end = start;
    }
}

} // namespace

void FormattedText::changeParagraphBackgroundColor() {
    applyParagraphCommand(QStringLiteral("Paragraph Color"), [&] {
        FTInsertionOffset start(doc.get());
        FTInsertionOffset end(doc.get());
        // Worked out inside the change, because applyParagraphCommand hands no range on.
        paragraphRange(*doc, start, end);
        doc->changeParagraphBackgroundColor(start, end);
    });
}

void FormattedText::changeParagraphBackgroundColor(const QColor& color) {
    applyParagraphCommand(QStringLiteral("Paragraph Color"), [&] {
        FTInsertionOffset start(doc.get());
        FTInsertionOffset end(doc.get());
        paragraphRange(*doc, start, end);
        doc->changeParagraphBackgroundColor(start, end, color);
    });
}

// Follows the steps of applyParagraphCommand but ends with updateFull instead of update, which is
// why it doesn't use that helper.
void FormattedText::setParagraphStyle(int styleId) {
    if (!doc || mReadOnly)
        return;
    undo->saveOriginalParagraph(QStringLiteral("Paragraph Style"));
    doc->setParagraphStyle(styleId);
    undo->saveNewParagraph();
    callTextChanged();
    updateFull();
}

void FormattedText::changeMarginsOf(int first, int last, double firstIndent, double leftMargin,
                                    double rightMargin, double beforeSpace, double afterSpace) {
    // Margins that don't fit together are turned away before the undo step is begun, so a refused
    // command leaves no step behind.
    if (!doc || mReadOnly || !isValidParagraphMargins(leftMargin, rightMargin, firstIndent))
        return;
    const QString name = QStringLiteral("Paragraph Margins");
    // The step holds the paragraphs the command changes, which need not be those selected.
    const int count = doc->getParagraphCount();
    // `last` is inclusive and is cut to the document. Of 10 paragraphs, 3 to 20 becomes 3 to 9. A
    // `first` outside the document, such as 12, gives 11, one below `first`, which marks the range
    // as empty.
    const int lastChanged = first >= 0 && first < count ? std::min(last, count - 1) : first - 1;
    // An empty range can't be named to the undo manager, so the form without bounds is used.
    // Either way an original is saved to pair with saveNewParagraph below.
    if (lastChanged >= first)
        undo->saveOriginalParagraph(name, first, lastChanged);
    else
        undo->saveOriginalParagraph(name);
    // The clamped bounds keep each index inside the document, so the paragraph isn't checked for
    // null. An empty range skips the loop.
    for (int i = first; i <= lastChanged; ++i) {
        FTParagraph* paragraph = doc->getParagraph(i);
        paragraph->setFirstIndent(firstIndent);
        paragraph->setLeftMargin(leftMargin);
        paragraph->setRightMargin(rightMargin);
        paragraph->setBeforeSpace(beforeSpace);
        paragraph->setAfterSpace(afterSpace);
    }
    undo->saveNewParagraph();
    callTextChanged();
    update(true, true);
}

// Takes the paragraph by pointer and turns it into an index. The pointer is compared with what
// this document holds at that index, because a paragraph of another document could have an index
// that is valid here but names different text.
void FormattedText::changeParagraphMarigns(FTParagraph* paragraph, double firstIndent, double leftMargin,
                                           double rightMargin, double beforeSpace, double afterSpace) {
    // Only a paragraph of this document can be undone here.
    if (!doc || !paragraph || doc->getParagraph(paragraph->getAbsoluteIndex()) != paragraph)
        return;
    const int index = paragraph->getAbsoluteIndex();
    changeMarginsOf(index, index, firstIndent, leftMargin, rightMargin, beforeSpace, afterSpace);
}

// The range is inclusive at both ends, and changeMarginsOf does all the checking and clamping.
void FormattedText::changeParagraphMarigns(int first, int last, double firstIndent, double leftMargin,
                                           double rightMargin, double beforeSpace, double afterSpace) {
    changeMarginsOf(first, last, firstIndent, leftMargin, rightMargin, beforeSpace, afterSpace);
}

// ---- display and pictures ----

void FormattedText::changeMarginGuides(bool show) {
    // A display setting, not part of the document: it makes no undo step and can be changed in a
    // read-only control or without a document.
    mShowMarginGuides = show;
    update(true, true);
}

void FormattedText::resetImageSize() {
    // Resize mode is a precondition, since the picture fetched below is used without a null check.
    if (!doc || !doc->isInResizeMode())
        return;
    const std::shared_ptr<FTPicture> picture = doc->getResizePicture();
    int oldWidth = 0;
    int oldHeight = 0;
    // The old size has to be read before the reset, which overwrites it.
    picture->getCurrentSize(oldWidth, oldHeight);
    picture->resetSize();
    int newWidth = 0;
    int newHeight = 0;
    // Read back from the picture, since resetSize doesn't return the size it arrived at.
    picture->getCurrentSize(newWidth, newHeight);
    // The step needs no content of the text: it keeps the insertion offset and the two sizes, old
    // before new.
    undo->saveImageChange(doc->getInsertionOffset(), oldWidth, oldHeight, newWidth, newHeight);
    updateFull();
}
