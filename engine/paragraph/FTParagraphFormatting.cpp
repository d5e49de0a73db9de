/*
 * Applies formatting and spelling marks to a paragraph's items, over the whole paragraph or over a
 * range of character offsets. A range goes through setupChange, which cuts items at the range's
 * ends and reports the indices between them, so that a change reaches whole items only. The
 * whole-paragraph forms cut nothing. Lines share runs with the paragraph, so changes to runs are
 * preceded by unshareRuns, which hands the lines copies of the old state. The order is therefore
 * cut, unshare, change, with the paragraph marked dirty so that its lines are composed again.
 */
#include "engine/foundation/FTCharacterStyle.h"
#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/items/FTStyleRun.h"
#include "engine/paragraph/FTItemKinds.h"
#include "engine/paragraph/FTParagraph.h"

#include <algorithm>

using namespace FTItemKinds;

// ---- preparing a range ----

bool FTParagraph::setupChange(int start, int end, int& first, int& last) {
    // Offsets are looked up further down, so the items' positions are brought up to date before
    // anything is cut.
    updatePositions(false);
    const int total = getLength();
    if (total < 1) {
        // A paragraph without characters still takes formatting: the change goes to its first item
        // whatever range was asked for. Only a paragraph without items has nothing to change.
        if (items.empty())
            return false;
        first = 0;
        last = 0;
        makeDirty();
        return true;
    }
    // Offsets count from 1 and both ends are included. In a paragraph of 10 characters, -3 to 50
    // becomes 1 to 10, while 8 to 5 is empty and changes nothing.
    const int s = std::max(start, 1);
    const int e = std::min(end, total);
    if (e < s)
        return false;
    // A change to part of a row of tabs changes those tabs alone.
    cutTabsAt(s);
    // The second cut falls behind the last character of the range. Both cuts come before the
    // lookups, so that a and b are indices into the list as the cuts leave it.
    cutTabsAt(e + 1);
    int a, oa, b, ob;
    findRunItem(s, a, oa);
    findRunItem(e, b, ob);
    if (a < 0 || b < 0)
        return false;

    // The range lies inside one item. Only a run that is covered in part is split; anything else
    // is changed whole.
    if (a == b) {
        const FTObject& item = *items[a];
        const int itemLength = item.getLength();
        if (isRun(item) && itemLength > 0 && ob - oa + 1 != itemLength) {
            // The tail is cut off first, because oa and ob both count from the start of the
            // unsplit item. For characters 4 to 6 of a run of 10, the cuts at 7 and then at 4
            // leave 1 to 3, 4 to 6 and 7 to 10, and the middle piece is item a + 1.
            splitItem(a, ob + 1);
            splitItem(a, oa);
            first = last = a + 1;
        } else {
            first = last = a;
        }
    } else {
        // The far end is cut first: its new piece lands behind b, so a and b still name the same
        // items when the near end is cut.
        if (isRun(*items[b]) && ob < items[b]->getLength())
            splitItem(b, ob + 1);
        last = b;
        // Cutting item a moves everything behind it up by one. With a = 1 and b = 3 the range
        // becomes items 2 to 4. A range that opens the paragraph needs no cut in front and starts
        // at item 0.
        if (isRun(*items[a]) && !(a == 0 && oa == 1)) {
            splitItem(a, oa);
            first = a + 1;
            last = b + 1;
        } else {
            first = a;
        }
    }
    // Marked here, before the caller changes the items, so changeRange need not do it again.
    makeDirty();
    return true;
}

// Takes every item whole, so no offsets are looked up and no run is split. With runsOnly set, tabs
// and pictures are passed over.
void FTParagraph::changeAll(bool runsOnly, const std::function<void(FTObject&)>& change) {
    unshareRuns(0, getItemCount() - 1);
    for (const auto& item : items) {
        if (!runsOnly || isRun(*item))
            change(*item);
    }
    makeDirty();
}

// first and last are set only when setupChange returns true; on false no item is touched. They
// index the list after the cuts, so the callback must not add or remove items in front of last.
void FTParagraph::changeRange(int start, int end, bool runsOnly,
                              const std::function<void(FTObject&)>& change) {
    int first, last;
    if (!setupChange(start, end, first, last))
        return;
    unshareRuns(first, last);
    for (int i = first; i <= last && i < getItemCount(); ++i) {
        if (!runsOnly || isRun(*items[i]))
            change(*items[i]);
    }
}

namespace {

// The cast is unchecked, so a callback that uses it must be passed with runsOnly set to true.
FTStyleRun& run(FTObject& item) {
    return static_cast<FTStyleRun&>(item);
}

} // namespace

// ---- the attribute operations ----

void FTParagraph::changeBackgroundColor() {
    changeAll(false, [](FTObject& i) { i.changeBackgroundColor(); });
}

void FTParagraph::changeBackgroundColor(int start, int end) {
    changeRange(start, end, false, [](FTObject& i) { i.changeBackgroundColor(); });
}

void FTParagraph::changeBackgroundColor(const QColor& color) {
    changeAll(false, [&](FTObject& i) { i.changeBackgroundColor(color); });
}

void FTParagraph::changeBackgroundColor(int start, int end, const QColor& color) {
    changeRange(start, end, false, [&](FTObject& i) { i.changeBackgroundColor(color); });
}

void FTParagraph::changeCharacterStyle(int styleId) {
    changeAll(true, [&](FTObject& i) { run(i).changeCharacterStyle(styleId); });
}

void FTParagraph::changeCharacterStyle(int start, int end, int styleId) {
    changeRange(start, end, true, [&](FTObject& i) { run(i).changeCharacterStyle(styleId); });
}

void FTParagraph::changeColor(const QColor& color) {
    // The call exists on every item, but the filter limits it to runs: tabs and pictures do not
    // get the colour.
    changeAll(true, [&](FTObject& i) { i.changeColor(color); });
}

void FTParagraph::changeColor(int start, int end, const QColor& color) {
    changeRange(start, end, true, [&](FTObject& i) { i.changeColor(color); });
}

void FTParagraph::changeFont(const QString& name) {
    changeAll(true, [&](FTObject& i) { run(i).changeFont(name); });
}

void FTParagraph::changeFont(int start, int end, const QString& name) {
    changeRange(start, end, true, [&](FTObject& i) { run(i).changeFont(name); });
}

void FTParagraph::ChangeHyperLink(const QString& target, bool newWindow) {
    // Not limited to runs, so a picture or tab gets the link along with the text.
    changeAll(false, [&](FTObject& i) { i.ChangeHyperLink(target, newWindow); });
}

void FTParagraph::ChangeHyperLink(int start, int end, const QString& target, bool newWindow) {
    changeRange(start, end, false, [&](FTObject& i) { i.ChangeHyperLink(target, newWindow); });
}

void FTParagraph::ChangeHyperLinkColor(const QColor& normal, const QColor& rollover, const QColor& visited,
                                       const QColor& disabled, bool ulNormal, bool ulRollover, bool ulVisited,
                                       bool ulDisabled) {
    changeAll(false, [&](FTObject& i) {
        i.ChangeHyperLinkColor(normal, rollover, visited, disabled, ulNormal, ulRollover, ulVisited,
                               ulDisabled);
    });
}

void FTParagraph::ChangeHyperLinkColor(int start, int end, const QColor& normal, const QColor& rollover,
                                       const QColor& visited, const QColor& disabled, bool ulNormal,
                                       bool ulRollover, bool ulVisited, bool ulDisabled) {
    changeRange(start, end, false, [&](FTObject& i) {
        i.ChangeHyperLinkColor(normal, rollover, visited, disabled, ulNormal, ulRollover, ulVisited,
                               ulDisabled);
    });
}

void FTParagraph::changeMark() {
    changeAll(false, [](FTObject& i) { i.changeMark(); });
}

void FTParagraph::changeMark(int start, int end) {
    changeRange(start, end, false, [](FTObject& i) { i.changeMark(); });
}

void FTParagraph::changeMark(const QColor& color) {
    changeAll(false, [&](FTObject& i) { i.changeMark(color); });
}

void FTParagraph::changeMark(int start, int end, const QColor& color) {
    changeRange(start, end, false, [&](FTObject& i) { i.changeMark(color); });
}

void FTParagraph::ChangeOpacity(double opacity) {
    changeAll(false, [&](FTObject& i) { i.ChangeOpacity(opacity); });
}

void FTParagraph::ChangeOpacity(int start, int end, double opacity) {
    changeRange(start, end, false, [&](FTObject& i) { i.ChangeOpacity(opacity); });
}

void FTParagraph::ChangeShadow(bool on, const QColor& color, double offset, double blur, double opacity,
                               double angle) {
    changeAll(false, [&](FTObject& i) { i.ChangeShadow(on, color, offset, blur, opacity, angle); });
}

void FTParagraph::ChangeShadow(int start, int end, bool on, const QColor& color, double offset, double blur,
                               double opacity, double angle) {
    changeRange(start, end, false,
                [&](FTObject& i) { i.ChangeShadow(on, color, offset, blur, opacity, angle); });
}

void FTParagraph::changeSize(int size) {
    changeAll(true, [&](FTObject& i) { run(i).changeSize(size); });
}

void FTParagraph::changeSize(int start, int end, int size) {
    changeRange(start, end, true, [&](FTObject& i) { run(i).changeSize(size); });
}

void FTParagraph::changeStyle(int styleCode, bool on) {
    changeAll(false, [&](FTObject& i) { i.changeStyle(styleCode, on); });
}

void FTParagraph::changeStyle(int start, int end, int styleCode, bool on) {
    changeRange(start, end, false, [&](FTObject& i) { i.changeStyle(styleCode, on); });
}

void FTParagraph::changeToLowerCase() {
    changeAll(true, [](FTObject& i) { run(i).changeToLowerCase(); });
}

void FTParagraph::changeToLowerCase(int start, int end) {
    changeRange(start, end, true, [](FTObject& i) { run(i).changeToLowerCase(); });
}

void FTParagraph::changeToUpperCase() {
    changeAll(true, [](FTObject& i) { run(i).changeToUpperCase(); });
}

void FTParagraph::changeToUpperCase(int start, int end) {
    changeRange(start, end, true, [](FTObject& i) { run(i).changeToUpperCase(); });
}

void FTParagraph::changeToTitleCase() {
    // Each run gets an empty context here, whereas the range form tells its first run what stands
    // in front of it.
    changeAll(true, [](FTObject& i) { run(i).changeToTitleCase(QString()); });
}

// Written out rather than passed to changeRange, because the first run needs the character before
// the range, which is known only once the cuts are made.
void FTParagraph::changeToTitleCase(int start, int end) {
    int first, last;
    if (!setupChange(start, end, first, last))
        return;
    QString context;
    if (first >= 1) {
        if (FTStyleRun* before = asRun(items[first - 1])) {
            // The last character, whole even when it lies outside the basic plane.
            const QString text = before->getText(false);
            // QString counts UTF-16 units, so a character outside the basic plane takes two and
            // ends in a low surrogate. "ab" gives "b", while a text ending in an emoji gives its
            // last two units. An empty text gives an empty context.
            const bool pair = text.size() >= 2 && text.back().isLowSurrogate();
            context = text.right(pair ? 2 : 1);
        }
    }
    unshareRuns(first, last);
    for (int i = first; i <= last && i < getItemCount(); ++i) {
        if (FTStyleRun* r = asRun(items[i])) {
            // Only the item at first gets the context. If that item is not a run, the context goes
            // unused.
            r->changeToTitleCase(i == first ? context : QString());
        }
    }
}

void FTParagraph::makeFontBigger() {
    changeAll(true, [](FTObject& i) { run(i).makeFontBigger(); });
}

void FTParagraph::makeFontBigger(int start, int end) {
    changeRange(start, end, true, [](FTObject& i) { run(i).makeFontBigger(); });
}

void FTParagraph::makeFontSmaller() {
    changeAll(true, [](FTObject& i) { run(i).makeFontSmaller(); });
}

void FTParagraph::makeFontSmaller(int start, int end) {
    changeRange(start, end, true, [](FTObject& i) { run(i).makeFontSmaller(); });
}

void FTParagraph::removeHyperlinks() {
    changeAll(false, [](FTObject& i) { i.removeHyperlinks(); });
}

void FTParagraph::removeHyperlinks(int start, int end) {
    changeRange(start, end, false, [](FTObject& i) { i.removeHyperlinks(); });
}

void FTParagraph::updateWithStyle(const FTCharacterStyle* style) {
    changeAll(true, [&](FTObject& i) { run(i).updateWithStyle(style); });
}

void FTParagraph::updateWithStyle(int start, int end, const FTCharacterStyle* style) {
    changeRange(start, end, true, [&](FTObject& i) { run(i).updateWithStyle(style); });
}

void FTParagraph::copyStyleAtOffset(int offset, FTStyleRun& target) {
    // The target is left as it was when the offset finds no item or finds one that is not a run.
    updatePositions(false);
    int i, k;
    findRunItem(offset, i, k);
    if (i < 0 || i >= getItemCount())
        return;
    if (FTStyleRun* source = asRun(items[i]))
        source->copyStyleData(target);
}

// ---- spelling marks and word count ----

void FTParagraph::spellCheckParagraph(bool update) {
    if (getLength() == 0)
        return;
    // composeLines checks the spelling while this flag is set, so it is lowered before the work
    // starts.
    spellingDirty = false;
    const QString text = getText(false);
    if (text.trimmed().isEmpty())
        return;
    // The checker's answer replaces the old marks, so these are taken off first; the flag
    // remembers that the lines must change even if no new word comes back.
    bool cleared = false;
    for (int i = 0; i < getItemCount(); ++i) {
        if (FTStyleRun* r = asRun(items[i]); r && r->misspelled) {
            unshareRuns(i, i);
            r->changeMisspelledWord(false);
            cleared = true;
        }
    }
    // Without a control there is no checker: the list is empty and only the clearing above takes
    // effect.
    const std::vector<FTSpellCheckWord> words =
        parentControl ? parentControl->callSpellCheckParagraphEvent(text) : std::vector<FTSpellCheckWord>();
    for (const FTSpellCheckWord& word : words)
        changeMisspelledWord(word.wordStart, word.wordEnd, true);
    // Marks that went away must leave the lines as surely as new ones reach them.
    if (!words.empty() || cleared) {
        optimizeParagraph();
        makeDirty();
        // composeLines passes false, so a check made during composition does not ask the control
        // for an update.
        if (update && parentControl)
            parentControl->update(true, true);
    }
}

// Looks from the item holding the first offset onwards for a run whose mark differs. If there is
// none, it returns without splitting anything; at the first one it changes the whole range in one
// go and stops.
void FTParagraph::changeMisspelledWord(int first, int last, bool misspelled) {
    updatePositions(false);
    int i, k;
    findRunItem(first, i, k);
    if (i < 0 || i >= getItemCount())
        return;
    for (int j = i; j < getItemCount(); ++j) {
        FTStyleRun* r = asRun(items[j]);
        if (!r || r->misspelled == misspelled)
            continue;
        int from, to;
        if (setupChange(first, last, from, to)) {
            unshareRuns(from, to);
            for (int n = from; n <= to && n < getItemCount(); ++n) {
                if (FTStyleRun* target = asRun(items[n]))
                    target->changeMisspelledWord(misspelled);
            }
        }
        return;
    }
}

void FTParagraph::clearMisspelledIndicators() {
    for (int i = 0; i < getItemCount(); ++i) {
        if (FTStyleRun* r = asRun(items[i]); r && r->misspelled) {
            // Each marked run is unshared just before it changes; unmarked runs stay shared with
            // the lines.
            unshareRuns(i, i);
            r->changeMisspelledWord(false);
        }
    }
    makeDirty();
}

void FTParagraph::makeSpellingDirty() {
    if (!parentControl || !parentControl->SpellCheckWhileTyping())
        return;
    // An empty paragraph has nothing to check, so its flag is lowered rather than raised. The
    // check itself waits for composeLines.
    spellingDirty = getLength() > 0;
}

int FTParagraph::getWordCount() const {
    return FTUtilities::countWords(textView(false));
}
