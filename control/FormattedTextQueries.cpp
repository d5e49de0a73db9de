// The owner's selection and caret operations, the selection's attribute queries, the word count and
// the check of paragraph margins.

#include "control/FormattedText.h"

#include "engine/document/FTDocument.h"

// ---- selection and caret ----

void FormattedText::selectAll() {
    if (!doc)
        return;
    doc->selectAll();
    // Held at the start and moved from the end, as in every desktop text field: the caret stands at the end
    // (the view stays where it is).
    if (doc->isSelected()) {
        FTInsertionOffset start;
        FTInsertionOffset end;
        doc->getSelectionRange(start, end);
        // The caret goes to the end first, because the next call takes the selection's moving end
        // from it.
        doc->setInsertionPoint(end, true);
        doc->setMovingEndFromCaret();
    }
    update(true, true);
    offerSelection();
}

// Composes and redraws at once, but unlike selectAll neither places the caret nor offers the
// selection.
void FormattedText::selectSegment(const FTInsertionOffset& start, const FTInsertionOffset& end) {
    if (!doc)
        return;
    doc->selectSegment(start, end);
    update(true, true);
}

void FormattedText::selectSegment(int startParagraph, int startOffset, int endParagraph, int endOffset) {
    if (!doc)
        return;
    doc->selectSegment(startParagraph, startOffset, endParagraph, endOffset);
    update(true, true);
}

// An unset position is ignored and the caret stays where it was. None of the three overloads asks
// for an update, so a caller that needs a redraw requests it itself.
void FormattedText::setInsertionPoint(const FTInsertionOffset& position, bool updateCaret) {
    if (!doc || !position.isSet())
        return;
    doc->setInsertionPoint(position, updateCaret);
}

void FormattedText::setInsertionPoint(FTParagraph* paragraph, int offset, bool updateCaret) {
    if (!doc || !paragraph)
        return;
    doc->setInsertionPoint(paragraph, offset, updateCaret);
}

// The index and offset go to the document as they are; no range is checked here.
void FormattedText::setInsertionPoint(int paragraphIndex, int offset, bool updateCaret) {
    if (!doc)
        return;
    doc->setInsertionPoint(paragraphIndex, offset, updateCaret);
}

void FormattedText::moveCaretToBeginning() {
    setInsertionPoint(0, 0, true);
}

int FormattedText::getWordCount() const {
    return doc ? doc->getWordCount() : 0;
}

// Tells whether a paragraph with these margins would still have room for text on the page. Without
// a document nothing is valid.
bool FormattedText::isValidParagraphMargins(double leftMargin, double rightMargin, double firstIndent) const {
    if (!doc)
        return false;
    // Both edges are measured from the page's left side. On a page 8.5 wide with margins of 1,
    // paragraph margins of 0.5 give 1.5 and 7. A first indent of -1 starts the line at 0.5 and
    // passes: it may hang into the page margin. An indent of -2 would start it at -0.5, off the
    // page, and fails. Edges that meet fail too, since the line would have no width.
    const double left = doc->getLeftMargin() + leftMargin;
    const double right = doc->getPageWidth() - doc->getRightMargin() - rightMargin;
    return left < right && left + firstIndent < right && left + firstIndent >= 0;
}

// ---- attribute queries ----

int FormattedText::selectionAlignment() const {
    // The 0 stands for a missing document only; the -1 is handed to the document's own query. The
    // line spacing, font size and opacity queries follow the same pattern, each with its own
    // answer for no document.
    return doc ? doc->selectionAlignment(-1) : 0;
}

double FormattedText::selectionLineSpacing() const {
    return doc ? doc->selectionLineSpacing(-1) : 1.0;
}

QString FormattedText::selectionFontName() const {
    return doc ? doc->selectionFontName(QString()) : QString();
}

int FormattedText::selectionFontSize() const {
    return doc ? doc->selectionFontSize(-1) : 0;
}

double FormattedText::SelectionOpacity() const {
    return doc ? doc->selectionOpacity(-1) : 0.0;
}

// Without a document the answer is black with uniform false, so a caller that checks uniform first
// does not take the black for the selection's colour.
QColor FormattedText::selectionFontColor(bool& uniform) const {
    if (!doc) {
        uniform = false;
        return QColor(0, 0, 0);
    }
    return doc->selectionFontColor(uniform);
}

QColor FormattedText::selectionBackgroundColor(bool& uniform) const {
    if (!doc) {
        uniform = false;
        return QColor(255, 255, 255);
    }
    return doc->selectionBackgroundColor(uniform);
}

// A false answer has two readings, told apart by uniform: with no document both are false.
bool FormattedText::selectionHasBackgroundColor(bool& uniform) const {
    if (!doc) {
        uniform = false;
        return false;
    }
    return doc->selectionIsBackgroundColorDefined(uniform);
}

// Without a document newWindow is left untouched, so the caller gives it a value before the call.
QString FormattedText::selectionHyperLink(bool& newWindow) const {
    return doc ? doc->selectionHyperLink(newWindow) : QString();
}

// With no document the call stops before the document is asked: the answer is false and the eight
// output arguments keep what the caller put in them.
bool FormattedText::selectionHyperLinkColor(QColor& normal, QColor& rollover, QColor& visited,
                                            QColor& disabled, bool& normalUnderlined,
                                            bool& rolloverUnderlined, bool& visitedUnderlined,
                                            bool& disabledUnderlined) const {
    return doc && doc->selectionHyperLinkColor(normal, rollover, visited, disabled, normalUnderlined,
                                               rolloverUnderlined, visitedUnderlined, disabledUnderlined);
}

// This query and the style queries below pass any on unchanged and answer false without a
// document, whatever any is.
bool FormattedText::selectionBold(bool any) const {
    return doc && doc->selectionBold(any);
}

bool FormattedText::selectionItalic(bool any) const {
    return doc && doc->selectionItalic(any);
}

bool FormattedText::selectionStrikethrough(bool any) const {
    return doc && doc->selectionStrikethrough(any);
}

bool FormattedText::selectionUnderline(bool any) const {
    return doc && doc->selectionUnderline(any);
}

bool FormattedText::selectionSubscript(bool any) const {
    return doc && doc->selectionSubscript(any);
}

bool FormattedText::selectionSuperscript(bool any) const {
    return doc && doc->selectionSuperscript(any);
}

bool FormattedText::selectionMarked(bool any) const {
    return doc && doc->selectionMarked(any);
}

// The five shadow values are outputs, which keep the caller's values when there is no document;
// any is the only input.
bool FormattedText::SelectionShadow(QColor& color, double& blur, double& offset, double& angle,
                                    double& opacity, bool any) const {
    return doc && doc->selectionShadow(color, blur, offset, angle, opacity, any);
}
