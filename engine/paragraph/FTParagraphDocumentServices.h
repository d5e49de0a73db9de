#pragma once

#include "engine/foundation/FTInsertionOffset.h"

#include <QString>

#include <memory>
#include <vector>

class FTParagraph;
class FTParagraphProxy;
class FTParagraphStyle;
class FTTabStop;

// What a paragraph asks of the document that holds it: the dirty-paragraph set, the paragraph
// styles, the width of the page's text column and the default tab stops. The document sits above
// its paragraphs, so they reach it through this interface, which FTDocument implements.
class FTParagraphDocumentServices {
public:
    virtual ~FTParagraphDocumentServices();

    // Enters the index in the dirty-paragraph set; an index outside the paragraph list is ignored.
    virtual void setDirtyParagraph(int index) = 0;
    // The registered paragraph style with that id (or that name), else the document's default
    // paragraph style; none only when the document has no default paragraph style.
    virtual std::shared_ptr<FTParagraphStyle> getParagraphStyle(int id) const = 0;
    virtual std::shared_ptr<FTParagraphStyle> getParagraphStyleByName(const QString& name) const = 0;
    // The page width less the document's left and right margins, inches.
    virtual double getMarginWidth() const = 0;
    // The document's own default tab stops, in ascending position.
    virtual const std::vector<std::shared_ptr<FTTabStop>>& getDefaultTabStops() const = 0;

    // What line composition, page slices and the paragraph's picture and selection queries ask.
    // Each has an answer for a document that does not (yet) offer it.

    // The page height less the top and bottom margins, inches; 0 when unknown, which fits no picture.
    virtual double getMarginHeight() const { return 0.0; }
    // The document's paragraph at the index; none outside the list.
    virtual FTParagraph* getParagraph(int index) const { return nullptr; }
    // The selection's bounds; both unset when nothing is selected.
    virtual void getSelectionRange(FTInsertionOffset& start, FTInsertionOffset& end) const {
        start.clear();
        end.clear();
    }
    // The page layout's: takes the slice with the id off the page at the index (nothing when there
    // is no such page), looking first at the slot of its paragraph's index, and the first slice on a
    // page (none without pages).
    virtual void removeProxyFromPage(int page, int proxyId, int paragraphIndex) {}
    virtual FTParagraphProxy* getFirstProxyOnPage(int page) const { return nullptr; }
    // Grows at every change that lays out all paragraphs anew (a width, tab stops, a font, a resolution):
    // lines composed at another count may hold measures of a layout that is gone, also in a paragraph that
    // was out of the list when it changed.
    virtual unsigned getLayoutGeneration() const { return 0; }
    // Grows at every change of that kind but a new width: lines composed at the same count for the
    // widths a paragraph has now still hold good measures, whatever widths came between.
    virtual unsigned getMeasureGeneration() const { return 0; }
    // A paragraph that may wait to be composed is read (its lines, its slices): the document composes it
    // now, unless it is composing or drawing, when the lines stay as they stand. One that does not wait
    // notes the count below (FTParagraph::noteNotWaiting); a document that lets nothing wait says so.
    virtual void composeWaitingParagraph(FTParagraph& paragraph);

    // Grows each time the document sets paragraphs waiting to be composed. A paragraph found not waiting
    // at one count does not ask again until the count grows, so that setting every paragraph of a long
    // text waiting (the lines of a new width) touches none of them: a resize would otherwise reach into
    // every paragraph, scattered over the heap, before its paint.
    unsigned getWaitingCount() const { return waitingCount; }

protected:
    void countParagraphsSetWaiting() {
        // 0 is the count of a paragraph that never asked.
        if (++waitingCount == 0)
            waitingCount = 1;
    }

private:
    unsigned waitingCount = 1;
};
