// The text-input road: the flat character index and the input methods' queries over it, committed
// and marked (composing) text, the text-input commands, and Qt's input-method event and query.

#include "control/FormattedText.h"

#include "control/FTInputMethodEcho.h"
#include "engine/document/FTDocument.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/items/FTItemSupport.h"
#include "engine/items/FTStyleRun.h"
#include "engine/layout/FTLine.h"
#include "engine/layout/FTParagraphProxy.h"
#include "engine/paragraph/FTParagraph.h"
#include "engine/undo/FTCUndoManager.h"

#include <QFont>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QPainter>
#include <QVariant>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <utility>

using FTItemSupport::truncated;

// ---- the flat character index ----

void FormattedText::paragraphMarkedDirty(int index) {
    textIndex.paragraphChanged(index);
}

FTInsertionOffset FormattedText::SV_getInsertionOffsetFromOffset(int index) {
    if (!doc)
        return FTInsertionOffset();
    if (index < 0)
        return FTInsertionOffset(doc.get(), 0, 0, true);
    if (index >= textIndex.textLength(*doc)) {
        const int last = doc->getParagraphCount() - 1;
        return FTInsertionOffset(doc.get(), last, doc->getParagraph(last)->getLength(), false);
    }
    int paragraph = 0;
    int offset = 0;
    textIndex.locate(*doc, index, paragraph, offset);
    return FTInsertionOffset(doc.get(), paragraph, offset, false);
}

int FormattedText::SV_getOffsetFromInsertionOffset(const FTInsertionOffset& position) {
    if (!doc || !position.isSet() || position.paragraph >= doc->getParagraphCount())
        return -1;
    // A position past the paragraph's end (the end of a selection that shows the paragraph mark)
    // stands at that end: the document's text ends the range there too.
    const int length = doc->getParagraph(position.paragraph)->getLength();
    return textIndex.paragraphStart(*doc, position.paragraph) + std::min(position.offset, length);
}

int FormattedText::TextLength() {
    return doc ? textIndex.textLength(*doc) : 0;
}

QString FormattedText::TextForRange(const std::optional<FTTextRange>& range) {
    if (!range || !doc)
        return QString();
    const FTInsertionOffset start = SV_getInsertionOffsetFromOffset(range->location);
    const FTInsertionOffset end = SV_getInsertionOffsetFromOffset(range->endLocation());
    return doc->getText(start, end);
}

std::optional<FTTextRange> FormattedText::SelectedRange() {
    if (!doc || !doc->isSelected())
        return std::nullopt;
    FTInsertionOffset start;
    FTInsertionOffset end;
    doc->getSelectionRange(start, end);
    const int from = SV_getOffsetFromInsertionOffset(start);
    const int to = SV_getOffsetFromInsertionOffset(end);
    if (from < 0 || to < 0)
        return std::nullopt;
    return FTTextRange{from, to - from};
}

bool FormattedText::SV_getLineAtCharacterIndex(FTDocument* document, int index, FTLine*& line,
                                               int& offsetInLine) {
    line = nullptr;
    offsetInLine = 0;
    if (!document || document != doc.get())
        return false;
    const FTInsertionOffset position = SV_getInsertionOffsetFromOffset(index);
    FTParagraph* paragraph = document->getParagraph(position.paragraph);
    if (!paragraph)
        return false;
    int lineIndex = 0;
    paragraph->findLine(0, position.offset, false, lineIndex, offsetInLine);
    line = paragraph->getLine(lineIndex);
    if (!line)
        return false;
    if (offsetInLine >= line->getLength()) {
        FTLine* next = paragraph->getLine(lineIndex + 1);
        if (!next) {
            line = nullptr;
            return false;
        }
        offsetInLine -= line->getLength();
        line = next;
    }
    return true;
}

std::shared_ptr<FTStyleRun> FormattedText::SV_getStyleRunAtOffset(int index) {
    if (!doc)
        return nullptr;
    const FTInsertionOffset position = SV_getInsertionOffsetFromOffset(index);
    const FTParagraph* paragraph = doc->getParagraph(position.paragraph);
    if (!paragraph)
        return nullptr;
    int item = paragraph->findItem(position.offset, false);
    std::shared_ptr<FTObject> found = paragraph->getItem(item);
    if (!found)
        return nullptr;
    // The run of the character after the position.
    if (position.offset >= found->getStartPosition() - 1 + found->getLength())
        found = paragraph->getItem(item + 1);
    return std::dynamic_pointer_cast<FTStyleRun>(found);
}

namespace {

// Where a caret record stands on the display: its line's top and height at its offset, in display
// pixels. Drawing places a slice's caret at the slice's x plus the caret's offset, and its top at
// the slice's first baseline plus the line's distance from it, less the ascent.
std::optional<QRect> caretPlace(const FormattedText& control, FTDocument& doc, FTInsertionPoint& point) {
    FTParagraphProxyServices* found = point.getCurrentProxyParagraph();
    FTParagraphProxy* slice = found ? found->asProxy() : nullptr;
    FTParagraph* paragraph = slice ? slice->getParent() : nullptr;
    if (!paragraph || paragraph->getLineCount() == 0)
        return std::nullopt;
    FTLine* first = paragraph->getLine(slice->getLineStart());
    if (!first)
        return std::nullopt;
    const double scale = control.getDisplayScale();
    double x = 0.0;
    double y = 0.0;
    double ascent = 0.0;
    double descent = 0.0;
    paragraph->getInsertionPoint(slice->getLineStart(), point, x, y, ascent, descent);
    const double left = scale * (doc.getLeftMarginWidth() + paragraph->getLeftMarginWidth()) + x;
    const double top = slice->getYPosition() + first->getAscent(scale) + y - ascent;
    const int page = control.isPageViewMode() ? slice->getAbsolutePage() : 0;
    int displayX = 0;
    int displayY = 0;
    control.convertPageToDisplayCoordinates(page, truncated(left), truncated(top), displayX, displayY);
    const double shrink = control.getScale() < 1.0 ? control.getScale() : 1.0;
    return QRect(displayX, displayY, 0, std::max(truncated((ascent + descent) * shrink), 1));
}

} // namespace

std::optional<QRect> FormattedText::caretRectangle() {
    if (!doc)
        return std::nullopt;
    return caretPlace(*this, *doc, *doc->getInsertionPoint());
}

FTRows FormattedText::caretRows() {
    const std::optional<QRect> place = caretRectangle();
    if (!place)
        return {};
    // What antialiasing and a caret wider than a pixel may paint around its place.
    constexpr int kSlack = 2;
    return FTRows{place->top() - kSlack, place->top() + place->height() + kSlack};
}

std::optional<QRect> FormattedText::RectForRange(std::optional<FTTextRange>& range) {
    if (!range || !doc)
        return std::nullopt;
    FTLine* line = nullptr;
    int offsetInLine = 0;
    if (!SV_getLineAtCharacterIndex(doc.get(), range->location, line, offsetInLine))
        return std::nullopt;
    // The part of the range on its first line is what the rectangle covers.
    range->length = std::min(range->length, line->getLength() - offsetInLine);
    const FTInsertionOffset position = SV_getInsertionOffsetFromOffset(range->location);
    // A caret of its own at the range's start, which reports to nobody.
    FTInsertionPoint probe(this, doc.get(), false);
    // A new caret stands at the start already and would skip finding its slice there.
    probe.reset();
    probe.setInsertionPoint(position.paragraph, position.offset, true, position.bias);
    return caretPlace(*this, *doc, probe);
}

void FormattedText::drawIncompleteTextUnderline(QPainter& g) {
    // As in every text field of the desktop, the characters an input method may still change are
    // underlined, so that the author sees what the next key acts on.
    if (!SV_m_incompleteTextRange || !doc || SV_m_incompleteTextRange->length <= 0)
        return;
    // Where a caret of its own would stand at a flat index; at a soft line break the bias says on
    // which of the two lines.
    const auto placeAt = [this](int index, bool nextLine) {
        const FTInsertionOffset at = SV_getInsertionOffsetFromOffset(index);
        FTInsertionPoint probe(this, doc.get(), false);
        probe.reset();
        probe.setInsertionPoint(at.paragraph, at.offset, true, nextLine);
        return caretPlace(*this, *doc, probe);
    };
    int location = SV_m_incompleteTextRange->location;
    int remaining = SV_m_incompleteTextRange->length;
    const int thickness = std::max(1, truncated(std::round(getDisplayScale())));
    while (remaining > 0) {
        // One stroke per line: from before the line's first marked character to after its last.
        FTLine* line = nullptr;
        int offsetInLine = 0;
        if (!SV_getLineAtCharacterIndex(doc.get(), location, line, offsetInLine))
            break;
        const int length = std::min(remaining, line->getLength() - offsetInLine);
        if (length <= 0)
            break;
        const std::optional<QRect> start = placeAt(location, offsetInLine == 0);
        const std::optional<QRect> end = placeAt(location + length, false);
        if (start && end && end->top() == start->top() && end->left() > start->left())
            g.fillRect(QRect(start->left(), start->bottom() - thickness + 1, end->left() - start->left(), thickness),
                       mCaretColor);
        location += length;
        remaining -= length;
    }
}

int FormattedText::BaselineAtIndex(int index) {
    if (!doc)
        return 0;
    const FTInsertionOffset position = SV_getInsertionOffsetFromOffset(index);
    const FTParagraph* paragraph = doc->getParagraph(position.paragraph);
    if (!paragraph)
        return 0;
    int lineIndex = 0;
    int offsetInLine = 0;
    paragraph->findLine(0, position.offset, true, lineIndex, offsetInLine);
    const FTLine* line = paragraph->getLine(lineIndex);
    return line ? line->getYPos() : 0;
}

int FormattedText::CharacterAtPoint(int x, int y) {
    if (!doc)
        return -1;
    const std::optional<FTInsertionOffset> position = doc->findCharacterOffset(x, y);
    return position ? SV_getOffsetFromInsertionOffset(*position) : -1;
}

QString FormattedText::FontNameAtLocation(int index) {
    const std::shared_ptr<FTStyleRun> run = SV_getStyleRunAtOffset(index);
    return run ? run->font() : QString();
}

int FormattedText::FontSizeAtLocation(int index) {
    const std::shared_ptr<FTStyleRun> run = SV_getStyleRunAtOffset(index);
    return run ? run->fontSize() : 0;
}

// ---- committed text ----

void FormattedText::SV_InsertText(const QString& text, std::optional<FTTextRange> range) {
    if (inMouseDownEvent || !doc)
        return;
    const bool wasInhibited = beginInput();
    if (!mReadOnly) {
        if (range) {
            const FTInsertionOffset start = SV_getInsertionOffsetFromOffset(range->location);
            const FTInsertionOffset end = SV_getInsertionOffsetFromOffset(range->endLocation());
            doc->selectSegment(start, end);
        }
        dropEmptySelection();
        const bool replaces = doc->isSelected() && (!text.isEmpty() || range);
        if (!text.isEmpty()) {
            // Text over a selection or a range is one step, as typed keys over a selection are: one Undo
            // gives the replaced text back.
            typeOverSelection(text);
        } else if (replaces) {
            saveUndoDelete(QStringLiteral("Delete"));
            doc->deleteSelected();
            callTextChanged();
        }
    }
    endInput(wasInhibited);
}

void FormattedText::SV_DeleteText(std::optional<FTTextRange> range) {
    SV_InsertText(QString(), range);
}

void FormattedText::InsertText(const QString& text, std::optional<FTTextRange> range) {
    if (!SV_m_incompleteTextRange || !composition) {
        SV_m_incompleteTextRange.reset();
        // A commit is a step of its own even where its composition has already gone: an input bus ends the
        // marked text in one event and commits in the next, and a key it lets through may come before or
        // after the commit. Joined to the typing around it, one Undo would take back more than was composed.
        const bool own = undo && !text.isEmpty() && !mReadOnly && !inMouseDownEvent && doc;
        if (own)
            undo->endCurrentStep();
        SV_InsertText(text, range);
        if (own)
            undo->endCurrentStep();
        return;
    }
    // The composition ends: its marked text goes and the committed text takes its place as one
    // undo step, the replaced selection included.
    if (inMouseDownEvent || !doc)
        return;
    const bool wasInhibited = beginInput();
    removeMarkedText();
    const Composition ended = *composition;
    composition.reset();
    SV_m_incompleteTextRange.reset();
    if (!mReadOnly && !text.isEmpty()) {
        if (ended.replaced) {
            doc->isTyping = true;
            doc->insertString(text, styleBinding.get());
            doc->isTyping = false;
            const FTInsertionOffset after = doc->getInsertionOffset();
            undo->saveCustomInsertion(QStringLiteral("Typing"), ended.start, ended.end, after,
                                      ended.replacedXml, doc->getXML(ended.start, after),
                                      ended.firstAttributes, ended.emptyRun);
            setStyleBinding(nullptr);
            callTextChanged();
        } else {
            // A step of its own, apart from the typing before and after it: undo takes back what was
            // composed and nothing typed before it.
            undo->startNewInsertion(doc->getInsertionOffset());
            typeText(text, doc->getInsertionOffset());
            undo->startNewInsertion(doc->getInsertionOffset());
        }
    } else if (ended.replaced) {
        // Nothing committed over a selection: the selection comes back.
        composition = ended;
        restoreReplacedText();
        composition.reset();
        callTextChanged();
    }
    endInput(wasInhibited);
}

// ---- marked text ----

void FormattedText::beginComposition(const std::optional<FTTextRange>& range) {
    // The typing before a composition is a step that the composition's commit never joins, whichever way
    // the composition ends.
    if (undo)
        undo->endCurrentStep();
    Composition started;
    if (range) {
        doc->selectSegment(SV_getInsertionOffsetFromOffset(range->location),
                           SV_getInsertionOffsetFromOffset(range->endLocation()));
    }
    if (doc->isSelected()) {
        FTInsertionOffset start;
        FTInsertionOffset end;
        doc->getSelectionRange(start, end);
        started.replaced = start != end;
        if (started.replaced) {
            started.start = start;
            started.end = end;
            started.replacedXml = doc->getXML(start, end);
            started.firstAttributes = doc->getParagraph(start.paragraph)->getParagraphAttributes();
            started.emptyRun = FTCUndoManager::getEmptyRun(*doc, start.paragraph);
            started.replacedRuns.capture(*doc, start.paragraph, end.paragraph);
            doc->deleteSelected();
        } else {
            doc->deselectAll();
        }
    }
    if (!started.replaced)
        started.start = doc->getInsertionOffset();
    started.runs.capture(*doc, started.start.paragraph, started.start.paragraph);
    composition = started;
}

void FormattedText::removeMarkedText() {
    if (!SV_m_incompleteTextRange || SV_m_incompleteTextRange->length <= 0)
        return;
    const FTInsertionOffset start = SV_getInsertionOffsetFromOffset(SV_m_incompleteTextRange->location);
    const FTInsertionOffset end = SV_getInsertionOffsetFromOffset(SV_m_incompleteTextRange->endLocation());
    doc->deselectAll();
    doc->deleteSegment(start, end);
    if (composition)
        composition->runs.restore(*doc);
    doc->setInsertionPoint(start, true);
    SV_m_incompleteTextRange->length = 0;
}

void FormattedText::restoreReplacedText() {
    if (!composition || !composition->replaced)
        return;
    // The replaced text goes back as an undo of its replacement would put it back.
    const Composition& c = *composition;
    FTParagraph* paragraph = doc->getParagraph(c.start.paragraph);
    doc->deselectAll();
    doc->setInsertionPoint(c.start, false);
    if (paragraph) {
        paragraph->setParagraphAttributes(c.firstAttributes);
        if (c.emptyRun && paragraph->getLength() == 0)
            paragraph->setOnlyItem(c.emptyRun->clone());
        paragraph->makeDirty();
    }
    doc->insertXml(c.replacedXml, true, true);
    c.replacedRuns.restore(*doc);
    doc->selectSegment(c.start, c.end);
}

void FormattedText::SetIncompleteText(const QString& text, std::optional<FTTextRange> range) {
    if (inMouseDownEvent || mReadOnly || !doc) {
        // Marked text the control did not take in has no range.
        SV_m_incompleteTextRange.reset();
        return;
    }
    const bool wasInhibited = beginInput();
    if (!composition)
        beginComposition(range);
    else
        removeMarkedText();
    doc->isTyping = true;
    doc->insertString(text, styleBinding.get());
    doc->isTyping = false;
    const int end = SV_getOffsetFromInsertionOffset(doc->getInsertionOffset());
    const int length = static_cast<int>(text.size());
    SV_m_incompleteTextRange = FTTextRange{end - length, length};
    callTextChanged();
    endInput(wasInhibited);
}

void FormattedText::withdrawMarkedText() {
    removeMarkedText();
    if (composition && composition->replaced) {
        restoreReplacedText();
        saveUndoDelete(QStringLiteral("Delete"));
        doc->deleteSelected();
    }
    composition.reset();
    SV_m_incompleteTextRange.reset();
}

void FormattedText::commitComposition() {
    // Whatever ends a composition now, or wanted one ended, the input method's last commit is no longer
    // the last thing that happened.
    compositionCommit.reset();
    if (!composition || !doc)
        return;
    // Asked first, the input method commits what it would have committed itself (the candidate it shows
    // converted, say); offered to another widget, its commit would land there.
    const bool served = QGuiApplication::focusObject() == this;
    if (served) {
        QGuiApplication::inputMethod()->commit();
        if (!composition) {
            // Some input methods commit once more when their engine is reset behind the commit.
            inputMethodEcho->expect(std::exchange(compositionCommit, std::nullopt).value_or(QString()));
            return;
        }
    }
    const QString marked = SV_m_incompleteTextRange ? TextForRange(SV_m_incompleteTextRange) : QString();
    InsertText(marked, std::nullopt);
    // The input method must not go on composing what is now text; reset, it may commit that text again.
    if (served) {
        QGuiApplication::inputMethod()->reset();
        inputMethodEcho->expect(marked);
    }
}

void FormattedText::DiscardIncompleteText() {
    if (!doc)
        return;
    if (composition) {
        const bool wasInhibited = beginInput();
        // The marked text was never the document's: it goes, and what it replaced comes back.
        removeMarkedText();
        restoreReplacedText();
        composition.reset();
        callTextChanged();
        endInput(wasInhibited);
    }
    SV_m_incompleteTextRange.reset();
}

// ---- commands ----

void FormattedText::SV_DeleteBackward() {
    if (inMouseDownEvent || !doc)
        return;
    const bool wasInhibited = beginInput();
    handleBackwardDelete();
    endInput(wasInhibited);
}

void FormattedText::applySelectorMove(KeyBindings::Key key, bool extend, bool byWord) {
    const KeyBindings::Action saved = currentAction;
    currentAction = {key, extend, byWord};
    switch (key) {
    case KeyBindings::Key::Left:
        handleLeftArrowKey();
        break;
    case KeyBindings::Key::Right:
        handleRightArrowKey();
        break;
    case KeyBindings::Key::Up:
        handleUpArrowKey();
        break;
    case KeyBindings::Key::Down:
        handleDownArrowKey();
        break;
    case KeyBindings::Key::Home:
        handleHomeKey();
        break;
    case KeyBindings::Key::End:
        handleEndKey();
        break;
    default:
        break;
    }
    currentAction = saved;
}

bool FormattedText::SV_DoCmmand(const QString& selector) {
    if (inMouseDownEvent)
        return true;
    if (!doc)
        return false;
    using KeyBindings::Key;
    struct Move {
        const char* name;
        Key key;
        bool byWord;
    };
    // The line's and the document's ends are where these commands go; the paragraph's ends by the
    // paragraph keys.
    static constexpr Move kMoves[] = {
        {"moveLeft", Key::Left, false},
        {"moveRight", Key::Right, false},
        {"moveUp", Key::Up, false},
        {"moveDown", Key::Down, false},
        {"moveToBeginningOfLine", Key::Home, false},
        {"moveToLeftEndOfLine", Key::Home, false},
        {"moveToEndOfLine", Key::End, false},
        {"moveToRightEndOfLine", Key::End, false},
        {"moveToBeginningOfParagraph", Key::Up, true},
        {"moveToEndOfParagraph", Key::Down, true},
        {"moveToBeginningOfDocument", Key::Home, true},
        {"moveToEndOfDocument", Key::End, true},
    };
    const QString command = selector.toCaseFolded();
    for (const Move& move : kMoves) {
        const QString plain = QString::fromLatin1(move.name).toCaseFolded() + QLatin1Char(':');
        const QString extending =
            QString::fromLatin1(move.name).toCaseFolded() + QStringLiteral("andmodifyselection:");
        if (command != plain && command != extending)
            continue;
        const bool wasInhibited = beginInput();
        applySelectorMove(move.key, command == extending, move.byWord);
        callSelectionChangedEvent();
        endInput(wasInhibited);
        return true;
    }
    if (command == QStringLiteral("deletebackward:")) {
        SV_DeleteBackward();
        return true;
    }
    static const QStringList kIgnored = {"deleteforward:",
                                         "deletetoendofline:",
                                         "deletetoendofparagraph:",
                                         "deletetobeginningofline:",
                                         "deletetobeginningofparagraph:",
                                         "yank:",
                                         "toggleoverwrite:"};
    if (kIgnored.contains(command)) {
        endInput(beginInput());
        return true;
    }
    if (command == QStringLiteral("insertnewline:")) {
        callKeyDown(QStringLiteral("\r"));
        return true;
    }
    if (command == QStringLiteral("inserttab:")) {
        // A tab typed like any character: recorded, and the text changed.
        SV_InsertText(QStringLiteral("\t"), std::nullopt);
        return true;
    }
    qWarning("FormattedText: unsupported text-input command %s", qPrintable(selector));
    return false;
}

// ---- Qt's input methods ----

void FormattedText::inputMethodEvent(QInputMethodEvent* event) {
    if (!doc || inMouseDownEvent) {
        event->ignore();
        return;
    }
    const QString commit = event->commitString();
    const QString preedit = event->preeditString();
    const bool wasComposing = composition.has_value();
    std::optional<FTTextRange> replacement;
    if (event->replacementLength() > 0 || event->replacementStart() != 0) {
        // Every event replaces the marked text as a whole, and the replacement counts from the caret in
        // the text without it (the characters before the composition, which a correction replaces).
        if (composition && !mReadOnly)
            withdrawMarkedText();
        // Relative to the caret, within the text.
        const int caret = SV_getOffsetFromInsertionOffset(doc->getInsertionOffset());
        const int from = std::max(caret + event->replacementStart(), 0);
        replacement = FTTextRange{from, std::max(event->replacementLength(), 0)};
    }
    if (!commit.isEmpty() || replacement)
        InsertText(commit, replacement);
    if (!preedit.isEmpty()) {
        SetIncompleteText(preedit, std::nullopt);
        placeCaretInMarkedText(*event);
    } else if (commit.isEmpty() && !replacement && SV_m_incompleteTextRange)
        DiscardIncompleteText();
    if (wasComposing && !composition && !commit.isEmpty())
        compositionCommit = commit;
    else if (!commit.isEmpty() || !preedit.isEmpty() || replacement)
        compositionCommit.reset();
    event->accept();
}

void FormattedText::placeCaretInMarkedText(const QInputMethodEvent& event) {
    // The input method says where in its marked text the user stands (moving through the syllables of
    // a word being converted); without a word of it the caret stays after the marked text.
    if (!SV_m_incompleteTextRange || !doc)
        return;
    for (const QInputMethodEvent::Attribute& attribute : event.attributes()) {
        if (attribute.type != QInputMethodEvent::Cursor)
            continue;
        const int within = std::clamp(attribute.start, 0, SV_m_incompleteTextRange->length);
        if (within == SV_m_incompleteTextRange->length)
            return;
        doc->setInsertionPoint(SV_getInsertionOffsetFromOffset(SV_m_incompleteTextRange->location + within), true);
        return;
    }
}

QVariant FormattedText::inputMethodQuery(Qt::InputMethodQuery query) const {
    auto* self = const_cast<FormattedText*>(this);
    if (!doc)
        return QWidget::inputMethodQuery(query);
    FTInsertionOffset caret = doc->getInsertionOffset();
    const FTParagraph* paragraph = doc->getParagraph(caret.paragraph);
    // The input method owns the marked text and keeps it out of the text it is told about: the caret
    // stands where the marked text begins.
    QString surrounding = paragraph ? paragraph->getText(false) : QString();
    bool composing = false;
    if (composition && SV_m_incompleteTextRange && paragraph) {
        const FTInsertionOffset from =
            self->SV_getInsertionOffsetFromOffset(SV_m_incompleteTextRange->location);
        const FTInsertionOffset to =
            self->SV_getInsertionOffsetFromOffset(SV_m_incompleteTextRange->endLocation());
        if (from.paragraph == caret.paragraph && to.paragraph == caret.paragraph) {
            surrounding.remove(from.offset, to.offset - from.offset);
            caret.offset = from.offset;
            composing = true;
        }
    }
    switch (query) {
    case Qt::ImEnabled:
        return IsEditable();
    case Qt::ImReadOnly:
        return mReadOnly;
    case Qt::ImHints:
        return static_cast<int>(Qt::ImhMultiLine);
    case Qt::ImCursorRectangle: {
        const std::optional<QRect> place = self->caretRectangle();
        if (!place)
            return QRect();
        const QPointF topLeft = displayToWidget(place->topLeft());
        const double ratio = devicePixelRatioUsed();
        return QRectF(topLeft.x(), topLeft.y(), 1.0, place->height() / ratio).toAlignedRect();
    }
    case Qt::ImSurroundingText:
        return surrounding;
    case Qt::ImCursorPosition:
        return std::clamp(caret.offset, 0, static_cast<int>(surrounding.size()));
    case Qt::ImAnchorPosition: {
        if (!doc->isSelected() || !paragraph || composing)
            return std::clamp(caret.offset, 0, static_cast<int>(surrounding.size()));
        FTInsertionOffset start, end;
        doc->getSelectionRange(start, end);
        // The selection's far end, held to the caret's paragraph.
        const FTInsertionOffset anchor = caret == start ? end : start;
        if (anchor.paragraph < caret.paragraph)
            return 0;
        if (anchor.paragraph > caret.paragraph)
            return paragraph->getLength();
        return anchor.offset;
    }
    case Qt::ImCurrentSelection: {
        if (!doc->isSelected())
            return QString();
        FTInsertionOffset start, end;
        doc->getSelectionRange(start, end);
        return doc->getText(start, end);
    }
    case Qt::ImAbsolutePosition:
        return self->SV_getOffsetFromInsertionOffset(caret);
    case Qt::ImTextBeforeCursor:
        return surrounding.left(std::max(caret.offset, 0));
    case Qt::ImTextAfterCursor:
        return surrounding.mid(std::max(caret.offset, 0));
    case Qt::ImFont: {
        const int index = self->SV_getOffsetFromInsertionOffset(caret);
        QFont font(self->FontNameAtLocation(index));
        const int size = self->FontSizeAtLocation(index);
        if (size > 0)
            font.setPointSize(size);
        return font;
    }
    default:
        return QWidget::inputMethodQuery(query);
    }
}
