// Line breaking, tab placement and the paragraph's pixel widths.

#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTTextMeasurer.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/items/FTItemSupport.h"
#include "engine/items/FTPicture.h"
#include "engine/items/FTStyleRun.h"
#include "engine/items/FTTab.h"
#include "engine/layout/FTLine.h"
#include "engine/layout/FTParagraphProxy.h"
#include "engine/paragraph/FTItemKinds.h"
#include "engine/paragraph/FTParagraph.h"
#include "engine/paragraph/FTParagraphDocumentServices.h"
#include "engine/paragraph/FTTabStop.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using namespace FTItemKinds;

namespace {

// A column narrower than a pixel (margins that reach across the text column) still takes the
// paragraph, one piece per line, so that no character is left off every line.
constexpr double kMinimumLineWidth = 1.0;

// Characters that may stand at the start of a line only when nothing else follows them: blanks and
// control characters, but not tabs and pictures, which are content of the line.
bool isLeadingBlank(QChar c) {
    return c.unicode() <= 32 && c.unicode() != 9 && c.unicode() != 0;
}

bool isBlankCode(QChar c) {
    return c.unicode() <= 32;
}

bool isVisible(QChar c) {
    return c.unicode() > 32;
}

// Once a paragraph's lines are broken, its short runs give back what only breaking them needed.
// Drawing measures a part of a run only where something follows it on its line: such a run keeps
// the widths composing measured.
void giveBackBreakingMeasures(const FTParagraph::ItemList& items, const FTParagraph::LineList& lines) {
    // Most compositions leave nothing to give back: a paragraph of one line has no run broken
    // inside (nearly always), and a keystroke in a long run keeps its measures. The lines are only
    // looked through when there is something.
    if (lines.size() < 2 || std::none_of(items.begin(), items.end(), [](const FTParagraph::ItemPtr& item) {
            const FTStyleRun* run = asRun(item.get());
            return run && run->holdsBreakingMeasures();
        }))
        return;
    FTSmallVector<const FTObject*, 4> drawnByWidth;
    for (const auto& line : lines) {
        for (int i = 0; i + 1 < line->getItemCount(); ++i) {
            const FTLine::Entry& entry = line->getEntry(i);
            if (entry.isPart())
                drawnByWidth.push_back(entry.item.get());
        }
    }
    std::sort(drawnByWidth.begin(), drawnByWidth.end(), std::less<const FTObject*>());
    for (const auto& item : items) {
        if (FTStyleRun* run = asRun(item.get()))
            run->linesBroken(std::binary_search(drawnByWidth.begin(), drawnByWidth.end(), item.get(),
                                                std::less<const FTObject*>()));
    }
}

// Whether the items from `from` (its characters from `first` on) to the paragraph's end are style
// runs so much narrower together than `room`, by the summed advances of their characters, each in
// its own font, that measuring them could not fill it.
//
// Why the line then ends where measuring would end it: measuring adds each run's width to x, which is
// below the line's width where the runs start (room = width - x), and ends the line before the
// paragraph's end only where x reaches the width (x >= width, with x == width ending it behind the
// run just added; for the line's first run, its rest w >= width). Each run measures at most
// kAdvanceSpread * S + kAdvanceSlack for its summed advances S, the bound the one-run shortcut rests
// on, and no run's width is negative, so every sum measuring forms is at most
// x + kAdvanceSpread * (S1 + ... + Sk) + k * kAdvanceSlack for the k runs. The advances are kept
// strictly below the limit that makes this less than the width: then no comparison holds (not even
// x == width in front of a run that measures nothing), and the line takes the rest of the paragraph.
bool restClearlyNarrowerThan(const FTParagraph::ItemList& items, int from, int first, double room) {
    const int count = static_cast<int>(items.size());
    const double limit = (room - (count - from) * FTStyleRun::kAdvanceSlack) / FTStyleRun::kAdvanceSpread;
    if (!(limit > 0.0))
        return false;
    // Whether each is a run of characters that add up is known without summing anything.
    for (int i = from; i < count; ++i) {
        FTStyleRun* run = asRun(items[static_cast<size_t>(i)].get());
        if (!run || !run->breaksByAdvances(i == from ? first : 1))
            return false;
    }
    double sum = 0.0;
    for (int i = from; i < count; ++i) {
        FTStyleRun* run = asRun(items[static_cast<size_t>(i)].get());
        sum += run->summedAdvances(i == from ? first : 1, limit - sum);
        // Also false for advances that tell nothing (not a number).
        if (!(sum < limit))
            return false;
    }
    return true;
}

// Runs of one font side by side learn together, from one shaping of their texts, whether their
// widths are what the advances of their characters add up to, rather than each being measured on its
// own, and parts of it again and again, as lines are broken. A paragraph whose runs' advances add up
// to less than its first line is most likely one line long, whose runs are measured once each.
void learnWhichRunsAddUp(const FTParagraph::ItemList& items, double firstLineWidth) {
    if (items.size() < 2)
        return;
    double sum = 0.0;
    for (const auto& item : items) {
        FTStyleRun* run = asRun(item.get());
        if (!run) {
            sum = firstLineWidth;
            break;
        }
        sum += run->summedAdvances(1, firstLineWidth - sum);
        if (!(sum < firstLineWidth))
            break;
    }
    if (sum < firstLineWidth)
        return;
    FTSmallVector<FTStyleRun*, 8> runs;
    for (const auto& item : items)
        runs.push_back(asRun(item.get()));
    FTStyleRun::learnAddingUp(runs.data(), runs.size());
}

} // namespace

// ---- composition ----

void FTParagraph::composeLines() {
    // A new layout of every paragraph (another width) leaves each paragraph as it is until it is composed:
    // then it forgets what it measured, as marking it would have had it done.
    const FTParagraphDocumentServices* document = paragraphDocument();
    const bool newLayout = document && document->getLayoutGeneration() != composedGeneration;
    if (!dirty && !newLayout)
        return;
    // Widths that came and went while it waited leave lines broken for the width of now as they are.
    if (!dirty && linesFitLayout())
        return;
    if (newLayout) {
        forgetMeasures();
        positionsChanged = true;
        characterInsertionPoint = -1;
        hintOpen = false;
        keptAtEnd = 0;
    }
    optimizeParagraph();
    dirty = false;
    if (spellingDirty)
        spellCheckParagraph(false);
    clearProxies(-1);

    const bool singleView = parentControl && parentControl->isSingleViewMode();
    const LineLayout layout{getFirstLineWidth(1.0), getWrapWidth(), getAlignment(), singleView};
    int restartLine = 0;
    int running = 1;
    // Lines broken for another width, alignment or view are never kept.
    if (characterInsertionPoint >= 0 && !lines.empty() && layout == composedLayout) {
        int hinted = 0;
        int offsetInLine = 0;
        findLine(0, characterInsertionPoint, true, hinted, offsetInLine);
        // An insertion can pull words back onto the line before the hinted one.
        restartLine = std::max(hinted - 1, 0);
        running = getLineLength(0, restartLine - 1) + 1;
        // The kept lines must still lie within the paragraph; otherwise every line is broken again.
        if (running - 1 > getLength()) {
            restartLine = 0;
            running = 1;
        }
        // A kept line shares the runs it holds whole with the paragraph: one that changed in place
        // (a neighbour merged into it) leaves the line's characters behind.
        for (int i = 0; i < restartLine; ++i) {
            if (!lines[static_cast<size_t>(i)]->holdsItemsIntact()) {
                restartLine = 0;
                running = 1;
                break;
            }
        }
    }
    // The old lines past the change: once the new lines reach the unchanged text at the end of the
    // paragraph at the start of one of them, that line and every one after it come out as they were,
    // only moved by what the change added or took away. Tabs take their places from the line they
    // stand on, so a paragraph with tabs is broken to its end.
    const int shift = getLength() - composedLength;
    const int unchangedFrom = getLength() - keptAtEnd + 1;
    // The old lines from the restart on leave the paragraph's list, but live until the new ones are
    // made, so that no new line takes an old one's place in memory and passes for a line kept.
    LineList previous;
    const size_t firstDropped = std::min(static_cast<size_t>(restartLine), lines.size());
    for (size_t i = firstDropped; i < lines.size(); ++i)
        previous.push_back(std::move(lines[i]));
    clearLines(restartLine - 1);
    // Those that may be taken over: previous[belowFrom ..], the first old line never.
    size_t belowFrom = previous.size();
    if (characterInsertionPoint >= 0 && !singleView && keptAtEnd > 0 && layout == composedLayout &&
        static_cast<int>(firstDropped + previous.size()) > std::max(restartLine, 1) && !hasTabs())
        belowFrom = static_cast<size_t>(std::max(restartLine, 1)) - firstDropped;
    updatePositions(false);

    composedLayout = layout;
    if (document) {
        composedGeneration = document->getLayoutGeneration();
        composedMeasureGeneration = document->getMeasureGeneration();
    }
    const size_t firstNewLine = lines.size();
    // After a new line: true when the lines below were taken over and breaking is done.
    // Once taken over (moved into the paragraph's list), the lines below are never looked at again.
    auto takeOverBelow = [&]() {
        if (belowFrom >= previous.size() || running < unchangedFrom)
            return false;
        const int oldStart = running - shift;
        const auto below = previous.begin() + static_cast<std::ptrdiff_t>(belowFrom);
        const auto found = std::lower_bound(below, previous.end(), oldStart,
                                            [](const std::unique_ptr<FTLine>& line, int start) {
                                                return line->getParagraphOffset() < start;
                                            });
        if (found == previous.end() || (*found)->getParagraphOffset() != oldStart)
            return false;
        if (!std::all_of(found, previous.end(),
                         [](const std::unique_ptr<FTLine>& line) { return line->holdsItemsIntact(); }))
            return false;
        for (auto it = found; it != previous.end(); ++it) {
            (*it)->moveTo((*it)->getParagraphOffset() + shift);
            lines.push_back(std::move(*it));
        }
        belowFrom = previous.size();
        return true;
    };
    size_t trimmedUpTo = 0;
    if (!singleView)
        learnWhichRunsAddUp(items, std::max(layout.firstLineWidth, kMinimumLineWidth));
    LineBreaking breaking;
    for (int i = getItemCount() - 1; i >= 0 && breaking.lastTab < 0; --i) {
        if (isTab(*items[i]))
            breaking.lastTab = i;
    }
    breaking.runsFrom = getItemCount();
    while (breaking.runsFrom > 0 && isRun(*items[breaking.runsFrom - 1]))
        --breaking.runsFrom;
    if (singleView) {
        lines.clear();
        int offset = 1;
        if (auto line = parseLine(offset, 0.0, breaking))
            lines.push_back(std::move(line));
        trimmedUpTo = lines.size();
    } else {
        bool done = false;
        if (restartLine == 0) {
            if (auto line =
                    parseLine(running, std::max(getFirstLineWidth(1.0), kMinimumLineWidth), breaking)) {
                lines.push_back(std::move(line));
                trimmedUpTo = lines.size();
                done = takeOverBelow();
            }
        }
        if (!lines.empty() && !done) {
            const double width = std::max(getWrapWidth(), kMinimumLineWidth);
            while (auto line = parseLine(running, width, breaking)) {
                lines.push_back(std::move(line));
                trimmedUpTo = lines.size();
                if (takeOverBelow())
                    break;
            }
        }
    }

    if (lines.empty()) {
        // The placeholder line of a paragraph without characters.
        auto line = std::make_unique<FTLine>(this, 0);
        line->addObject(items.empty() ? std::make_shared<FTStyleRun>(parentControl, true)
                                      : cloneItem(items.front()));
        line->computeDecent();
        lines.push_back(std::move(line));
    }

    if (lines.size() == 1) {
        lines.front()->setLineType(LineTypeOnly);
    } else {
        lines.front()->setLineType(LineTypeFirst);
        lines.back()->setLineType(LineTypeLast);
    }
    // Lines kept or taken over were trimmed when they were broken.
    for (size_t i = std::min(firstNewLine, lines.size());
         i < std::max(trimmedUpTo, size_t(1)) && i < lines.size(); ++i)
        lines[i]->trim(getAlignment());
    // The placeholder line numbers its items from 0; a run it shares keeps the paragraph's
    // numbering, which reads the same for an empty item (none of its positions lies inside it, and
    // the selection tests of an empty paragraph do not look at them).
    if (lines.front()->getParagraphOffset() == 0)
        updatePositions(true);
    computeHeight();
    giveBackBreakingMeasures(items, lines);
    characterInsertionPoint = -1;
    hintOpen = true;
    composedLength = getLength();
    keptAtEnd = composedLength;
}

bool FTParagraph::linesMayFitLater() const {
    const FTParagraphDocumentServices* document = paragraphDocument();
    return !dirty && !lines.empty() && document && document->getLayoutGeneration() != composedGeneration &&
           document->getMeasureGeneration() == composedMeasureGeneration && !hasTabs();
}

bool FTParagraph::linesFitLayout() {
    const FTParagraphDocumentServices* document = paragraphDocument();
    if (dirty || lines.empty() || !document)
        return false;
    // A window's width can change and come back while the paragraph is out of the list (a scroll bar
    // that goes with the text and comes back with the Undo): its lines still fit. Tabs take their places
    // from the tab stops a width brought, so a paragraph with tabs fits only the layout it was composed in.
    const unsigned generation = document->getLayoutGeneration();
    if (generation != composedGeneration &&
        (document->getMeasureGeneration() != composedMeasureGeneration || hasTabs()))
        return false;
    // The cached width may be that of another document or of a width it had while out of the list.
    wrapWidthCache = -1.0;
    const bool singleView = parentControl && parentControl->isSingleViewMode();
    if (LineLayout{getFirstLineWidth(1.0), getWrapWidth(), getAlignment(), singleView} != composedLayout)
        return false;
    composedGeneration = generation;
    return true;
}

void FTParagraph::computeHeight() {
    double sum = 0.0;
    for (const auto& line : lines)
        sum += line->getHeight(1.0);
    height = sum + getBeforeParagraphSpaceLength() + getAfterParagraphSpaceLength();
}

void FTParagraph::setComposeLinesHint(int offset) {
    if (hintOpen) {
        characterInsertionPoint = std::max(offset, -1);
        hintOpen = false;
    } else if (characterInsertionPoint >= 0) {
        characterInsertionPoint = offset < 0 ? -1 : std::min(characterInsertionPoint, offset);
    }
}

std::unique_ptr<FTLine> FTParagraph::parseLine(int& offset, double width, LineBreaking& breaking) {
    if (parentControl && parentControl->isSingleViewMode()) {
        if (items.empty() || getLength() == 0)
            return nullptr;
        const int last = getItemCount() - 1;
        return getSubRun(1, 0, 1, last, items[last]->getLength());
    }
    if (width <= 0)
        return nullptr;
    int startItem = -1;
    int startOffset = -1;
    findRunItemFrom(offset, breaking.fromItem, startItem, startOffset);
    if (startItem < 0)
        return nullptr;
    populateTabs(startItem, startOffset, breaking);
    int endItem = startItem;
    int endOffset = startOffset;
    findEndPosition(startItem, startOffset, endItem, endOffset, width, breaking);
    trimEndPosition(startItem, startOffset, endItem, endOffset);
    // Instead of starting the next line past leading blanks (which would leave them on no line, or
    // show them twice), they hang at the end of this one; right-aligned lines keep them in front.
    if (getAlignment() != AlignmentRight)
        hangFollowingBlanks(endItem, endOffset);
    if (endItem < startItem || (endItem == startItem && endOffset < startOffset)) {
        endItem = startItem;
        endOffset = startOffset;
    }
    // Tabs that hang behind the line's end with its blanks stand past the margin, where the walk for
    // breaking the line stopped: they are placed too, so that the line measures what it holds.
    placeHangingTabs(endItem, endOffset, breaking);
    auto line = getSubRun(offset, startItem, startOffset, endItem, endOffset);
    if (line->getLength() <= 0)
        return nullptr;
    offset += line->getLength();
    breaking.fromItem = endItem;
    return line;
}

void FTParagraph::findEndPosition(int startItem, int startOffset, int& endItem, int& endOffset, double width,
                                  const LineBreaking& breaking) {
    FTObject& start = *items[startItem];
    // Past a run's first line, measuring the rest of the run for every line would cost the square of
    // the run's length. Where the summed advances say that the line ends inside the run, its end is
    // sought (and confirmed by measuring the line) first; only a rest that fits after all is measured.
    // So is a long run's first line: measuring the whole of it would cost as much as shaping the
    // paragraph at every keystroke in front of its second line. Shorter runs, most of which end on
    // their first line, are measured whole, without summing their advances.
    constexpr int kLongRun = 512;
    if (startOffset > 1 || (startOffset == 1 && start.getLength() >= kLongRun)) {
        FTStyleRun* run = asRun(&start);
        if (run && run->advancesReach(startOffset, width)) {
            const int end = run->seekEndPosition(startOffset, FTItemSupport::truncated(width));
            if (end < run->getLength()) {
                endItem = startItem;
                endOffset = end;
                return;
            }
        }
    }
    // A paragraph's last run (or the rest of it) far narrower than the line by its advances ends the
    // line where measuring it would end it; most paragraphs of a text file are such a run, and
    // measuring them would shape every one of them at loading. One whose advances pass the line is
    // cut without shaping the whole of it first: its widths only grow as characters are added, so
    // seeking the end finds the whole rest where the whole rest fits, as measuring it would; the
    // advances only spare the measurement of a text that most likely does not fit.
    if (startItem == getItemCount() - 1) {
        if (FTStyleRun* run = asRun(&start); run && run->clearlyNarrowerThan(width, startOffset)) {
            endItem = startItem;
            endOffset = run->getLength();
            return;
        } else if (run && run->advancesPass(width, startOffset)) {
            endItem = startItem;
            endOffset = run->seekEndPosition(startOffset, FTItemSupport::truncated(width));
            return;
        }
    } else if (restClearlyNarrowerThan(items, startItem, startOffset, width)) {
        // The same across several runs: a Markdown paragraph is mostly coloured into a few, each
        // of which measuring would shape only to learn that the line holds them all.
        endItem = getItemCount() - 1;
        endOffset = items[endItem]->getLength();
        return;
    }
    // The tabs of a row end the line as lone tabs would: at the first that reaches its width.
    const auto tabsReach = [&](const FTTab& tab, int from, double& x) {
        for (int k = from; k <= tab.getTabCount(); ++k) {
            x += tab.getTabWidth(k, 1.0, x);
            if (x >= width)
                return k;
        }
        return 0;
    };
    double x = 0.0;
    if (const FTTab* tab = asTab(&start); tab && tab->getTabCount() > 1) {
        if (const int k = tabsReach(*tab, std::max(startOffset, 1), x)) {
            endItem = startItem;
            endOffset = k;
            return;
        }
    } else if (const double w = start.getWidth(startOffset, start.getLength(), 1.0, 0.0); w >= width) {
        endItem = startItem;
        if (isPicture(start))
            endOffset = 1;
        else
            endOffset = start.seekEndPosition(startOffset, FTItemSupport::truncated(width));
        return;
    } else {
        x = w;
    }
    // Behind the last tab or picture of the line, or behind a first run whose characters do not add
    // up, the runs to the paragraph's end may be as clearly narrower than what is left of the line:
    // what stands in front of them is measured into x.
    const int runsFrom = std::max(breaking.runsFrom, startItem + 1);
    for (int i = startItem + 1; i < getItemCount(); ++i) {
        if (i == runsFrom && restClearlyNarrowerThan(items, i, 1, width - x)) {
            endItem = getItemCount() - 1;
            endOffset = items[endItem]->getLength();
            return;
        }
        FTObject& item = *items[i];
        if (const FTTab* tab = asTab(&item); tab && tab->getTabCount() > 1) {
            if (const int k = tabsReach(*tab, 1, x)) {
                endItem = i;
                endOffset = k;
                return;
            }
            continue;
        }
        const double before = x;
        x += item.getWidth(1.0, x);
        if (x >= width) {
            endItem = i;
            if (x == width) {
                endOffset = item.getLength();
            } else {
                const double room = width - before;
                endOffset = item.seekEndPosition(1, FTItemSupport::truncated(room));
                // A run holds at least one character only where it starts the line; here a first
                // character that does not fit (and is no blank, which may hang) goes to the next line.
                if (endOffset >= 1 && isRun(item) && item.getText(1, 1) != QStringLiteral(" ") &&
                    item.getWidth(1, 1, 1.0, before) > room)
                    endOffset = 0;
                if (endOffset == 0) {
                    endItem = i - 1;
                    endOffset = items[i - 1]->getLength();
                }
            }
            return;
        }
    }
    endItem = getItemCount() - 1;
    endOffset = items[endItem]->getLength();
}

void FTParagraph::hangFollowingBlanks(int& endItem, int& endOffset) const {
    const QString text = getText(true);
    const int n = static_cast<int>(text.size());
    const int t = getPosition(endItem, endOffset);
    int p = t; // characters 1 .. p end the line
    while (p < n && isLeadingBlank(text.at(p)))
        ++p;
    if (p == t || p >= n)
        return; // nothing to hang, or only blanks follow: they form the next line
    getIndexOffsetFromPositionFrom(p, endItem, endItem, endOffset);
}

void FTParagraph::trimEndPosition(int startItem, int startOffset, int& endItem, int& endOffset) const {
    const QString text = getText(true);
    const int n = static_cast<int>(text.size());
    const int t = getPosition(endItem, endOffset);
    if (t >= n || t < 1)
        return;
    if (text.at(t).unicode() == 0)
        return; // a picture follows: the line breaks in front of it
    const int alignment = getAlignment();
    const int lineStart = getPosition(startItem, startOffset);
    int end = t;
    if (alignment == AlignmentLeft && isBlankCode(text.at(t - 1))) {
        // A tab that reaches the margin hangs there with the blanks and tabs after it, as a blank that
        // reaches it does: otherwise a wider line, on which the blank in front of a row of tabs no longer
        // reaches the margin but its first tab does, would send the rest of the row to the next line, and
        // need more lines than a narrower one. A row of tabs that opens the line goes on over the next
        // lines instead, as the indent of the text that follows it.
        if (text.at(t - 1) == QLatin1Char('\t') &&
            std::all_of(text.begin() + (lineStart - 1), text.begin() + (t - 1),
                        [](QChar c) { return c == QLatin1Char('\t'); }))
            return;
        // The blanks after the end hang at the end of the line, up to the next visible character;
        // a picture is content and stays for the next line.
        int p = t;
        while (p < n && isBlankCode(text.at(p)) && text.at(p).unicode() != 0)
            ++p;
        if (p >= n || !isVisible(text.at(p)))
            return;
        end = p;
    } else {
        int b = -1;
        for (int p = t; p >= lineStart; --p) {
            if (isBlankCode(text.at(p - 1))) {
                b = p;
                break;
            }
        }
        if (b < 0)
            return; // one word fills the line: it breaks inside the word
        if (alignment == AlignmentRight) {
            end = b;
            for (int p = b - 1; p >= lineStart; --p) {
                if (isVisible(text.at(p - 1))) {
                    end = p;
                    break;
                }
            }
        } else {
            end = b;
        }
    }
    if (end == t)
        return;
    getIndexOffsetFromPositionFrom(end, startItem, endItem, endOffset);
}

std::unique_ptr<FTLine> FTParagraph::getSubRun(int paragraphOffset, int startItem, int startOffset,
                                               int endItem, int endOffset) {
    auto line = std::make_unique<FTLine>(this, paragraphOffset);
    // A run the line holds only part of is referred to with the part's range: no copy of the run or
    // of its text is made for the line.
    auto addCut = [&](const ItemPtr& item, int first, int last) {
        if (isRun(*item))
            line->addPart(item, first, last);
        else if (const FTTab* tab = asTab(item.get()); tab && (first > 1 || last < tab->getTabCount()))
            // The line holds its own tabs of a row that goes on over the next line, with their places.
            line->addObject(tab->cloneTabs(first, last));
        else
            line->addObject(cloneItem(item));
    };
    if (startItem == endItem) {
        addCut(items[startItem], startOffset, endOffset);
        return line;
    }
    addCut(items[startItem], startOffset, items[startItem]->getLength());
    for (int i = startItem + 1; i < endItem; ++i)
        line->addObject(cloneItem(items[i]));
    if (endOffset >= 1)
        addCut(items[endItem], 1, endOffset);
    return line;
}

FTParagraph::ItemPtr FTParagraph::cloneItem(const ItemPtr& item) const {
    // Lines share the paragraph's own tabs, pictures and the runs they hold whole: the positions,
    // drawn places and measures the lines give them are the paragraph's, and a line starts such an
    // item where the paragraph does, so it numbers it alike. What a line changes on a run (trim) it
    // changes on a copy of its own, and a run the paragraph changes in place it first hands to its
    // lines as a copy (unshareRuns).
    if (isPicture(*item) || isTab(*item) || isRun(*item))
        return item;
    return item->clone();
}

void FTParagraph::unshareRuns(int first, int last) const {
    // Without lines nothing shares the runs (a part of a paragraph that Replace All edits on its own).
    if (lines.empty())
        return;
    std::vector<int> indices;
    for (int i = std::max(first, 0); i <= last && i < getItemCount(); ++i)
        indices.push_back(i);
    unshareRunsAt(indices);
}

void FTParagraph::unshareRunsAt(const std::vector<int>& indices) const {
    // A line holding a run, whole or in part, keeps its count above one: a run with no other holder
    // needs nothing.
    std::vector<const FTObject*> shared;
    for (const int i : indices) {
        if (i < 0 || i >= getItemCount())
            continue;
        const ItemPtr& item = items[static_cast<size_t>(i)];
        if (item.use_count() > 1 && (isRun(*item) || isTab(*item)))
            shared.push_back(item.get());
    }
    if (shared.empty())
        return;
    std::sort(shared.begin(), shared.end(), std::less<const FTObject*>());
    // One copy of a run for all the lines that hold parts of it.
    std::vector<ItemPtr> copies;
    for (const auto& line : lines)
        line->keepCopiesOf(shared, copies);
}

bool FTParagraph::isSpace(const QString& s) {
    return s.isEmpty() || s.at(0).unicode() <= 32;
}

void FTParagraph::clearLines(int lastKept) {
    const int keep = std::max(lastKept + 1, 0);
    if (keep < getLineCount())
        lines.resize(static_cast<size_t>(keep));
}

int FTParagraph::isPreviousItemTab(int index) const {
    if (index <= 0)
        return 0;
    for (int i = std::min(index, getItemCount()) - 1; i >= 0; --i) {
        FTObject& item = *items[i];
        if (isRun(item)) {
            if (item.getLength() > 0)
                return 0;
        } else if (const FTTab* tab = asTab(&item)) {
            const double scale = parentControl ? parentControl->getDisplayScale() : 1.0;
            return FTItemSupport::truncated(tab->getTabWidth(tab->getTabCount(), scale, 0.0));
        }
    }
    return 0;
}

// ---- widths and lengths ----

namespace {

double marginWidthOf(FTParagraphDocumentServices* document) {
    return document ? document->getMarginWidth() : 0.0;
}

// The least room a tab leaves before the text after it: the width of a blank in the control's default font,
// whose metrics the tab takes.
double tabGap(const FTControlServices* control) {
    if (!control)
        return 0.0;
    const FTFontDescription font{control->DefaultFont(), static_cast<double>(control->DefaultFontSize())};
    return FTUtilities::getStringWidth(QStringLiteral(" "), font, 1.0, &control->getTextMeasurer());
}

} // namespace

double FTParagraph::getWrapWidth() {
    if (wrapWidthCache == -1.0)
        wrapWidthCache = (marginWidthOf(paragraphDocument()) - getLeftMargin() - getRightMargin()) * 72.0;
    return wrapWidthCache;
}

double FTParagraph::getFirstLineWidth(double scale) const {
    return (marginWidthOf(paragraphDocument()) - getLeftMargin() - getRightMargin() - getFirstIndent()) *
           72.0 * scale;
}

double FTParagraph::getFirstIndentWidth(double scale) const {
    return FTUtilities::getScaledLength(getFirstIndent(), scale, 72.0);
}

double FTParagraph::getLeftMarginWidth() const {
    return getLeftMargin() * 72.0;
}

double FTParagraph::getRightMarginWidth() const {
    return getRightMargin() * 72.0;
}

// These follow from the attributes and the items, and every change of those comes with a reset
// before the next reading: worked out at each reading rather than kept in every paragraph.
double FTParagraph::getBeforeParagraphSpaceLength() {
    return getBeforeParagraphSpace() * 72.0;
}

double FTParagraph::getAfterParagraphSpaceLength() {
    return getAfterParagraphSpace() * 72.0;
}

double FTParagraph::getSingleLineWidth() {
    double sum = 0.0;
    for (const auto& item : items) {
        // Each tab measured as a lone tab measures here.
        if (const FTTab* tab = asTab(item.get()); tab && tab->getTabCount() > 1) {
            for (int k = 1; k <= tab->getTabCount(); ++k)
                sum += tab->getTabWidth(k, 1.0, 0.0);
        } else {
            sum += item->getWidth(1.0, 0.0);
        }
    }
    return sum;
}

// ---- tab stops ----

double FTParagraph::findTabStop(double x) {
    // The stops are in position order: a line of many tabs over many stops looks each one up in O(log n).
    const auto& stops = getTabStops();
    const auto beyond = std::partition_point(
        stops.begin(), stops.end(), [x](const auto& stop) { return !(stop->getTabStop() * 72.0 > x); });
    if (beyond != stops.end())
        return (*beyond)->getTabStop();
    return marginWidthOf(paragraphDocument());
}

void FTParagraph::populateTabs(int startItem, int startOffset, LineBreaking& breaking) {
    TabWalk& walk = breaking.tabWalk;
    // Only tabs take anything from this walk: without one ahead, nothing need be measured, and
    // nothing behind the last one.
    walk.item = breaking.lastTab + 1;
    if (breaking.lastTab < startItem)
        return;
    // A tab parts the text before it from the text after it by a blank at least: a stop nearer than that is
    // passed over for the next one, or a column whose text ends just short of a stop would run into the next
    // column's text. (findTabStop takes the first stop strictly beyond the place it is given.)
    if (breaking.tabGap < 0.0)
        breaking.tabGap = tabGap(parentControl);
    // The walk ends with the item that reaches the widest a line may be. Breaking the line adds the same
    // widths, a tab's rounded up to whole pixels, so its sums are never below these and it ends the line
    // at that item or before it; the tabs behind it are placed by the walk of the line they go to. Walking
    // on to the paragraph's last tab for every line cost the square of the tabs of a long indented list.
    // Only tabs that hang behind a line's end with its blanks go further, and placeHangingTabs places them.
    const double width = std::max({getFirstLineWidth(1.0), getWrapWidth(), kMinimumLineWidth});
    FTObject& start = *items[startItem];
    walk.item = startItem;
    walk.tab = 1;
    walk.x = 0.0;
    if (FTTab* tab = asTab(&start)) {
        const int first = std::max(startOffset, 1);
        const double position = tabStopAfter(0.0, breaking.tabGap);
        tab->setTabPosition(first, position);
        walk.x = position * 72.0;
        walk.tab = first + 1;
    } else {
        walk.x = start.getWidth(startOffset, start.getLength(), 1.0, 0.0);
        ++walk.item;
    }
    walkTabs(breaking, breaking.lastTab, std::numeric_limits<int>::max(), width);
}

void FTParagraph::placeHangingTabs(int endItem, int endOffset, LineBreaking& breaking) {
    // The line holds tabs 1 .. endOffset of a row it ends in, and every tab before its last item.
    const bool endsInTabs = endItem <= breaking.lastTab && isTab(*items[endItem]);
    walkTabs(breaking, std::min(endItem, breaking.lastTab),
             endsInTabs ? endOffset : std::numeric_limits<int>::max(),
             std::numeric_limits<double>::infinity());
}

void FTParagraph::walkTabs(LineBreaking& breaking, int lastItem, int lastTab, double limit) {
    TabWalk& walk = breaking.tabWalk;
    // Each tab of a row is placed as a lone tab would be: from where the one before it ends.
    while (walk.item <= lastItem && walk.x < limit) {
        FTObject& item = *items[walk.item];
        if (FTTab* tab = asTab(&item)) {
            const int last =
                walk.item == lastItem ? std::min(lastTab, tab->getTabCount()) : tab->getTabCount();
            for (; walk.tab <= last && walk.x < limit; ++walk.tab) {
                const double position = tabStopAfter(walk.x, breaking.tabGap);
                tab->setTabPosition(walk.tab, position);
                walk.x = position * 72.0;
            }
            if (walk.tab <= tab->getTabCount())
                return;
        } else {
            walk.x += item.getWidth(1.0, 0.0);
        }
        ++walk.item;
        walk.tab = 1;
    }
}

double FTParagraph::tabStopAfter(double from, double gap) {
    return findTabStop(gap > 0.0 ? std::nextafter(from + gap, 0.0) : from);
}
