#pragma once

#include "engine/foundation/FTBase.h"
#include "engine/foundation/FTChunkedList.h"
#include "engine/foundation/FTInsertionOffset.h"
#include "engine/layout/FTDrawnSlice.h"

#include <cstdint>
#include <memory>
#include <vector>

class FTDocument;
class FTInsertionPoint;
class FTParagraph;
class FTParagraphProxy;
class FTPicture;
class QImage;
class QPainter;

// One composed page: the paragraph slices placed on it, top to bottom, and its index in the
// document's page list. In page view the document holds one page per printed page; in the other
// views one page holds a slice of every paragraph, the whole document as one continuous page. That
// page keeps each slice's height with it in a chunked list that sums the heights by chunk, so that
// drawing and hit testing find the slice at a y, and the y of a slice, without adding up every slice
// above it, and so that a paragraph that comes or goes opens or closes one slot; it remembers which
// slices its last drawing showed. A document has thousands of printed pages and they need none of
// that: a printed page is a plain list of its slices, trimmed to its length once it is filled. A page
// becomes the continuous page when it is filled outside page view or first asked for what only that
// page keeps.
//
// Lengths are pixels at the control's display scale, y measured from the top of the first slice.
// The first slice on a page is measured without its paragraph's space before, every other with it.
class FTPage : public FTBase {
public:
    // Slices belong to their paragraphs; a page lists them, and a slice takes itself off its page
    // when it is cleared, before its paragraph lets it go.
    using ProxyPtr = FTParagraphProxy*;

    explicit FTPage(FTControlServices* control);
    ~FTPage() override;

    FTPage(const FTPage&) = delete;
    FTPage& operator=(const FTPage&) = delete;

    // ---- filling ----

    // Appends the slice and tells it that it lies on this page.
    void addParagraph(ProxyPtr slice);
    // Empties the slice list without telling the slices.
    void clear();
    // Takes the first slice with the id out of the list without telling it; nothing when none has it.
    // The slot at the hint is looked at first.
    void removeProxy(int id, int slotHint = -1);
    // Takes the slice at the index out and clears it; nothing for an index outside the list.
    void removeParagraph(int index);
    void setAbsolutePage(int index) { absolutePage = index; }
    int getAbsolutePage() const { return absolutePage; }

    // ---- queries ----

    int getParagraphCount() const {
        return static_cast<int>(continuous ? continuous->slotList.size() : printed.size());
    }
    // None outside the list. Outside page view the slice's y position is brought up to date first.
    FTParagraphProxy* getParagraph(int index);
    int getPageLineCount() const;
    // The id of the first composed line on the page (FTLine::getId); -1 on an empty page or without
    // such a line.
    std::intptr_t getFirstLineId() const;
    bool containsPicture(const FTPicture& picture) const;
    // The first slice holding the picture sets x and y; 0 and 0 and false when none does.
    bool findPictureCoordinates(const FTPicture& picture, int& x, int& y) const;

    // ---- the continuous page's positions ----

    // Places every slice one below the other from the top margin, fills the block table and answers
    // the summed height.
    double computePositions();
    // The block of 25 slices holding y and, in base, the block's top.
    int findPositionSlot(int y, double& base) const;
    // The slice k with top(k) < y <= top(k) + height(k); 0 above the first, the last below the last.
    int findParagraphIndex(int y) const;
    // The top of the slice at the index.
    int findParagraphPosition(int index) const;
    // The heights of the blocks of 25 slices, each entry that of the block before it (the first 0).
    std::vector<int> getPositions() const;

    // ---- hit testing ----

    // The slice holding the point: in page view any slice, in the other views first the slices the
    // last drawing showed, then outwards from them.
    FTParagraphProxy* findParagraph(int x, int y, double scale, bool verticalOnly);
    bool isPointBeforeParagraphs(int y);
    bool isPointAfterParagraphs(int y);
    // Where the page's text begins and ends. An empty page stands where the text before it ends
    // (the document's start when no page before it holds text).
    FTInsertionOffset getBeginOffset() const;
    FTInsertionOffset getEndOffset() const;
    // True moves the caret to the page's beginning, false to its end.
    void setInsertionPointToEnd(bool atBeginning);

    // ---- dirty marking ----

    void markAllParagraphsDirty();
    void markVisibleNormalModeParagraphsDirty();
    int getStartParagraphNormalMode() const { return continuous ? continuous->startParagraphNormalMode : 0; }
    int getEndParagraphNormalMode() const { return continuous ? continuous->endParagraphNormalMode : 0; }
    void setNormalModeRange(int first, int last);

    // ---- drawing ----

    // The page in page view, onto g at x, y: straight onto it where the document's page picture
    // would be copied one to one, else into the picture and then copied (shrunk below a zoom of 1);
    // printing, straight onto the printer's page at the print scale. Given the height of the display
    // that g paints (the page's top at y on it), only the rows that come onto the display are
    // painted.
    void drawPageViewMode(QPainter& g, FTDocument& document, int x, int y, FTInsertionPoint* caret,
                          bool printing, double printScale, int displayHeight = 0);
    // The continuous page, in the document's page picture's area at x: straight onto g, or through the
    // picture below a zoom of 1. Only the slices that reach into the picture, plus two; those are
    // listed in drawn, when given, as the drawing placed them with the rows it painted. Lines whose
    // ink cannot reach g's clip are placed but not painted, so that a clip limits the drawing to the
    // rows that changed.
    //
    // Given the slices the last drawing drew and the ids of those that changed since (sorted), the
    // drawing is one of what changed: the changed slices are painted (the caller clips to their rows
    // and what they painted then); every other is the same drawing as then, painted again (all its
    // lines, clipped) only where the rows it painted then meet the clip, and otherwise neither painted
    // nor placed again.
    void drawNormalViewMode(QPainter& g, FTDocument& document, int x, int y, FTInsertionPoint* caret,
                            std::vector<FTDrawnSlice>* drawn = nullptr,
                            const std::vector<FTDrawnSlice>* before = nullptr,
                            const std::vector<int>* changed = nullptr);
    // The slices drawNormalViewMode draws at the vertical display position y, placed as it would place
    // them, without drawing anything.
    std::vector<FTDrawnSlice> normalViewSlices(FTDocument& document, int y);
    // Copies the page picture into g, shrunk when the scale is below 1.
    void drawPage(QPainter& g, const QImage& picture, int x, int y, double scale);

    // ---- what the document's composition of the continuous page uses to stay proportional to
    // the change ----

    // The slice in the slot as it stands, none for an empty slot or an index outside the list.
    FTParagraphProxy* getSlot(int index) const {
        return index >= 0 && index < getParagraphCount() ? sliceAt(index) : nullptr;
    }
    // An empty slot at the index for a paragraph that joined the document there.
    void insertVacantSlot(int index);

    // Takes the slice with the id out of the slot at the index, leaving the slot empty for the
    // paragraph's next slice; false when the slot holds another slice.
    bool vacateSlot(int index, int id);
    // Puts the slice into an empty slot and tells it its page; false when the slot is not empty.
    bool fillSlot(int index, ProxyPtr slice);
    // Gives an empty slot, whose paragraph waits to be composed, the height it is expected to take, so
    // that the positions below it and the page's length come near what they will be; false when the
    // slot is not empty. The slot stays empty, and counts as measured, until fillSlot.
    bool estimateSlot(int index, double height);
    // The empty slots without an estimated height.
    int getVacantSlotCount() const { return continuous ? continuous->vacantSlots : 0; }
    int getEstimatedSlotCount() const { return continuous ? continuous->estimatedSlots : 0; }
    // The height the positions count for the slot.
    double getSlotHeight(int index) const;
    // Whether the positions were computed for the present top margin and display scale and still
    // cover every slot.
    bool positionsCurrent() const;
    // The same, leaving aside the empty slots without an estimate.
    bool positionsMatchDisplay() const;
    // The slices a drawing of the continuous page at the vertical display position y shows (first to
    // end, two more below the last that reaches the picture's bottom); false when it shows none. In
    // top and bottom, the rows of the page (from the first slice's top) the picture covers.
    bool shownRange(FTDocument& document, int y, int& first, int& end, int& top, int& bottom) const;
    // Measures the slots first to last (and the first two, whose space before depends on their
    // place) again after their slices were replaced and answers the total. Every slice gets its y
    // position from the summed heights when it is next asked for.
    double updatePositions(int first, int last);
    double getTotalHeight() const { return continuous ? continuous->slotList.totalWeight() : 0.0; }

    // Gives a printed page's slice list back the room that filling it left over: pagination calls it
    // once a page is filled.
    void fitSlices();

private:
    // A slice and, on the continuous page, its height as the positions measure it.
    struct Slot {
        ProxyPtr slice = nullptr;
        double height = 0.0;
        // An empty slot whose height is an estimate (estimateSlot).
        bool estimated = false;
    };
    struct SlotTraits {
        template <class Chunk> static void placed(Slot&, const Chunk*, size_t) {}
        static double weight(const Slot& slot) { return slot.height; }
    };
    // What only the continuous page keeps: its slots with their heights, summed by chunk so that a
    // paragraph that comes or goes opens or closes one slot among hundreds of thousands, and what its
    // positions and its last drawing found. A printed page lists a few dozen slices and measures
    // none of them, so it has none of this.
    struct Continuous {
        FTChunkedList<Slot, SlotTraits> slotList;
        int startParagraphNormalMode = 0;
        int endParagraphNormalMode = 0;
        // Whether every slot's height is measured, and the top and scale the heights were measured at.
        bool measured = false;
        double positionsTop = -1.0;
        double positionsScale = 0.0;
        int vacantSlots = 0;
        int estimatedSlots = 0;
    };

    // The continuous page's state, made on first use with the slices listed so far moved into it.
    Continuous& slotsOfContinuousPage();
    bool measured() const { return continuous && continuous->measured; }
    ProxyPtr sliceAt(int index) const {
        return continuous ? continuous->slotList[static_cast<size_t>(index)].slice
                          : printed[static_cast<size_t>(index)];
    }
    ProxyPtr lastSlice() const {
        if (continuous)
            return continuous->slotList.empty() ? nullptr : continuous->slotList.back().slice;
        return printed.empty() ? nullptr : printed.back();
    }
    // The height of the slice at the index as the positions measure it: without the space before
    // for the first slice, with it for every other. At the control's display scale, which a walk over
    // many slots asks once: asking the control is not cheap.
    double measureSlot(int index, double scale) const;
    void remeasure(int index);
    void remeasure(int index, double scale);
    // The slice at the index with its y position on the continuous page brought up to date.
    FTParagraphProxy* placed(int index);
    // Calls each(index, slice, top) for the slices a drawing of the continuous page at the vertical
    // display position y shows, top to bottom; each answers the rows the slice fills.
    template <class Each> void forEachShownSlice(FTDocument& document, int y, Each each);
    // Where the text ends on the nearest page before this one that holds any; none when none does.
    FTInsertionOffset endOfTextBefore() const;

    int absolutePage = 0;
    // A page's slices in order from the top: in `printed` until the page is used as the continuous
    // page, in the continuous state's slots from then on (an empty slot only while that page is
    // recomposed).
    std::vector<ProxyPtr> printed;
    std::unique_ptr<Continuous> continuous;
};

using FTPagePtr = std::shared_ptr<FTPage>;
