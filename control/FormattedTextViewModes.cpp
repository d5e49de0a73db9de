// The four view modes and the page set-up: page view (separate pages), normal view (one continuous
// page), edit view (wrapped at the display's width) and single view (one continuous page with both
// bars); the design-time set-up applied at opening, and the margins and page size commands.

#include "control/FormattedText.h"

#include "engine/document/FTDocument.h"
#include "engine/undo/FTCUndoManager.h"

void FormattedText::leaveEditView() {
    // Edit view wrote the display's width into the document; the page gets its own width back.
    if (pageWidthBeforeEditView && doc && !isEditViewMode())
        doc->setPageWidth(*pageWidthBeforeEditView);
    if (!isEditViewMode())
        pageWidthBeforeEditView.reset();
}

void FormattedText::showPages(int mode) {
    mMode = mode;
    leaveEditView();
    if (doc)
        doc->checkPictureSizes();
    updateFull();
    resize();
    vScrollTo(0);
    showHorizontalScrollbar(true);
    showVerticalScrollbar(true);
}

void FormattedText::setPageViewMode() {
    showPages(PageViewMode);
    callTextChanged();
}

void FormattedText::setNormalViewMode() {
    showPages(NormalViewMode);
}

void FormattedText::setEditViewMode(double margin) {
    setEditViewMode(margin, margin, margin, margin);
}

void FormattedText::setEditViewMode(double left, double right, double top, double bottom) {
    const bool wasInhibited = setInhibitUpdates(true);
    // While the previous mode still holds: leaving page or normal view resets the zoom.
    setScale(1.0, true);
    if (doc && !pageWidthBeforeEditView)
        pageWidthBeforeEditView = doc->getPageWidth();
    mMode = EditViewMode;
    if (doc)
        doc->setMargins(left, right, top, bottom);
    showHorizontalScrollbar(false);
    showVerticalScrollbar(true);
    setInhibitUpdates(wasInhibited);
    resize();
}

void FormattedText::setSingleViewMode(double margin) {
    setSingleViewMode(margin, margin, margin, margin);
}

void FormattedText::setSingleViewMode(double left, double right, double top, double bottom) {
    const bool wasInhibited = setInhibitUpdates(true);
    setScale(1.0, true);
    mMode = SingleViewMode;
    leaveEditView();
    if (doc)
        doc->setMargins(left, right, top, bottom);
    showHorizontalScrollbar(true);
    showVerticalScrollbar(true);
    setInhibitUpdates(wasInhibited);
    updateFull();
}

void FormattedText::checkDisplayMode() {
    doc->setPageSize(mPageWidth, mPageHeight);
    if (mMode == PageViewMode || mMode == NormalViewMode) {
        doc->setLeftMargin(mLeftMargin);
        doc->setRightMargin(mRightMargin);
        doc->setTopMargin(mTopMargin);
        doc->setBottomMargin(mBottomMargin);
        if (mMode == PageViewMode)
            setPageViewMode();
        else
            setNormalViewMode();
    } else if (mMode == EditViewMode) {
        setEditViewMode(mEditViewMargin);
    }
    // Single view (or an unknown mode) keeps the document's own margins until the owner sets them.
}

void FormattedText::setMargins(double left, double right, double top, double bottom) {
    // Margins are an edit of the document: a read-only control refuses them.
    if (mReadOnly || !doc)
        return;
    if (left == doc->getLeftMargin() && right == doc->getRightMargin() && top == doc->getTopMargin() &&
        bottom == doc->getBottomMargin())
        return;
    undo->saveOriginalMargins(QStringLiteral("Margins"));
    doc->setLeftMargin(left);
    doc->setRightMargin(right);
    doc->setTopMargin(top);
    doc->setBottomMargin(bottom);
    undo->saveNewMargins();
    doc->markAllParagraphsDirty();
    callTextChanged();
    update(true, true);
}

void FormattedText::setPageSize(double width, double height) {
    if (!doc || (width == doc->getPageWidth() && height == doc->getPageHeight()))
        return;
    undo->saveOriginalPage(QStringLiteral("Page Size"));
    doc->setPageSize(width, height);
    undo->saveNewPage();
    callTextChanged();
    if (isEditViewMode()) {
        // Edit view keeps wrapping at the display; the new width is the page's once edit view ends.
        pageWidthBeforeEditView = width;
        doc->markAllParagraphsDirty();
        resize();
        return;
    }
    updateFull();
}
