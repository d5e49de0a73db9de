/*
 * Applies formatting to a document: styles, colours, fonts, case and links over a character range,
 * and settings such as spacing or alignment on whole paragraphs. A character command hands two
 * closures, one for part of a paragraph and one for all of it, to formatRange, which lets
 * walkRange choose the form for each paragraph it touches and then renews the selection. Paragraph
 * commands loop over the selected paragraphs or over paragraph indexes instead. The style at the
 * caret can also be read, and the list of default tab stops is rebuilt or extended in ascending
 * order.
 */
#include "engine/document/FTDocument.h"

#include "engine/document/FTSelectionSupport.h"
#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/items/FTStyleRun.h"
#include "engine/paragraph/FTItemKinds.h"
#include "engine/paragraph/FTTabStop.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// The two forms of one paragraph operation: over the 1-based positions first to last, and over the
// whole paragraph.
struct ParagraphChange {
    // Both members must be filled, because walkRange calls them without a test and an empty
    // std::function throws when called. The closures built below capture their arguments by
    // reference, which holds because the walk ends before the calling method returns.
    std::function<void(FTParagraph&, int, int)> range;
    std::function<void(FTParagraph&)> whole;
};

// Upper bound on the number of default stops, so that an absurdly small interval cannot make the
// document allocate without end.
constexpr int kMaxDefaultTabStops = 100000;

} // namespace

// The walk every range operation shares. The ends are taken in document order (a range handed over
// reversed changes the same characters), and an empty range inside a paragraph that has characters
// changes nothing: there is no character to change, and splitting the run at the caret would alter
// the text after it. An empty paragraph selected whole is an empty range too; its single run takes
// the change.
static bool walkRange(FTDocument& doc, const FTInsertionOffset& startPosition,
                      const FTInsertionOffset& endPosition, const ParagraphChange& change) {
    FTInsertionOffset start = startPosition;
    FTInsertionOffset end = endPosition;
    // Both ends must be set before they trade places; an unset one stays where the caller put it.
    if (start.compare(end) > 0 && start.isSet() && end.isSet())
        std::swap(start, end);
    FTParagraph* first = doc.getParagraph(start.paragraph);
    FTParagraph* last = doc.getParagraph(end.paragraph);
    // An end without a paragraph stops the walk before anything has changed, and the false result
    // also keeps formatRange from reselecting.
    if (!first || !last)
        return false;
    if (first->getId() == last->getId()) {
        if (start.offset == end.offset && first->getLength() > 0)
            return false;
        // Offsets count the gaps between characters and positions count the characters from 1, so
        // offsets 3 and 7 become positions 4 to 7. An empty paragraph gives 1 to 0, and the range
        // function has to accept that reversed pair. A single paragraph selected from end to end
        // takes this form too, not the whole one.
        change.range(*first, start.offset + 1, end.offset);
        return true;
    }
    // The paragraphs between, from the last to the first, by their indexes in the list.
    for (int k = last->getAbsoluteIndex() - 1; k > first->getAbsoluteIndex(); --k) {
        if (FTParagraph* between = doc.getParagraph(k))
            change.whole(*between);
    }
    // From offset 0 the entire first paragraph is covered. Otherwise the change starts after the
    // offset: with length 10 and offset 4 it gets positions 5 to 10, and with offset 10 it gets 11
    // to 10, which names no character.
    if (start.offset == 0)
        change.whole(*first);
    else
        change.range(*first, start.offset + 1, first->getLength());
    // An end at or past the length covers the entire last paragraph. An empty last paragraph lands
    // there too, since 0 < 0 is false.
    if (end.offset < last->getLength())
        change.range(*last, 0, end.offset);
    else
        change.whole(*last);
    return true;
}

static void formatRange(FTDocument& doc, const FTInsertionOffset& start, const FTInsertionOffset& end,
                        const ParagraphChange& change) {
    // The selection is renewed once for the whole walk, and only when walkRange found something to
    // work on.
    if (walkRange(doc, start, end, change))
        doc.reselect();
}

void FTDocument::changeStyle(const FTInsertionOffset& start, const FTInsertionOffset& end, int code,
                             bool on) {
    // In the first closure a and b are the first and last position; the second closure calls the
    // overload without positions. The range methods below follow the same pattern.
    formatRange(*this, start, end,
                {[&](FTParagraph& p, int a, int b) { p.changeStyle(a, b, code, on); },
                 [&](FTParagraph& p) { p.changeStyle(code, on); }});
}

void FTDocument::changePlainStyle(const FTInsertionOffset& start, const FTInsertionOffset& end, bool on) {
    // The named style commands only fix the style code; the range walk and the single reselect
    // happen inside changeStyle.
    changeStyle(start, end, StylePlain, on);
}

void FTDocument::changeBoldStyle(const FTInsertionOffset& start, const FTInsertionOffset& end, bool on) {
    changeStyle(start, end, StyleBold, on);
}

void FTDocument::changeItalicStyle(const FTInsertionOffset& start, const FTInsertionOffset& end, bool on) {
    changeStyle(start, end, StyleItalic, on);
}

void FTDocument::changeUnderlineStyle(const FTInsertionOffset& start, const FTInsertionOffset& end, bool on) {
    changeStyle(start, end, StyleUnderline, on);
}

void FTDocument::changeStrikeThrough(const FTInsertionOffset& start, const FTInsertionOffset& end, bool on) {
    changeStyle(start, end, StyleStrikeThrough, on);
}

void FTDocument::changeSuperscript(const FTInsertionOffset& start, const FTInsertionOffset& end, bool on) {
    changeStyle(start, end, StyleSuperscript, on);
}

void FTDocument::changeSubscript(const FTInsertionOffset& start, const FTInsertionOffset& end, bool on) {
    changeStyle(start, end, StyleSubscript, on);
}

void FTDocument::changeBackgroundColor(const FTInsertionOffset& start, const FTInsertionOffset& end,
                                       const QColor& color) {
    formatRange(*this, start, end,
                {[&](FTParagraph& p, int a, int b) { p.changeBackgroundColor(a, b, color); },
                 [&](FTParagraph& p) { p.changeBackgroundColor(color); }});
}

void FTDocument::changeBackgroundColor(const FTInsertionOffset& start, const FTInsertionOffset& end) {
    // No colour is passed, so the paragraph's own overload decides what becomes of the background.
    // The paragraph-wide command further down differs: it passes white explicitly.
    formatRange(*this, start, end,
                {[&](FTParagraph& p, int a, int b) { p.changeBackgroundColor(a, b); },
                 [&](FTParagraph& p) { p.changeBackgroundColor(); }});
}

void FTDocument::changeMark(const FTInsertionOffset& start, const FTInsertionOffset& end,
                            const QColor& color) {
    formatRange(*this, start, end,
                {[&](FTParagraph& p, int a, int b) { p.changeMark(a, b, color); },
                 [&](FTParagraph& p) { p.changeMark(color); }});
}

void FTDocument::changeMark(const FTInsertionOffset& start, const FTInsertionOffset& end) {
    formatRange(
        *this, start, end,
        {[&](FTParagraph& p, int a, int b) { p.changeMark(a, b); }, [&](FTParagraph& p) { p.changeMark(); }});
}

void FTDocument::changeTextColor(const FTInsertionOffset& start, const FTInsertionOffset& end,
                                 const QColor& color) {
    formatRange(*this, start, end,
                {[&](FTParagraph& p, int a, int b) { p.changeColor(a, b, color); },
                 [&](FTParagraph& p) { p.changeColor(color); }});
}

void FTDocument::changeFont(const QString& name, const FTInsertionOffset& start,
                            const FTInsertionOffset& end) {
    // The paragraph method takes the positions before the font name, the reverse of this method's
    // own parameter order.
    formatRange(*this, start, end,
                {[&](FTParagraph& p, int a, int b) { p.changeFont(a, b, name); },
                 [&](FTParagraph& p) { p.changeFont(name); }});
}

void FTDocument::changeSize(int size, const FTInsertionOffset& start, const FTInsertionOffset& end) {
    formatRange(*this, start, end,
                {[&](FTParagraph& p, int a, int b) { p.changeSize(a, b, size); },
                 [&](FTParagraph& p) { p.changeSize(size); }});
}

void FTDocument::makeFontBigger(const FTInsertionOffset& start, const FTInsertionOffset& end) {
    // No size is passed, so the paragraph works out the new sizes itself, in one call for each
    // paragraph touched.
    formatRange(*this, start, end,
                {[&](FTParagraph& p, int a, int b) { p.makeFontBigger(a, b); },
                 [&](FTParagraph& p) { p.makeFontBigger(); }});
}

void FTDocument::makeFontSmaller(const FTInsertionOffset& start, const FTInsertionOffset& end) {
    formatRange(*this, start, end,
                {[&](FTParagraph& p, int a, int b) { p.makeFontSmaller(a, b); },
                 [&](FTParagraph& p) { p.makeFontSmaller(); }});
}

void FTDocument::changeCharacterStyle(const FTInsertionOffset& start, const FTInsertionOffset& end,
                                      int styleId) {
    formatRange(*this, start, end,
                {[&](FTParagraph& p, int a, int b) { p.changeCharacterStyle(a, b, styleId); },
                 [&](FTParagraph& p) { p.changeCharacterStyle(styleId); }});
}

void FTDocument::updateWithStyle(const FTInsertionOffset& start, const FTInsertionOffset& end,
                                 const FTCharacterStyle* style) {
    // The style pointer is handed on untested, so a null reaches the paragraph as it is.
    formatRange(*this, start, end,
                {[&](FTParagraph& p, int a, int b) { p.updateWithStyle(a, b, style); },
                 [&](FTParagraph& p) { p.updateWithStyle(style); }});
}

void FTDocument::changeToLowerCase(const FTInsertionOffset& start, const FTInsertionOffset& end) {
    formatRange(*this, start, end,
                {[&](FTParagraph& p, int a, int b) { p.changeToLowerCase(a, b); },
                 [&](FTParagraph& p) { p.changeToLowerCase(); }});
}

void FTDocument::changeToUpperCase(const FTInsertionOffset& start, const FTInsertionOffset& end) {
    formatRange(*this, start, end,
                {[&](FTParagraph& p, int a, int b) { p.changeToUpperCase(a, b); },
                 [&](FTParagraph& p) { p.changeToUpperCase(); }});
}

void FTDocument::changeToTitleCase(const FTInsertionOffset& start, const FTInsertionOffset& end) {
    formatRange(*this, start, end,
                {[&](FTParagraph& p, int a, int b) { p.changeToTitleCase(a, b); },
                 [&](FTParagraph& p) { p.changeToTitleCase(); }});
}

void FTDocument::ChangeHyperLink(const FTInsertionOffset& start, const FTInsertionOffset& end,
                                 const QString& link, bool newWindow) {
    formatRange(*this, start, end,
                {[&](FTParagraph& p, int a, int b) { p.ChangeHyperLink(a, b, link, newWindow); },
                 [&](FTParagraph& p) { p.ChangeHyperLink(link, newWindow); }});
}

void FTDocument::removeHyperLink(const FTInsertionOffset& start, const FTInsertionOffset& end) {
    formatRange(*this, start, end,
                {[&](FTParagraph& p, int a, int b) { p.removeHyperlinks(a, b); },
                 [&](FTParagraph& p) { p.removeHyperlinks(); }});
}

void FTDocument::ChangeHyperLinkColor(const FTInsertionOffset& start, const FTInsertionOffset& end,
                                      const QColor& normal, const QColor& rollover, const QColor& visited,
                                      const QColor& disabled, bool ulNormal, bool ulRollover, bool ulVisited,
                                      bool ulDisabled) {
    formatRange(*this, start, end,
                {[&](FTParagraph& p, int a, int b) {
                     // The colours and the four ul flags both run normal, rollover, visited,
                     // disabled. Neighbouring arguments share a type, so a swapped pair would
                     // still compile; keep the order the same in both closures.
                     p.ChangeHyperLinkColor(a, b, normal, rollover, visited, disabled, ulNormal, ulRollover,
                                            ulVisited, ulDisabled);
                 },
                 [&](FTParagraph& p) {
                     p.ChangeHyperLinkColor(normal, rollover, visited, disabled, ulNormal, ulRollover,
                                            ulVisited, ulDisabled);
                 }});
}

void FTDocument::changeOpacity(double opacity, const FTInsertionOffset& start, const FTInsertionOffset& end) {
    formatRange(*this, start, end,
                {[&](FTParagraph& p, int a, int b) { p.ChangeOpacity(a, b, opacity); },
                 [&](FTParagraph& p) { p.ChangeOpacity(opacity); }});
}

void FTDocument::ChangeShadow(bool on, const QColor& color, double offset, double blur, double opacity,
                              double angle, const FTInsertionOffset& start, const FTInsertionOffset& end) {
    // Offset, blur, opacity and angle are four doubles in a row, so the compiler cannot catch a
    // wrong order here.
    formatRange(
        *this, start, end,
        {[&](FTParagraph& p, int a, int b) { p.ChangeShadow(a, b, on, color, offset, blur, opacity, angle); },
         [&](FTParagraph& p) { p.ChangeShadow(on, color, offset, blur, opacity, angle); }});
}

// ---- the style at the caret ----

std::shared_ptr<FTStyleRun> FTDocument::getCurrentStyleRun() const {
    // Resize mode reports no style run, even if the insertion point has a current paragraph.
    if (isInResizeMode())
        return nullptr;
    FTParagraphServices* current = insertionPoint->getCurrentParagraph();
    if (!current)
        return nullptr;
    FTParagraph* paragraph = current->asParagraph();
    const int count = paragraph->getItemCount();
    // An empty item list must leave here: lastItem would be -1, and std::clamp is undefined when
    // its upper bound is below the lower one.
    if (count == 0)
        return nullptr;
    // Positions are brought up to date before findItem searches by offset below.
    paragraph->updatePositions(false);
    const int o = insertionPoint->position().offset;
    const int lastItem = count - 1;
    auto itemFor = [&](int offset) {
        // The clamp turns an index outside the list into the nearest item: with three items, 3
        // becomes 2 and -1 becomes 0.
        const int index = paragraph->findItem(offset, false);
        return paragraph->getItem(std::clamp(index, 0, lastItem));
    };
    auto item = itemFor(o);
    // The item found at the caret may be something other than a run, so the item one offset to the
    // left gets a second try. At offset 0 this asks for -1, and the clamp keeps the resulting
    // index inside the list.
    if (item && !FTItemKinds::isRun(*item))
        item = itemFor(o - 1);
    // The kind test must come before the static cast, which checks nothing itself. The caller
    // receives the item that getItem returned, not a copy made here.
    if (item && FTItemKinds::isRun(*item))
        return std::static_pointer_cast<FTStyleRun>(item);
    return nullptr;
}

void FTDocument::copyStyleAtInsertion(FTStyleRun& run) const {
    FTParagraphServices* current = insertionPoint->getCurrentParagraph();
    // Without a current paragraph, run keeps the values the caller gave it. Resize mode is not
    // tested here, unlike in getCurrentStyleRun.
    if (!current)
        return;
    current->asParagraph()->copyStyleAtOffset(insertionPoint->position().offset, run);
}

// ---- paragraph formatting ----

// The paragraphs a paragraph command works on: those of the selection, or the caret's paragraph.
// With neither (an unset caret and nothing selected) the list is empty and the command does nothing.
static std::vector<FTParagraph*> paragraphsToFormat(const FTDocument& doc) {
    return doc.getSelectedParagraphs();
}

void FTDocument::setLineSpacing(double spacing) {
    // Works from the selection or the caret rather than from a passed range, and hands the value
    // on as given.
    for (FTParagraph* paragraph : paragraphsToFormat(*this))
        paragraph->setLineSpacing(spacing);
}

void FTDocument::setParagraphAlignment(int alignment) {
    for (FTParagraph* paragraph : paragraphsToFormat(*this))
        paragraph->setAlignment(alignment);
}

void FTDocument::setParagraphStyle(int styleId) {
    const bool selected = isSelected();
    FTInsertionOffset start(this);
    FTInsertionOffset end(this);
    // The ends are saved before the paragraphs change, because the selection is rebuilt from them
    // afterwards. Without a selection they are not used.
    if (selected)
        getSelectionRange(start, end);
    for (FTParagraph* paragraph : paragraphsToFormat(*this))
        paragraph->setParagraphStyle(styleId, true);
    if (selected) {
        // movingEnd is read before selectSegment and written back after it, so the selection keeps
        // the same moving end whatever that call leaves there.
        const MovingEndTag moving = movingEnd;
        selectSegment(start, end);
        movingEnd = moving;
    }
}

void FTDocument::changeParagraphBackgroundColor(const FTInsertionOffset& start, const FTInsertionOffset& end,
                                                const QColor& color) {
    if (!start.isSet() || !end.isSet())
        return;
    // Only the paragraph indexes count, so a partly selected paragraph is coloured as a whole. Min
    // and max accept the ends in either order, and the bounds keep getParagraph within the list:
    // indexes 6 and 2 in a document of five paragraphs give 2 to 4. With no paragraphs last is -1
    // and the loop does not run.
    const int first = std::max(std::min(start.paragraph, end.paragraph), 0);
    const int last = std::min(std::max(start.paragraph, end.paragraph), getParagraphCount() - 1);
    for (int i = first; i <= last; ++i)
        getParagraph(i)->setBackgroundColor(color);
    reselect();
}

void FTDocument::changeParagraphBackgroundColor(const FTInsertionOffset& start,
                                                const FTInsertionOffset& end) {
    // Leaving out the colour means opaque white, not a transparent background.
    changeParagraphBackgroundColor(start, end, QColor(255, 255, 255));
}

// ---- default tab stops ----

void FTDocument::addDefaultTabStops(int type, double interval) {
    // A zero, negative or non-finite interval leaves count at 0, which clears the list below and
    // adds nothing.
    int count = 0;
    if (interval > 0 && std::isfinite(interval)) {
        // At least 200 stops are made, and more when the page needs them: width 800 with interval
        // 50 gives 21, raised to 200; interval 2 gives 405; interval 0.001 gives 800005, cut to
        // 100000.
        const double wanted = std::max(200.0, getPageWidth() / interval + 5);
        count = std::clamp(FTSelectionSupport::toInteger(wanted), 0, kMaxDefaultTabStops);
    }
    // The same stops again change nothing, so they are kept and no paragraph is recomposed: the
    // control asks for them on every resize.
    if (count > 0 && static_cast<int>(defaultTabStops.size()) == count &&
        defaultTabStops.front()->getTabStop() == interval && defaultTabStops.front()->getTabType() == type)
        return;
    defaultTabStops.clear();
    // This also runs when count is 0, since losing the stops can move tabbed text as well.
    markAllParagraphsDirty();
    double position = 0.0;
    for (int i = 0; i < count; ++i) {
        // The first stop lands exactly on interval, because 0.0 plus interval is interval, and the
        // early return above relies on that for its exact comparison. Adding a positive step keeps
        // the list ascending, as addDefaultTabStop expects.
        position += interval;
        defaultTabStops.push_back(std::make_shared<FTTabStop>(parentControl, type, position, true));
    }
}

void FTDocument::addDefaultTabStop(int type, double position) {
    auto stop = std::make_shared<FTTabStop>(parentControl, type, position, true);
    // Before the first stop greater than the position, so that the list stays in ascending order
    // (composition reads it in order) and equal positions keep the order they were added in.
    const auto at =
        std::upper_bound(defaultTabStops.begin(), defaultTabStops.end(), position,
                         [](double p, const std::shared_ptr<FTTabStop>& s) { return p < s->getTabStop(); });
    // With stops at 50, 100 and 150, a new one at 100 goes in just before 150, behind the existing
    // 100. The search relies on the list being sorted already.
    defaultTabStops.insert(at, std::move(stop));
}
