/*
 * Changes the layout attributes a paragraph holds in `pa`, one at a time, as a whole set, from a
 * style or from another paragraph. The setters for alignment, spacing, indent and margins put
 * their value through a range rule where one applies, store it and mark the paragraph dirty. A
 * style's values arrive in one change that repeats the margin and spacing rules, followed by a
 * single dirty mark. A separate check drops margins that leave no room for text in the document's
 * column.
 */
#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTParagraphStyle.h"
#include "engine/items/FTStyleRun.h"
#include "engine/paragraph/FTItemKinds.h"
#include "engine/paragraph/FTParagraph.h"
#include "engine/paragraph/FTParagraphDocumentServices.h"
#include "engine/paragraph/FTTabStop.h"

#include <algorithm>

using namespace FTItemKinds;
using Attributes = FTUtilities::ParagraphAttributes;

namespace {

// What the setters store of what they are given.
double heldMargin(double inches) {
    return std::max(inches, 0.0);
}

// Zero and negative spacing both become 1.0, so a spacing held through here is above zero.
double heldLineSpacing(double spacing) {
    return spacing > 0 ? spacing : 1.0;
}

} // namespace

void FTParagraph::setAlignment(int alignment) {
    pa.set(&Attributes::alignment,
           (alignment < AlignmentLeft || alignment > AlignmentRight) ? int(AlignmentLeft) : alignment);
    makeDirty();
}

void FTParagraph::setLineSpacing(double spacing) {
    pa.set(&Attributes::lineSpacing, heldLineSpacing(spacing));
    makeDirty();
}

void FTParagraph::setBeforeSpace(double inches) {
    pa.set(&Attributes::beforeParagraphSpace, inches);
    makeDirty();
}

void FTParagraph::setAfterSpace(double inches) {
    pa.set(&Attributes::afterParagraphSpace, inches);
    makeDirty();
}

// Unlike the margins, the indent has no lower bound: -0.5 is held as -0.5, while a left margin of
// -0.5 becomes 0.
void FTParagraph::setFirstIndent(double inches) {
    wrapWidthCache = -1.0;
    pa.set(&Attributes::firstIndent, inches);
    makeDirty();
}

void FTParagraph::setLeftMargin(double inches) {
    // Cleared even in a single-line view, where the dirty mark below is skipped.
    wrapWidthCache = -1.0;
    pa.set(&Attributes::leftMargin, heldMargin(inches));
    // A single-line view does not wrap, so the margin changes no line.
    if (!(parentControl && parentControl->isSingleViewMode()))
        makeDirty();
}

void FTParagraph::setRightMargin(double inches) {
    wrapWidthCache = -1.0;
    pa.set(&Attributes::rightMargin, heldMargin(inches));
    if (!(parentControl && parentControl->isSingleViewMode()))
        makeDirty();
}

void FTParagraph::setBackgroundColor() {
    pa.set(&Attributes::backgroundColor, QColor(255, 255, 255));
}

void FTParagraph::setBackgroundColor(const QColor& color) {
    pa.set(&Attributes::backgroundColor, color);
}

void FTParagraph::setPageBreak(bool on) {
    pa.set(&Attributes::pageBreak, on);
}

// Takes the set as it stands: the range rules of the single setters are not applied, and no dirty
// mark is made here.
void FTParagraph::setParagraphAttributes(const FTUtilities::ParagraphAttributes& attributes) {
    pa.assign(attributes);
}

void FTParagraph::setParagraphStyle(int styleId, bool restyleItems) {
    const auto style = documentParagraphStyle(styleId);
    // The id is stored even when no style is found; the other attributes then stay as they were.
    pa.set(&Attributes::paragraphStyle, styleId);
    if (!style)
        return;
    if (restyleItems) {
        // Composed lines may share these runs, so they must get their own copies before the runs
        // are restyled in place.
        unshareRuns(0, getItemCount() - 1);
        for (const auto& item : items) {
            if (FTStyleRun* run = asRun(item))
                run->updateWithStyle(style.get());
            else
                item->updateWithStyle(static_cast<const FTCharacterStyle*>(style.get()));
        }
    }
    // What the setters would store, in one change: the paragraph is made dirty once, for all of it
    // (every new paragraph comes this way).
    pa.change([&style](Attributes& values) {
        // An indent or margin the style leaves undefined becomes 0; the paragraph's former value
        // is not kept.
        values.firstIndent = style->isFirstIndentDefined() ? style->getFirstIndent() : 0.0;
        values.leftMargin = heldMargin(style->isLeftMarginDefined() ? style->getLeftMargin() : 0.0);
        values.rightMargin = heldMargin(style->isRightMarginDefined() ? style->getRightMargin() : 0.0);
        // A style hands its alignment over as it is, without the setter's range rule.
        values.alignment = style->isAlignmentDefined() ? style->getAlignment() : int(AlignmentLeft);
        values.beforeParagraphSpace = style->getBeforeSpace();
        values.afterParagraphSpace = style->getAfterSpace();
        values.lineSpacing = heldLineSpacing(style->getLineSpacing());
    });
    makeDirty();
}

void FTParagraph::copyParagraphStyle(const FTParagraph& source, bool applyStyleFirst) {
    if (applyStyleFirst)
        setParagraphStyle(source.getParagraphStyle(), false);
    // Must follow the style: the source's attributes replace all that the style put in, so
    // settings made on the source itself win.
    pa = source.pa;
    // Equal stops are shared, never copied: neither paragraph changes the other's, as a change gives the
    // changed paragraph stops of its own.
    if (source.rare && !source.rare->tabStops.empty())
        rareParts().tabStops.assign(parentControl, source.rare->tabStops);
    else if (rare)
        rare->tabStops.clear();
}

// Copies the style's values through the setters, so their range rules hold, alignment included.
// The style id and the items stay unchanged.
void FTParagraph::updateSettings(const FTParagraphStyle& style) {
    setAfterSpace(style.getAfterSpace());
    setFirstIndent(style.getFirstIndent());
    setAlignment(style.getAlignment());
    setBeforeSpace(style.getBeforeSpace());
    setLeftMargin(style.getLeftMargin());
    setLineSpacing(style.getLineSpacing());
    setRightMargin(style.getRightMargin());
    if (style.isBackgroundColorDefined())
        setBackgroundColor(style.getBackgroundColor());
}

void FTParagraph::verifyAttibutes() {
    FTParagraphDocumentServices* document = paragraphDocument();
    if (!document)
        return;
    // Margins that together equal the column width already count as too wide.
    if (pa->leftMargin + pa->rightMargin < document->getMarginWidth())
        return;
    // The margin on the side the text aligns to is kept. In a 6 inch column, left 2 and right 5
    // make 7, so left-aligned text loses the right margin and keeps 2.
    switch (pa->alignment) {
    case AlignmentLeft:
        pa.set(&Attributes::rightMargin, 0.0);
        break;
    case AlignmentCenter:
        pa.set(&Attributes::leftMargin, 0.0);
        pa.set(&Attributes::rightMargin, 0.0);
        break;
    case AlignmentRight:
        pa.set(&Attributes::leftMargin, 0.0);
        break;
    // An alignment outside the three, which a style can hand over, changes nothing here; the sum
    // is still too wide, so the next test clears both margins.
    default:
        break;
    }
    // The margin kept may be too wide alone: a left margin of 7 in a 6 inch column ends with both
    // at 0.
    if (pa->leftMargin + pa->rightMargin >= document->getMarginWidth()) {
        pa.set(&Attributes::leftMargin, 0.0);
        pa.set(&Attributes::rightMargin, 0.0);
    }
    reset();
}
