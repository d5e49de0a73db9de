#pragma once

#include "engine/foundation/FTModelServices.h"
#include "engine/foundation/FTValueStructures.h"
#include "engine/layout/FTDrawnSlice.h"
#include "engine/paragraph/FTParagraph.h"

class FTInsertionPoint;
class FTPage;
class FTPicture;
class QPainter;

// The slice of a paragraph placed on one page: the paragraph's lines lineStart to lineEnd, the
// page's index, the compose position at scale 1 and where the slice was last drawn (at the display
// scale). It owns no text and no lines.
//
// Every paragraph has a slice, so a slice keeps only what it alone knows: its document and control
// are its paragraph's, its heights are measured from its paragraph's lines when asked (the page keeps
// the measured height of each of its slots). Only slices placed on printed pages have a place of
// their own (the compose position and what pagination left on them): make() gives a slice of the
// continuous page none, and such a slice answers the values it would have been made with.
//
// The parent link is non-owning: the paragraph owns its slices and clears them (which drops the
// link) before it lets them go; the page is referred to by index only.
class FTParagraphProxy : public FTParagraphProxyServices {
public:
    // The compose position of a slice that has no place of its own.
    static constexpr double kNoPlace = -1.0;

    // A slice with a place when it is made in page view or with a compose position; one without on
    // the continuous page. A negative page leaves the page at 0. No argument is checked against the
    // paragraph's lines; a paragraph without a control raises FTNilObjectError.
    static std::unique_ptr<FTParagraphProxy> make(FTParagraph* paragraph, int page, int lineStart,
                                                  int lineEnd, double composePosition);
    // A slice without a place of its own; make() chooses.
    FTParagraphProxy(FTParagraph* paragraph, int page, int lineStart, int lineEnd);
    ~FTParagraphProxy() override;

    FTParagraphProxy(const FTParagraphProxy&) = delete;
    FTParagraphProxy& operator=(const FTParagraphProxy&) = delete;

    FTParagraphProxy* asProxy() override { return this; }

    // Takes the slice out of its paragraph's list and off its page, and drops the parent.
    virtual void clear();

    // ---- geometry ----

    // The height of the slice's lines at the scale, rounded down.
    virtual double getHeight(bool withBeforeSpace, double scale);
    // From the top of the slice's first line to the top (toTop) or bottom of the slice's line that
    // holds the 0-based paragraph offset; the last line's when none does.
    double findLineHeightToOffset(int offset, bool toTop, double scale) const override;
    virtual bool containsPicture(const FTPicture& picture) const;
    virtual bool findPictureCoordinates(const FTPicture& picture, int& x, int& y) const;
    // Whether this very slice is the first slice of its page.
    virtual bool isFirstParagraphOnPage() const;

    // ---- plain access ----

    virtual int getAbsolutePage() const { return page; }
    virtual int getPage() const { return page; }
    virtual void setPage(int pageIndex) { page = pageIndex; }
    // Whether the slice has a place of its own: the setters below change nothing on one that has
    // none, so pagination gives its paragraph a new slice instead.
    bool holdsPlace() const { return placed; }
    virtual double getComposePosition() const;
    void setComposePosition(double position);
    // Page view: where pagination went on below the slice on its page (set on a paragraph's last
    // slice); -1 until pagination sets it.
    double getFollowingPosition() const;
    void setFollowingPosition(double position);
    // Page view: the id of the paragraph pagination placed before the slice's paragraph (-1 before
    // the document's first), so that a later pagination knows whether the slice still follows it.
    int getPlacedAfter() const;
    bool getPlacedAtBreak() const;
    void setPlacedAfter(int paragraphId, bool atPageBreak);
    int getLineStart() const override { return lineStart; }
    virtual int getLineEnd() const { return lineEnd; }
    void getStartAndEndLines(int& start, int& end) const override;
    virtual int getLineCount() const { return lineEnd - lineStart + 1; }
    FTParagraph* getParent() const override { return parent; }
    virtual int getParentId() const;
    int getProxyId() const override { return id; }
    // On the continuous page a slice's y follows from the heights in front of it, which the page sums
    // when asked: the slice asks its page first.
    virtual double getYPosition() const;
    virtual int getParagraphStart() const;
    virtual void setXPosition(double x) { xPos = x; }
    virtual void setYPosition(double y) { yPos = y; }
    // Written by the slice's drawing: whether the paragraph's space before was drawn with it.
    void setDrawBeforeSpace(bool value) { drawBeforeSpace = value; }

    // ---- drawing ----

    // Paints the paragraph's background behind the slice's lines, has each line draw itself placed
    // for the paragraph's alignment from the top y down, then the caret when it stands in this slice.
    // Answers the height drawn. Page view and printing use drawPageView, the continuous page
    // drawNormalView; the caret may be none (printing). drawNormalView adds to ink the rows the drawing
    // painted, or may have painted where that is not known, and gives in `painted` the rows each line
    // painted (none for a line it did not paint). With `paintedThen`, what `painted` gave when the same
    // slice was last drawn at the same place: a line is painted again only where the rows it painted then
    // meet g's clip (where those are not known, where its band comes near the clip).
    // With `passes`, only the paragraph's background and its lines' backgrounds, or only the lines'
    // foregrounds and the caret: a page draws every slice's backgrounds before any slice's glyphs, so
    // that ink standing out of its band is not covered by the next slice. `painted` is given by the
    // foregrounds' pass.
    int drawNormalView(QPainter& g, bool withBeforeSpace, double y, FTInsertionPoint* caret, FTRows& ink,
                       std::vector<FTRows>* painted, const std::vector<FTRows>* paintedThen,
                       unsigned passes = FTDrawAll);
    virtual int drawPageView(QPainter& g, bool withBeforeSpace, double y, FTInsertionPoint* caret,
                             bool printing, double printScale, unsigned passes = FTDrawAll);
    int drawLines(QPainter& g, double y, bool printing, double printScale, FTInsertionPoint* caret,
                  FTRows* ink = nullptr, std::vector<FTRows>* painted = nullptr,
                  const std::vector<FTRows>* paintedThen = nullptr, unsigned passes = FTDrawAll);
    // What drawNormalView answers, without drawing.
    int getDrawnHeight(bool withBeforeSpace) const;
    // Answers how many rows the background filled from y (none without a background).
    int drawBackground(QPainter& g, int x, int y, bool printing, double printScale);
    // Adds to ink, when given, the rows the caret and what stands beside it took.
    void drawInsertionPoint(QPainter& g, double x, double y, double rightLimit, FTInsertionPoint* caret,
                            FTRows* ink = nullptr);
    double getXPosition() const { return xPos; }

    // The paragraph's document and control; none once the slice is cleared.
    FTDocument* getDocument() const { return parent ? parent->doc : nullptr; }
    FTControlServices* getControl() const { return parent ? parent->parentControl : nullptr; }

    // ---- hit testing against what the last drawing recorded ----

    virtual bool isPointBeforeParagraph(int y) const;
    virtual bool isPointAfterParagraph(bool withBeforeSpace, int y) const;
    virtual bool isPointInParagraph(bool withBeforeSpace, int x, int y, bool yOnly, double scale) const;
    // The 0-based paragraph offset under the point; lineStartFlag is set when the offset belongs to
    // the start of a line (the caret's bias). lastLine -1 means the paragraph's last line.
    virtual int findOffset(int x, int y, int firstLine, int lastLine, bool& lineStartFlag) const;
    virtual FTPicture* isPointInPicture(int x, int y, double scale) const;

protected:
    // The slice of a paragraph placed on a printed page (FTPlacedParagraphProxy).
    struct Placed {};
    FTParagraphProxy(FTParagraph* paragraph, int page, int lineStart, int lineEnd, Placed);

private:
    // The x of the point within line `index`'s text, given x relative to the slice's column.
    int lineRelativeX(int index, int rx, double scale) const;

    // Wide members first, then the narrow ones, so that no padding stands between them: every
    // paragraph has a slice, and one without a place fits the heap's 64-byte class. A placed slice's
    // own fields fill the room behind the flags.
    FTParagraph* parent = nullptr;
    double xPos = 0.0;
    double yPos = 0.0;
    int id = 0;
    int lineEnd = 0;
    int lineStart = 0;
    int page = 0;
    bool drawBeforeSpace = false;
    // Whether the slice is an FTPlacedParagraphProxy: the place is read without a virtual call, as
    // pagination reads it for every paragraph below an edit.
    bool placed = false;
};

// A slice placed on a printed page: its compose position and what pagination left on it.
class FTPlacedParagraphProxy final : public FTParagraphProxy {
public:
    FTPlacedParagraphProxy(FTParagraph* paragraph, int page, int lineStart, int lineEnd,
                           double composePosition);

private:
    friend class FTParagraphProxy;
    // Narrow first, into the room the slice's own fields leave at their end.
    bool placedAtBreak = false;
    int placedAfter = -1;
    double composePosition = 0.0;
    double followingPosition = -1.0;
};

inline double FTParagraphProxy::getComposePosition() const {
    return placed ? static_cast<const FTPlacedParagraphProxy*>(this)->composePosition : kNoPlace;
}
inline void FTParagraphProxy::setComposePosition(double position) {
    if (placed)
        static_cast<FTPlacedParagraphProxy*>(this)->composePosition = position;
}
inline double FTParagraphProxy::getFollowingPosition() const {
    return placed ? static_cast<const FTPlacedParagraphProxy*>(this)->followingPosition : -1.0;
}
inline void FTParagraphProxy::setFollowingPosition(double position) {
    if (placed)
        static_cast<FTPlacedParagraphProxy*>(this)->followingPosition = position;
}
inline int FTParagraphProxy::getPlacedAfter() const {
    return placed ? static_cast<const FTPlacedParagraphProxy*>(this)->placedAfter : -1;
}
inline bool FTParagraphProxy::getPlacedAtBreak() const {
    return placed && static_cast<const FTPlacedParagraphProxy*>(this)->placedAtBreak;
}
inline void FTParagraphProxy::setPlacedAfter(int paragraphId, bool atPageBreak) {
    if (!placed)
        return;
    auto* self = static_cast<FTPlacedParagraphProxy*>(this);
    self->placedAfter = paragraphId;
    self->placedAtBreak = atPageBreak;
}
