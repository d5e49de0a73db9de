#include "rtf/FtcRtfReader.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTCharacterStyle.h"
#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTInsertionOffset.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/foundation/FTParagraphStyle.h"
#include "engine/items/FTPicture.h"
#include "engine/items/FTStyleRun.h"
#include "engine/paragraph/FTParagraph.h"
#include "rtf/RTFCharacterStyle.h"
#include "rtf/RTFParagraphStyle.h"
#include "rtf/RTFUtilities.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Twips held as a Double (the paragraph words keep their parameter unconverted) as a whole number.
qint32 wholeTwips(double value) {
    const double truncated = std::trunc(value);
    if (std::isnan(truncated))
        return 0;
    if (truncated >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (truncated <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return qint32(truncated);
}

double inches(double twips) {
    return RTFUtilities::TWIPSToInches(wholeTwips(twips));
}

// RTF comes from outside: what it says about sizes is bounded before the document sees it, so that no file
// can garble the layout. Lengths in inches.
constexpr double kMinPageSide = 1.0;
constexpr double kMaxPageSide = 200.0;
// The text area a page keeps between its margins (half the page on a page smaller than twice this).
constexpr double kMinTextSide = 1.0;
constexpr double kDefaultPageMargin = 1.0;
// The largest space before or after a paragraph: a third of a page, more than any document sets.
constexpr double kMaxParagraphSpace = 4.0;
// The narrowest first line that a first-line indent leaves.
constexpr double kMinFirstLine = 0.5;
// Multiples of single spacing.
constexpr double kMaxLineSpacing = 10.0;
// Points, as far as the engine's own size commands go.
constexpr qint32 kMaxFontSize = 1000;

double paragraphSpace(double inches) {
    return std::clamp(inches, 0.0, kMaxParagraphSpace);
}

double lineSpacing(double multiple) {
    // Zero or less means none given: the paragraph takes single spacing.
    return std::min(multiple, kMaxLineSpacing);
}

// A page side in inches; a side that is missing (0) or absurd gives the default.
double pageSide(qint32 twips, qint32 fallbackTwips) {
    const double side = RTFUtilities::TWIPSToInches(twips);
    return side >= kMinPageSide && side <= kMaxPageSide ? side : RTFUtilities::TWIPSToInches(fallbackTwips);
}

// The two margins along one page side. A negative margin, or one as large as the page, is the default;
// margins that leave too little text area shrink in proportion until they leave it.
void fitMargins(double& first, double& second, double side) {
    if (!(first >= 0 && first < side))
        first = kDefaultPageMargin;
    if (!(second >= 0 && second < side))
        second = kDefaultPageMargin;
    const double room = side - std::min(kMinTextSide, side / 2);
    if (first + second > room) {
        const double scale = room / (first + second);
        first *= scale;
        second *= scale;
    }
}

void boundCharacterStyle(RTFCharacterStyle& style) {
    if (style.isFontSizeDefined() && style.getFontSize() > kMaxFontSize)
        style.setFontSize(kMaxFontSize);
}

void boundParagraphStyle(RTFParagraphStyle& style) {
    boundCharacterStyle(style);
    if (style.isBeforeSpaceDefined())
        style.setBeforeSpace(paragraphSpace(style.getBeforeSpace()));
    if (style.isAfterSpaceDefined())
        style.setAfterSpace(paragraphSpace(style.getAfterSpace()));
    if (style.isLineSpacingDefined())
        style.setLineSpacing(lineSpacing(style.getLineSpacing()));
    if (style.isLeftMarginDefined() && style.getLeftMargin() < 0)
        style.setLeftMargin(0);
    if (style.isRightMarginDefined() && style.getRightMargin() < 0)
        style.setRightMargin(0);
    if (style.isFirstIndentDefined()) {
        const double left = style.isLeftMarginDefined() ? style.getLeftMargin() : 0.0;
        if (style.getFirstIndent() < -left)
            style.setFirstIndent(-left);
    }
}

} // namespace

FtcRtfReader::FtcRtfReader(FTDocument* document, bool useDocumentAttributes, bool applyStyles)
    : RTFReader(applyStyles), doc(document), useDocumentAttributes(useDocumentAttributes) {
    if (FTParagraphServices* paragraph = doc->getInsertionPoint()->getCurrentParagraph())
        currentParagraph = paragraph->asParagraph();
}

FtcRtfReader::~FtcRtfReader() = default;

void FtcRtfReader::TextSegment(const QString& text) {
    // Picture data never reaches here: the reader keeps it out of the text.
    if (!getPictureFlag())
        addString(text);
}

void FtcRtfReader::EscapedCharacter(const QString& text) {
    addString(text);
}

void FtcRtfReader::NonbreakingSpace() {
    addString(QStringLiteral(" "));
}

void FtcRtfReader::NonbreakingHyphen() {
    addString(QStringLiteral("-"));
}

void FtcRtfReader::AddPicture(const QImage& picture) {
    // The reader bounds what decoding takes; the document's budget bounds what it keeps, and so what
    // writing it back (saving, copying, undo records) costs.
    const qint64 cost = FTPicture::pixelCost(picture.width(), picture.height(), 0, 0);
    if (!pictureAllowance)
        pictureAllowance = doc->getPictureAllowance();
    if (cost == 0 || cost > *pictureAllowance)
        return;
    *pictureAllowance -= cost;
    flushText();
    auto item = std::make_shared<FTPicture>(doc->parentControl, picture, true, false);
    item->copyStyleData(getCurrentStyle());
    items.push_back(item);
}

void FtcRtfReader::NewParagraph() {
    createNewParagraph(false);
}

RTFStyleAttributes& FtcRtfReader::boundedCharacterState() {
    RTFStyleAttributes& state = getCurrentStyle();
    state.fontSize = std::min(state.fontSize, kMaxFontSize);
    return state;
}

namespace {

// Whether text read in one character state would give a run that looks like one read in the other: the
// fields a run takes from the state, and the colours only where the state uses them.
bool sameRunLook(const RTFStyleAttributes& a, const RTFStyleAttributes& b) {
    return a.bold == b.bold && a.characterStyle == b.characterStyle && a.font->font == b.font->font &&
           a.fontSize == b.fontSize && a.italic == b.italic && a.scriptLevel == b.scriptLevel &&
           a.strikeThrough == b.strikeThrough && a.underline == b.underline && a.hyperlink == b.hyperlink &&
           a.useForegroundColor == b.useForegroundColor &&
           (!a.useForegroundColor || a.textColor == b.textColor) &&
           a.useBackgroundColor == b.useBackgroundColor &&
           (!a.useBackgroundColor || a.backgroundColor == b.backgroundColor);
}

} // namespace

void FtcRtfReader::addString(const QString& text) {
    // Control characters other than the tab (escaped, or raw bytes of a careless writer) have no place in
    // the text: its engine XML would not carry them, so what undo and redo put back would differ.
    QString kept = text;
    kept.removeIf([](QChar c) { return c.unicode() < 32 && c != u'\t'; });
    if (kept.isEmpty())
        return;
    // Writers give every letter outside their code page as an escape of its own: text read in the same
    // look gathers into one run rather than a run per escape.
    const RTFStyleAttributes& state = boundedCharacterState();
    if (pendingLook && !sameRunLook(*pendingLook, state))
        flushText();
    if (!pendingLook)
        pendingLook.emplace(state);
    pendingText += kept;
}

void FtcRtfReader::flushText() {
    if (!pendingLook)
        return;
    FTStyleRun run(doc->parentControl, pendingText, true, -1);
    run.copyStyleData(*pendingLook);
    for (std::shared_ptr<FTObject>& item : run.splitOnTabs())
        items.push_back(std::move(item));
    pendingText.clear();
    pendingLook.reset();
}

void FtcRtfReader::createNewParagraph(bool lastParagraph) {
    if (!currentParagraph)
        return;
    FTInsertionPoint* caret = doc->getInsertionPoint();
    const FTInsertionOffset position = caret->getOffset();
    const int lengthBefore = currentParagraph->getLength();
    const int offset = qBound(0, position.offset, lengthBefore);

    flushText();
    currentParagraph->insertObjects(offset, items);
    items.clear();
    // The caret moves past what actually went in: pictures that the control does not allow are left
    // out by the paragraph and take no place.
    const int inserted = currentParagraph->getLength() - lengthBefore;
    FTInsertionOffset after = position;
    after.offset = offset;
    if (const std::optional<FTInsertionOffset> moved = after + inserted)
        caret->setInsertionPoint(*moved, false);

    if (firstParagraph) {
        if (lengthBefore == 0 || offset == 0)
            updateParagraphAttributes();
        firstParagraph = false;
    } else {
        updateParagraphAttributes();
    }

    if (!lastParagraph) {
        const int splitAt = qBound(0, caret->getOffset().offset, currentParagraph->getLength());
        if (FTParagraph* next = doc->insertNewParagraph(currentParagraph, splitAt)) {
            // The new paragraph holds what follows; a page break belongs to the paragraph that asked for it.
            next->setPageBreak(false);
            currentParagraph = next;
        }
    }
}

void FtcRtfReader::updateParagraphAttributes() {
    const RTFParagraphAttributes& a = getCurrentParagraphAttributes();
    FTParagraph& p = *currentParagraph;
    p.setBeforeSpace(paragraphSpace(inches(a.beforeSpace)));
    p.setAfterSpace(paragraphSpace(inches(a.afterspace)));
    p.setLineSpacing(lineSpacing(a.lineSpacing / 240.0));
    p.setFirstIndent(inches(a.firstIndent));
    p.setLeftMargin(inches(a.leftMargin));
    p.setRightMargin(inches(a.rightMargin));
    p.setBackgroundColor(a.backgroundColor);
    switch (a.alignment) {
    case RTFUtilities::RTFAlignCenter:
        p.setAlignment(2);
        break;
    case RTFUtilities::RTFAlignRight:
        p.setAlignment(3);
        break;
    default:
        p.setAlignment(1);
        break;
    }
    p.setPageBreak(a.pageBreak);
    // The stops stay in force from paragraph to paragraph, so a few bytes of "\par" would otherwise make
    // a paragraph's worth of stops each: paragraphs with the same stops share them, and only stops made
    // count against the read's limit. A paragraph keeps its first stops up to its limit; stops of one
    // type are alike, so adding them in position order gives the same list at the least cost.
    const qsizetype count =
        std::min<qsizetype>({a.tabStops.size(), FTParagraph::kMaxTabStops, tabStopsLeft});
    sortedTabStops.assign(a.tabStops.cbegin(), a.tabStops.cbegin() + count);
    std::sort(sortedTabStops.begin(), sortedTabStops.end());
    paragraphTabStops.clear();
    for (const qint32 stop : sortedTabStops)
        paragraphTabStops.push_back(FTSharedTabStops::Entry{1, RTFUtilities::TWIPSToInches(stop)});
    p.clearTabStops();
    if (p.setTabStops(paragraphTabStops))
        tabStopsLeft -= count;
    p.verifyAttibutes();
    // The first line starts inside the text column and leaves room for some text.
    const double room = doc->getMarginWidth() - p.getLeftMargin() - p.getRightMargin();
    const double firstIndent = p.getFirstIndent();
    const double boundedIndent =
        std::clamp(firstIndent, -p.getLeftMargin(), std::max(-p.getLeftMargin(), room - kMinFirstLine));
    if (boundedIndent != firstIndent)
        p.setFirstIndent(boundedIndent);
    p.reset();
    updateStyleAttributes();
}

void FtcRtfReader::updateStyleAttributes() {
    // An empty paragraph keeps the character formatting in force at its end.
    if (currentParagraph->getLength() != 0)
        return;
    const RTFCharacterStyle record(boundedCharacterState());
    const FTCharacterStyle style(doc->parentControl, record);
    currentParagraph->updateWithStyle(&style);
}

void FtcRtfReader::EndOfParsing(const RTFDocumentAttributes& attributes) {
    flushText();
    if (!items.empty())
        createNewParagraph(true);
    items.clear();

    if (useDocumentAttributes) {
        const RTFDocumentAttributes defaults;
        const double width = pageSide(attributes.pageWidth, defaults.pageWidth);
        const double height = pageSide(attributes.pageHeight, defaults.pageHeight);
        double left = RTFUtilities::TWIPSToInches(attributes.leftMargin);
        double right = RTFUtilities::TWIPSToInches(attributes.rightMargin);
        double top = RTFUtilities::TWIPSToInches(attributes.topMargin);
        double bottom = RTFUtilities::TWIPSToInches(attributes.bottomMargin);
        fitMargins(left, right, width);
        fitMargins(top, bottom, height);
        doc->setLeftMargin(left);
        doc->setRightMargin(right);
        doc->setTopMargin(top);
        doc->setBottomMargin(bottom);
        doc->setPageSize(width, height);
    }
    for (RTFParagraphStyle& record : getParagraphStyles()) {
        boundParagraphStyle(record);
        doc->addParagraphStyle(std::make_shared<FTParagraphStyle>(doc->parentControl, record));
    }
    for (RTFCharacterStyle& record : getCharacterStyles()) {
        boundCharacterStyle(record);
        doc->addCharacterStyle(std::make_shared<FTCharacterStyle>(doc->parentControl, record));
    }
    if (doc->parentControl)
        doc->parentControl->update(true, true);
}

// ---- the document's RTF entry points ----

namespace {

// What an import of RTF at the caret can change, kept so that a failed one puts back exactly that: the
// paragraphs of the selection (or the caret's), into which the import goes and after which it adds its
// own, the style registries its stylesheet enters, the page set-up a whole document's RTF gives, the
// selection and the caret. Its cost follows the import, not the document: every import takes one, and the
// whole document's XML, written for an emptied document, cost more allocations than reading a short text.
class RtfImportSnapshot {
public:
    explicit RtfImportSnapshot(FTDocument& document)
        : doc(document), paragraphCount(document.getParagraphCount()), caret(document.getInsertionOffset()),
          start(caret), end(caret), selected(document.isSelected()), resizeMode(document.isInResizeMode()),
          characterStyles(document.getCharacterStyles()), paragraphStyles(document.getParagraphStyles()),
          margins(document.getDisplayMargins()), page(document.getDocumentMargins()) {
        if (selected)
            document.getSelectionRange(start, end);
        first = std::max(start.paragraph, 0);
        last = std::min(std::max(end.paragraph, first), paragraphCount - 1);
        for (int i = first; i <= last; ++i)
            paragraphs.push_back(document.getParagraph(i)->clone());
    }

    void restore() {
        // The paragraphs after the touched ones are those that followed them before.
        const int now = doc.getParagraphCount();
        const int touchedLast = std::min(last + now - paragraphCount, now - 1);
        for (int i = touchedLast; i >= first; --i)
            doc.removeParagraph(i);
        for (size_t k = 0; k < paragraphs.size(); ++k)
            doc.insertParagraph(*paragraphs[k], first + static_cast<int>(k));
        doc.updateParagraphIndexes(first);
        for (int i = first; i <= last; ++i)
            doc.getParagraph(i)->makeDirty();
        doc.clearCharacterStyles();
        for (const auto& style : characterStyles)
            doc.addCharacterStyle(style);
        doc.clearParagraphStyles();
        for (const auto& style : paragraphStyles)
            doc.addParagraphStyle(style);
        // Paragraphs composed meanwhile for another text width are composed again.
        if (doc.getDisplayMargins() != margins)
            doc.setMargins(margins);
        if (doc.getDocumentMargins() != page)
            doc.setDocumentMargins(page);
        doc.markAllPagesDirty();
        doc.setInsertionPoint(caret, false);
        if (resizeMode)
            doc.setResizePictureAtOffset(start);
        else if (selected)
            doc.setSelectionRange(start, end);
    }

private:
    FTDocument& doc;
    int paragraphCount;
    FTInsertionOffset caret;
    FTInsertionOffset start;
    FTInsertionOffset end;
    bool selected;
    bool resizeMode;
    std::vector<std::shared_ptr<FTCharacterStyle>> characterStyles;
    std::vector<std::shared_ptr<FTParagraphStyle>> paragraphStyles;
    FTUtilities::DisplayMargins margins;
    FTUtilities::DocumentMargins page;
    int first = 0;
    int last = -1;
    std::vector<std::shared_ptr<FTParagraph>> paragraphs;
};

} // namespace

void FTDocument::setRTF(const QString& rtf) {
    // The caller has emptied the document; a failed read puts back exactly that (registries, page size and
    // margins included) rather than leaving whatever the reader had set before it failed.
    RtfImportSnapshot before(*this);
    try {
        FtcRtfReader reader(this, true, false);
        reader.parseText(rtf);
    } catch (...) {
        before.restore();
        if (getParagraphCount() == 0)
            addNewParagraph(nullptr);
        setInsertionPoint(0, 0, false);
        throw;
    }
    setInsertionPoint(0, 0, false);
}

bool FTDocument::insertRtfString(const QString& rtf) {
    if (rtf.isEmpty())
        return false;
    if (getInsertionPoint()->getCurrentParagraph()) {
        RtfImportSnapshot before(*this);
        try {
            if (isSelected())
                deleteSelected();
            FtcRtfReader reader(this, false, false);
            reader.parseText(rtf);
        } catch (...) {
            before.restore();
            throw;
        }
    }
    markDirtyParagraphsForSpellCheck();
    return true;
}
