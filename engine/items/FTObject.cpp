/*
 * Holds the state that items of a paragraph have in common: text colour, background, lines, mark,
 * hyperlink, shadow and position. State is read from an XML element on construction, changed by
 * the attribute methods, and handed to a writer as XML attributes or RTF settings. The link,
 * shadow, opacity and mark colour sit in a block that several items may share, so changes to them
 * go through setExtras, which swaps the block. The measuring and painting entries forward to
 * capitalised methods, whose bodies here return 0 or paint nothing. Highlighting runs from the
 * document's selection range through getSelection to a rectangle in getSelectedRect, so position,
 * paragraph and control must be set before it is asked for.
 */
#include "engine/items/FTObject.h"

#include "engine/foundation/FTCharacterStyle.h"
#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTExceptions.h"
#include "engine/foundation/FTInsertionOffset.h"
#include "engine/foundation/FTModelServices.h"
#include "engine/foundation/FTSelectionColors.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/items/FTItemDocumentServices.h"
#include "engine/items/FTItemSupport.h"
#include "rtf/RTFStyleAttributes.h"
#include "rtf/RTFWriter.h"

#include <pugixml.hpp>

#include <QPainter>
#include <QRect>

#include <algorithm>
#include <array>
#include <optional>

using namespace FTItemSupport;

namespace {

// The constructor passes this as the fallback for "tc" and writeBaseAttributes leaves "tc" out for
// it, so both must keep using the same colour or saved items change colour on reading.
const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);

// Lowers each channel by 50 and stops at 0, so (30, 120, 255) becomes (0, 70, 205). The alpha of
// the argument is not carried over; the result is opaque.
QColor darkened(const QColor& c) {
    return QColor(std::max(0, c.red() - 50), std::max(0, c.green() - 50), std::max(0, c.blue() - 50));
}

} // namespace

// setExtras decides by this comparison whether to store anything and whether to share a block. A
// field added to the struct but left out here would make two different sets count as equal, and a
// change to that field alone would be dropped.
bool FTItemExtras::operator==(const FTItemExtras& o) const {
    return HyperLink == o.HyperLink && hyperLinkColor == o.hyperLinkColor &&
           hyperLinkColorDisabled == o.hyperLinkColorDisabled &&
           hyperLinkColorRollover == o.hyperLinkColorRollover &&
           hyperLinkColorVisited == o.hyperLinkColorVisited && markColor == o.markColor &&
           shadowColor == o.shadowColor && colorOpacity == o.colorOpacity && shadowAngle == o.shadowAngle &&
           shadowBlur == o.shadowBlur && shadowOffset == o.shadowOffset && shadowOpacity == o.shadowOpacity &&
           hasShadow == o.hasShadow && inNewWindow == o.inNewWindow &&
           noHyperlinkUlDisabled == o.noHyperlinkUlDisabled && noHyperlinkUlNormal == o.noHyperlinkUlNormal &&
           noHyperlinkUlRollover == o.noHyperlinkUlRollover &&
           noHyperlinkUlVisited == o.noHyperlinkUlVisited &&
           useCustomHyperLinkColor == o.useCustomHyperLinkColor;
}

// One instance serves every caller and is built on the first call. Items whose values equal it
// keep no block of their own.
const FTItemExtras& FTObject::defaultExtras() {
    static const FTItemExtras defaults;
    return defaults;
}

// Swaps the item's block and never writes into the present one, because copies of the item and the
// recent list may hold the same block. Values equal to the present ones change nothing.
void FTObject::setExtras(const FTItemExtras& values) {
    if (values == extras())
        return;
    // An empty pointer stands for the default values, so a plain item needs no block.
    if (values == defaultExtras()) {
        extrasData.reset();
        return;
    }
    // The blocks given last on this thread: reading a document gives most of its items one of a few
    // sets of values, which then share a block.
    thread_local std::array<QExplicitlySharedDataPointer<ExtrasBlock>, 4> recent;
    // The slot to overwrite next, going 0, 1, 2, 3 and back to 0. A match above does not move it,
    // so the block created longest ago is replaced, however often it was reused; items that hold
    // that block keep it alive.
    thread_local std::size_t next = 0;
    for (const auto& block : recent) {
        if (block && block->values == values) {
            extrasData = block;
            return;
        }
    }
    extrasData = new ExtrasBlock(values);
    recent[next] = extrasData;
    next = (next + 1) % recent.size();
}

// With newId false no number is drawn, as in clone, where copy then puts in the source's id.
FTObject::FTObject(FTControlServices* control, bool newId) : FTBase(control) {
    if (newId)
        id = FTUtilities::getNewID();
}

FTObject::FTObject(FTControlServices* control, const pugi::xml_node& element, bool newId)
    : FTObject(control, element, newId, true) {}

// Reads the attributes in two stages around the tag callback. Without withTag the callback is
// skipped and the extras are stored once, at the end.
FTObject::FTObject(FTControlServices* control, const pugi::xml_node& element, bool newId, bool withTag)
    : FTObject(control, newId) {
    // The delegated constructor has finished by now, so throwing here still runs the destructor.
    if (!element)
        throw FTNilObjectError("FTObject: no XML element");
    backgroundColor = FTUtilities::stringToColor(attribute(element, "bc"), kWhite);
    useBackgroundColorFlag = FTUtilities::stringToBoolean(attribute(element, "bcd"));
    FTItemExtras values;
    values.markColor = FTUtilities::stringToColor(attribute(element, "mc"), kWhite);
    marked = FTUtilities::stringToBoolean(attribute(element, "m"));
    strikeThrough = FTUtilities::stringToBoolean(attribute(element, "st"));
    textColor = FTUtilities::stringToColor(attribute(element, "tc"), kBlack);
    underline = FTUtilities::stringToBoolean(attribute(element, "u"));
    if (withTag) {
        // The owner meets the item as far as it is read (the link and shadow follow the tag).
        setExtras(values);
        decodeXmlTag(element);
        // Taken again from the item because the callback gets the item itself and may have changed
        // its extras; going on with the earlier local copy would undo that. The link, shadow and
        // opacity fields read below replace whatever the callback put there.
        values = extras();
    }
    values.HyperLink = attribute(element, "cushl");
    values.hyperLinkColor = FTUtilities::stringToColor(attribute(element, "cushlc"), kWhite);
    values.hyperLinkColorRollover = FTUtilities::stringToColor(attribute(element, "cushlcr"), kWhite);
    values.hyperLinkColorVisited = FTUtilities::stringToColor(attribute(element, "cushlcv"), kWhite);
    values.hyperLinkColorDisabled = FTUtilities::stringToColor(attribute(element, "cushlcd"), kWhite);
    values.hasShadow = FTUtilities::stringToBoolean(attribute(element, "cuhs"));
    values.shadowColor = FTUtilities::stringToColor(attribute(element, "cusc"), kBlack);
    // A missing number reads as 0. For "cuto" that means no transparency, since drawHyperLink acts
    // only on values above 0.
    values.shadowBlur = leadingNumber(attribute(element, "cusb"));
    values.shadowOffset = leadingNumber(attribute(element, "cuso"));
    values.shadowOpacity = leadingNumber(attribute(element, "cusop"));
    values.shadowAngle = leadingNumber(attribute(element, "cusa"));
    values.colorOpacity = leadingNumber(attribute(element, "cuto"));
    // All values are stored in one go, so the list of recent blocks is searched once for the
    // finished set and not once per field.
    setExtras(values);
}

FTObject::~FTObject() = default;

// Called for an element without "tg" as well, with empty text. Throws through control() when the
// item has no control.
void FTObject::decodeXmlTag(const pugi::xml_node& element) {
    control().callXmlDecodeTag(attribute(element, "tg"), *this);
}

// The checked way to the control: an item without one throws here instead of following a null
// pointer. Methods that ask for measuring, the display scale, the focus state or default link
// colours therefore need a control.
FTControlServices& FTObject::control() const {
    if (!parentControl)
        throw FTNilObjectError("item without an editing control");
    return *parentControl;
}

const FTTextMeasurer& FTObject::measurer() const {
    return control().getTextMeasurer();
}

FTParagraph* FTObject::getParagraph() const {
    return paragraph ? paragraph->asParagraph() : nullptr;
}

// Makes a plain FTObject whatever the actual type of this item, so a derived kind needs its own
// version to keep its data. The clone has the same control and the same id as its source.
std::shared_ptr<FTObject> FTObject::clone() const {
    auto item = std::make_shared<FTObject>(parentControl, false);
    copy(*item);
    return item;
}

// Picks the copy by the target's runtime type: a target that is not an item receives just the
// FTBase part.
void FTObject::copy(FTBase& base) const {
    if (auto* item = dynamic_cast<FTObject*>(&base))
        copy(*item);
    else
        FTBase::copy(base);
}

void FTObject::copy(FTObject& target) const {
    FTBase::copy(target);
    target.endPosition = endPosition;
    target.startPosition = startPosition;
    target.backgroundColor = backgroundColor;
    target.useBackgroundColorFlag = useBackgroundColorFlag;
    target.id = id;
    target.marked = marked;
    target.strikeThrough = strikeThrough;
    target.textColor = textColor;
    target.underline = underline;
    // Shares the block and does not duplicate it. This holds up because setExtras replaces blocks:
    // a later change to either item leaves the other as it was.
    target.extrasData = extrasData;
}

// ---- place and geometry ----

void FTObject::setPosition(int start) {
    startPosition = start;
    // The end position is inclusive: start 5 with length 3 gives 5 to 7. Length 0 gives an end one
    // below the start. The end is not recomputed when the length changes, so the position has to
    // be set again then.
    endPosition = start + getLength() - 1;
}

// ---- attribute changes ----

void FTObject::changeBackgroundColor() {
    // Clears just the flag; the colour stays stored but is no longer written to XML or RTF.
    useBackgroundColorFlag = false;
}

void FTObject::changeBackgroundColor(const QColor& color) {
    backgroundColor = color;
    useBackgroundColorFlag = true;
}

void FTObject::changeColor(const QColor& color) {
    textColor = color;
}

// An empty target ends the link for drawHyperLink and writeBaseAttributes, which both test the
// text, while the link colours stay stored. Use removeHyperlinks to reset those too.
void FTObject::ChangeHyperLink(const QString& target, bool newWindow) {
    FTItemExtras values = extras();
    values.HyperLink = target;
    values.inNewWindow = newWindow;
    setExtras(values);
}

void FTObject::ChangeHyperLinkColor(const QColor& normal, const QColor& rollover, const QColor& visited,
                                    const QColor& disabled, bool ulNormal, bool ulRollover, bool ulVisited,
                                    bool ulDisabled) {
    // Applying the stored colours a second time returns the item to the control's defaults.
    FTItemExtras values = extras();
    // rgb() leaves alpha out, so colours that differ only in alpha count as the same. The custom
    // flag is not part of the test: stored colours given while it is already off leave it off.
    const bool same = normal.rgb() == values.hyperLinkColor.rgb() &&
                      rollover.rgb() == values.hyperLinkColorRollover.rgb() &&
                      visited.rgb() == values.hyperLinkColorVisited.rgb() &&
                      disabled.rgb() == values.hyperLinkColorDisabled.rgb();
    if (same) {
        values.useCustomHyperLinkColor = false;
    } else {
        values.hyperLinkColor = normal;
        values.hyperLinkColorRollover = rollover;
        values.hyperLinkColorVisited = visited;
        values.hyperLinkColorDisabled = disabled;
        values.useCustomHyperLinkColor = true;
    }
    // The arguments say whether to underline and the fields say whether not to, hence the
    // inversion. It applies on both branches, so underlines can change even when the colours fall
    // back to the control's.
    values.noHyperlinkUlNormal = !ulNormal;
    values.noHyperlinkUlRollover = !ulRollover;
    values.noHyperlinkUlVisited = !ulVisited;
    values.noHyperlinkUlDisabled = !ulDisabled;
    setExtras(values);
}

void FTObject::changeMark() {
    marked = false;
}

void FTObject::changeMark(const QColor& color) {
    marked = true;
    setExtra(&FTItemExtras::markColor, color);
}

void FTObject::ChangeOpacity(double value) {
    setExtra(&FTItemExtras::colorOpacity, value);
}

// The values are stored even with the shadow off, but writeBaseAttributes writes them only while
// it is on, so they do not outlast a save in that case.
void FTObject::ChangeShadow(bool on, const QColor& color, double offset, double blur, double opacity,
                            double angle) {
    FTItemExtras values = extras();
    values.hasShadow = on;
    values.shadowColor = color;
    values.shadowOffset = offset;
    values.shadowBlur = blur;
    values.shadowOpacity = opacity;
    values.shadowAngle = angle;
    setExtras(values);
}

// StylePlain ignores the on argument and also resets the text colour to black, yet leaves
// background, mark and link alone. Codes not listed change nothing.
void FTObject::changeStyle(int code, bool on) {
    switch (code) {
    case StyleUnderline:
        underline = on;
        break;
    case StyleStrikeThrough:
        strikeThrough = on;
        break;
    case StylePlain:
        underline = false;
        strikeThrough = false;
        textColor = kBlack;
        break;
    default:
        break;
    }
}

// The mark goes too, as drawMark paints it as a line below the text. Its colour stays in the
// extras.
void FTObject::clearLines() {
    underline = false;
    strikeThrough = false;
    marked = false;
}

void FTObject::removeHyperlinks() {
    // Fetched before anything is changed, so an item without a control throws with its link
    // intact.
    FTControlServices& c = control();
    FTItemExtras values = extras();
    values.HyperLink.clear();
    values.hyperLinkColor = c.defaultHyperLinkColor();
    values.hyperLinkColorRollover = c.defaultHyperLinkColorRollover();
    values.hyperLinkColorVisited = c.defaultHyperLinkColorVisited();
    values.hyperLinkColorDisabled = c.defaultHyperLinkColorDisabled();
    values.useCustomHyperLinkColor = false;
    values.noHyperlinkUlNormal = false;
    values.noHyperlinkUlRollover = false;
    values.noHyperlinkUlVisited = false;
    values.noHyperlinkUlDisabled = false;
    setExtras(values);
}

// A null style or one without a background leaves the item's present background in place.
void FTObject::updateWithStyle(const FTCharacterStyle* style) {
    if (style && style->isBackgroundColorDefined())
        changeBackgroundColor(style->getBackgroundColor());
}

// ---- attribute queries ----

QColor FTObject::getHyperLinkColor(int state) const {
    const FTItemExtras& x = extras();
    if (x.useCustomHyperLinkColor) {
        switch (state) {
        case HyperLinkStateNormal:
            return x.hyperLinkColor;
        case HyperLinkStateRollover:
            return x.hyperLinkColorRollover;
        case HyperLinkStateVisited:
            return x.hyperLinkColorVisited;
        case HyperLinkStateDisabled:
            return x.hyperLinkColorDisabled;
        default:
            return kBlack;
        }
    }
    // Checked before the control is asked, so an unknown state gives black even for an item
    // without a control. It relies on Normal being the lowest state value and Disabled the
    // highest.
    if (state < HyperLinkStateNormal || state > HyperLinkStateDisabled)
        return kBlack;
    FTControlServices& c = control();
    switch (state) {
    case HyperLinkStateRollover:
        return c.defaultHyperLinkColorRollover();
    case HyperLinkStateVisited:
        return c.defaultHyperLinkColorVisited();
    case HyperLinkStateDisabled:
        return c.defaultHyperLinkColorDisabled();
    default:
        return c.defaultHyperLinkColor();
    }
}

// Gives the stored colours even when the custom flag is off, where getHyperLinkColor would answer
// with the control's defaults. Handing the results straight back to ChangeHyperLinkColor counts as
// repeating the colours and turns the custom flag off.
void FTObject::getHyperLinkColorAndUnderline(QColor& normal, QColor& rollover, QColor& visited,
                                             QColor& disabled, bool& ulNormal, bool& ulRollover,
                                             bool& ulVisited, bool& ulDisabled) const {
    const FTItemExtras& x = extras();
    normal = x.hyperLinkColor;
    rollover = x.hyperLinkColorRollover;
    visited = x.hyperLinkColorVisited;
    disabled = x.hyperLinkColorDisabled;
    ulNormal = !x.noHyperlinkUlNormal;
    ulRollover = !x.noHyperlinkUlRollover;
    ulVisited = !x.noHyperlinkUlVisited;
    ulDisabled = !x.noHyperlinkUlDisabled;
}

// ---- measuring ----

double FTObject::getAscent(double scale) {
    return Ascent(scale);
}
double FTObject::getHeight(double scale) {
    return Height(scale);
}
// Derived from the other two, so ascent and descent add up to the height at the same scale.
double FTObject::getDescent(double scale) {
    return getHeight(scale) - getAscent(scale);
}
double FTObject::getWidth(double scale, double xOffset) {
    return Width(scale, xOffset);
}
double FTObject::getWidth(int first, int last, double scale, double xOffset) {
    return PartialWidth(first, last, scale, xOffset);
}

// On screen the caller's scale is ignored in favour of the control's display scale; only printing
// uses the argument.
double FTObject::getObjectScale(bool printing, double scale) const {
    return printing ? scale : control().getDisplayScale();
}

void FTObject::callScaleChanged() {
    ScaleChanged();
}

bool FTObject::callConstructContextualMenu(QMenu* menu, int x, int y) {
    return ConstructContextualMenu(menu, x, y);
}

bool FTObject::callContextualMenuAction(QAction* item) {
    return ContextualMenuAction(item);
}

double FTObject::Ascent(double) {
    return 0;
}
double FTObject::Height(double) {
    return 0;
}
double FTObject::Width(double, double) {
    return 0;
}
double FTObject::PartialWidth(int, int, double, double) {
    return 0;
}
void FTObject::PaintBackground(QPainter&, int, int, int, int, double, double, bool, double, QRect&) {}
void FTObject::PaintForeground(QPainter&, int, int, int, int, double, double, bool, double) {}
void FTObject::ScaleChanged() {}
bool FTObject::ConstructContextualMenu(QMenu*, int, int) {
    return false;
}
bool FTObject::ContextualMenuAction(QAction*) {
    return false;
}

// ---- default editing operations ----

int FTObject::getLength() const {
    // An item fills one position by default. Both forms of getText below return one character to
    // match, which keeps text offsets and positions in step.
    return 1;
}
QString FTObject::getText(bool withPictures) const {
    return withPictures ? QString(QChar(0)) : QStringLiteral(" ");
}
QString FTObject::getText(int, int) const {
    return QStringLiteral(" ");
}
QString FTObject::getCharacter(int) const {
    return QStringLiteral("@");
}
void FTObject::insertText(int, const QString&) {}
void FTObject::deleteText(int) {}
void FTObject::deleteLeft(int) {}
void FTObject::deleteRight(int) {}
void FTObject::deleteMid(int, int) {}
bool FTObject::isEmpty(bool) const {
    return false;
}
bool FTObject::isMonolithic() const {
    return true;
}
bool FTObject::isResizable() const {
    return false;
}
bool FTObject::isSame(const FTObject&) const {
    return true;
}
int FTObject::seekEndPosition(int, int) {
    return 0;
}
void FTObject::reset() {}

void FTObject::dump(QStringList& lines) const {
    lines << QStringLiteral("Start Position: ") + QString::number(startPosition);
    lines << QStringLiteral("End Position: ") + QString::number(endPosition);
}

// ---- XML and RTF ----

void FTObject::getXML(pugi::xml_document&, pugi::xml_node&) {}

void FTObject::getBaseXML(pugi::xml_document&, pugi::xml_node& element) {
    FTXmlElementAttributes attributes(element);
    writeBaseAttributes(attributes);
}

// The order of calls is the order of the attributes in the output. With the text writer this must
// run after startElement and before any child, while the start tag is open. Flags that are off are
// left out and read back as false.
void FTObject::writeBaseAttributes(FTXmlAttributes& out) const {
    const FTItemExtras& x = extras();
    if (useBackgroundColorFlag) {
        out.color("bc", backgroundColor);
        out.set("bcd");
    }
    if (marked) {
        out.set("m");
        out.color("mc", x.markColor);
    }
    if (strikeThrough)
        out.set("st");
    // The comparison ignores alpha, so a black with partial alpha is left out as well.
    if (textColor.rgb() != kBlack.rgb())
        out.color("tc", textColor);
    if (underline)
        out.set("u");
    if (!x.HyperLink.isEmpty()) {
        out.text("cushl", x.HyperLink);
        out.color("cushlc", x.hyperLinkColor);
        out.color("cushlcr", x.hyperLinkColorRollover);
        out.color("cushlcv", x.hyperLinkColorVisited);
        out.color("cushlcd", x.hyperLinkColorDisabled);
        out.flag("cushlucc", x.useCustomHyperLinkColor);
        out.flag("cushuln", x.noHyperlinkUlNormal);
        out.flag("cushulr", x.noHyperlinkUlRollover);
        out.flag("cushulv", x.noHyperlinkUlVisited);
        out.flag("cushuld", x.noHyperlinkUlDisabled);
    }
    // Written even when it is 0, unlike the shadow values, which depend on their flag.
    out.number("cuto", x.colorOpacity);
    if (x.hasShadow) {
        out.set("cuhs");
        out.color("cusc", x.shadowColor);
        out.number("cusb", x.shadowBlur);
        out.number("cuso", x.shadowOffset);
        out.number("cusop", x.shadowOpacity);
        out.number("cusa", x.shadowAngle);
    }
    out.tagOf(*this);
}

QString FTObject::getRTF(int, int) {
    return {};
}

// Passes on just the settings that differ from plain black text without background or lines; the
// item's text is not written here.
void FTObject::getRTF(RTFWriter& writer) {
    if (useBackgroundColor())
        writer.setBackgroundColor(backgroundColor);
    if (strikeThrough)
        writer.setStrikeThrough();
    if (underline)
        writer.setUnderline();
    if (textColor.red() != 0 || textColor.green() != 0 || textColor.blue() != 0)
        writer.setForegroundColor(textColor);
}

// Strikethrough and underline are taken over as they are, so they can also be switched off. The
// colours change only when the RTF state says it has one.
void FTObject::copyStyleData(const RTFStyleAttributes& state) {
    strikeThrough = state.strikeThrough;
    underline = state.underline;
    if (state.useForegroundColor)
        changeColor(state.textColor);
    if (state.useBackgroundColor)
        changeBackgroundColor(state.backgroundColor);
    // Comes last so that anything reset does works with the new attributes.
    reset();
}

// ---- painting entries ----

void FTObject::drawBackground(QPainter& g, int x, int y, int lineLeft, int lineRight, double top,
                              double lineHeight, bool printing, double scale, QRect& selection) {
    PaintBackground(g, x, y, lineLeft, lineRight, top, lineHeight, printing, scale, selection);
}

void FTObject::drawForeground(QPainter& g, int page, int x, int baselineY, int lineLeft, int lineRight,
                              double spaceBefore, double spaceAfter, bool printing, double scale) {
    PaintForeground(g, x, baselineY, lineLeft, lineRight, spaceBefore, spaceAfter, printing, scale);
    drawnAt(page, x, baselineY);
}

// ---- selection ----

namespace {

// The selection's two ends and the item's paragraph index, as the selection tests read them.
struct SelectionView {
    FTInsertionOffset start;
    FTInsertionOffset end;
    int p = 0;
    int s = 0; // 1-based position of the first selected character in the start paragraph
    int e = 0; // 1-based position of the last selected character in the end paragraph
};

} // namespace

// Turns the document's insertion offsets, which lie between characters, into 1-based character
// positions. Offsets 2 to 5 enclose characters 3, 4 and 5, so s is 2 + 1 and e is 5 unchanged.
static SelectionView readSelection(const FTItemDocumentServices& document,
                                   const FTParagraphServices* paragraph) {
    if (!paragraph)
        throw FTNilObjectError("item without a paragraph");
    SelectionView v;
    // Set beforehand so that, if the document leaves them untouched, a paragraph with index 0 or
    // above lies after the end and counts as outside.
    v.start.paragraph = -1;
    v.end.paragraph = -1;
    document.getSelectionRange(v.start, v.end);
    v.p = paragraph->getAbsoluteIndex();
    v.s = v.start.offset + 1;
    v.e = v.end.offset;
    return v;
}

// Describes the unsplit item so that whole items and parts share one set of methods. first and
// last count within the item, start and end within the paragraph, so setPosition must have run.
FTItemPart FTObject::wholePart() const {
    FTItemPart part;
    part.first = 1;
    part.last = getLength();
    part.start = startPosition;
    part.end = endPosition;
    part.whole = true;
    return part;
}

bool FTObject::isSelected() {
    return isSelected(wholePart());
}

bool FTObject::isSelected(const FTItemPart& part) {
    const SelectionView v = readSelection(itemDocument(), paragraph);
    const bool bothMissing = !v.start.isSet() && !v.end.isSet();
    if (bothMissing || v.start == v.end)
        return false;
    if (v.p < v.start.paragraph || v.p > v.end.paragraph)
        return false;
    // A paragraph strictly between the two ends is fully selected, whatever the positions.
    if (v.p > v.start.paragraph && v.p < v.end.paragraph)
        return true;
    if (v.start.paragraph == v.end.paragraph) {
        // True when the selection encloses the part, starts in it or ends in it. For a part at 4
        // to 6, offsets 1 to 8 give s 2 and e 8, which enclose it; offsets 4 to 5 give s 5 and e
        // 5, which lie within it.
        return (v.s < part.start && part.end < v.e) || (part.start <= v.s && v.s <= part.end) ||
               (part.start <= v.e && v.e <= part.end);
    }
    // Here the selection runs on to the paragraph's end, so only its start matters. A part of no
    // length counts as selected.
    if (v.p == v.start.paragraph)
        return part.length() == 0 || v.s <= part.end;
    return part.length() == 0 || part.start <= v.e;
}

void FTObject::getSelection(int& first, int& last) {
    bool empty = false;
    getSelection(wholePart(), first, last, empty);
}

// Gives the selected range counted from 1 within the part, not clipped to it: for a part at 4 to 6
// with s 3 and e 8, first is 0 and last is 5. Where the selection starts or ends in this
// paragraph, the range can also miss the part altogether, so ask isSelected first, as
// getSelectedRect does.
void FTObject::getSelection(const FTItemPart& part, int& first, int& last, bool& empty) {
    first = -1;
    last = -1;
    empty = false;
    const SelectionView v = readSelection(itemDocument(), paragraph);
    if (v.p < v.start.paragraph || v.p > v.end.paragraph)
        return;
    // There are no characters to count in an empty paragraph, so first and last stay -1 and the
    // flag alone tells the caller to show a stub.
    if (paragraph->getLength() == 0) {
        empty = true;
        return;
    }
    if (v.p > v.start.paragraph && v.p < v.end.paragraph) {
        first = 1;
        last = part.length();
    } else if (v.start.paragraph == v.end.paragraph) {
        if ((v.s <= part.start && part.end <= v.e) || (part.start <= v.s && v.s <= part.end) ||
            (part.start <= v.e && v.e <= part.end)) {
            first = v.s - part.start + 1;
            last = v.e - part.start + 1;
        }
    } else if (v.p == v.start.paragraph) {
        first = v.s - part.start + 1;
        last = part.length();
    } else {
        first = 1;
        last = v.e - part.start + 1;
    }
}

bool FTObject::isFirstPositionSelected() {
    return isFirstPositionSelected(wholePart());
}

bool FTObject::isFirstPositionSelected(const FTItemPart& part) {
    int first = 0, last = 0;
    bool empty = false;
    getSelection(part, first, last, empty);
    return first == 1;
}

bool FTObject::isLastPositionSelected() {
    return isLastPositionSelected(wholePart());
}

bool FTObject::isLastPositionSelected(const FTItemPart& part) {
    int first = 0, last = 0;
    bool empty = false;
    getSelection(part, first, last, empty);
    return last >= part.length();
}

bool FTObject::hasOwnBackground() const {
    if (!useBackgroundColor())
        return false;
    // A background in the page's colour cannot be told from the page: plain text of a paragraph style
    // that gives its runs the page's white is selected as text without one.
    const FTItemDocumentServices* document = getItemDocument();
    // Without a document there is no page colour to compare with, so the background counts as the
    // item's own.
    return !document || backgroundColor.rgb() != document->getPageBackgroundColor().rgb();
}

// The darker fill keeps the selection apart from neighbours without a background of their own.
// getSelectedTextColor chooses its shade against this same colour.
QColor FTObject::getObjectColor() const {
    const QColor c = FTSelectionColors::getFill(control().getFocusState());
    return hasOwnBackground() ? darkened(c) : c;
}

std::optional<QColor> FTObject::getSelectedTextColor(bool printing) const {
    // Print shows no selection, and an item outside a document's paragraph is never selected.
    if (printing || !paragraph || !getItemDocument())
        return std::nullopt;
    // Text in its own colour can vanish into the highlight, the desktop's or the light grey of a window
    // without the focus alike (a link's red read at 2.9:1 over the grey): over either, selected text takes
    // the one shade that reads over the fill it is drawn on.
    return FTSelectionColors::getTextOver(getObjectColor(), control().getFocusState());
}

double FTObject::getPartWidth(const FTItemPart& part, double scale) {
    if (part.whole)
        return getWidth(scale, 0);
    return getWidth(part.first, part.last, scale, 0);
}

// first and last count within the part; the result is measured by the item, which counts from its
// own first character.
double FTObject::getPartWidth(const FTItemPart& part, int first, int last, double scale) {
    if (part.whole)
        return getWidth(first, last, scale, 0);
    // The stretches the selection highlight asks for may reach outside the part, as they reach outside
    // an item held whole, which clips them to its characters.
    first = std::max(first, 1);
    last = std::min(last, part.length());
    if (last < first)
        return 0.0;
    // Shifts to the item's count: in a part holding characters 4 to 6, the stretch 2 to 3 becomes
    // 5 to 6.
    return getWidth(part.first + first - 1, part.first + last - 1, scale, 0);
}

void FTObject::drawSelectedBackground(QPainter& g, int x, int lineRight, double top, double height,
                                      bool printing, QRect& selection) {
    drawSelectedBackground(g, wholePart(), x, lineRight, top, height, printing, selection);
}

// Computes the highlight in whole pixels at the display scale, or nothing when the part is not
// selected.
std::optional<QRect> FTObject::getSelectedRect(const FTItemPart& part, int x, int lineRight, double top,
                                               double height) {
    if (!isSelected(part))
        return std::nullopt;
    int first = 0, last = 0;
    bool empty = false;
    getSelection(part, first, last, empty);
    const double scale = control().getDisplayScale();
    // The highlight starts after the width of the characters before it. With first at 1 the
    // stretch is 1 to 0, which is empty.
    const int left = truncated(x + getPartWidth(part, 1, first - 1, scale));
    int w;
    if (empty) {
        w = 5;
    } else {
        if (first != 1 || last != part.length())
            w = truncated(getPartWidth(part, first, last, scale));
        else
            w = truncated(getPartWidth(part, scale));
        // One pixel is added against the fraction lost by truncating; the limit below takes it
        // back at the part's end.
        w += 1;
        if (x + w > lineRight)
            w = lineRight - x;
    }
    if (!empty) {
        // rest is the room from the highlight's left edge to the part's end. With x 10, part width
        // 50.6 and 20.3 before the selection, left is 30 and rest is 30. A selected width of 30.2
        // gives 31 and is cut to 30; one of 28.9 gives 29 and is widened to 30, closing a
        // one-pixel gap.
        const int rest = truncated(getPartWidth(part, scale) - (left - x));
        w = std::min(rest, w);
        if (w == rest - 1)
            w = rest;
    }
    return QRect(left, truncated(top), w, truncated(height));
}

// When printing or not selected, the caller's selection rectangle is left as it was. Otherwise it
// is set, even if the rectangle has no area and nothing is filled.
void FTObject::drawSelectedBackground(QPainter& g, const FTItemPart& part, int x, int lineRight, double top,
                                      double height, bool printing, QRect& selection) {
    if (printing)
        return;
    const std::optional<QRect> selected = getSelectedRect(part, x, lineRight, top, height);
    if (!selected)
        return;
    const QColor color = getObjectColor();
    // The pen stays changed after the return. drawUnderline and drawStrikethrough take their
    // colour from the painter's pen, so the text colour must be set again before them.
    g.setPen(color);
    selection = *selected;
    if (selection.width() > 0 && selection.height() > 0)
        g.fillRect(selection, color);
}

void FTObject::drawObjectBackground(QPainter& g, int x, int lineRight, double top, double height,
                                    bool printing, double scale) {
    drawObjectBackground(g, wholePart(), x, lineRight, top, height, printing, scale);
}

void FTObject::drawObjectBackground(QPainter& g, const FTItemPart& part, int x, int lineRight, double top,
                                    double height, bool printing, double scale) {
    if (!useBackgroundColor())
        return;
    int w = truncated(getPartWidth(part, getObjectScale(printing, scale)));
    if (x + w > lineRight)
        w = lineRight - x;
    // An item without width still shows a 5 pixel background. This follows the clipping, so it
    // also applies when x sits exactly on lineRight; an x beyond that gives a negative width and
    // no fill.
    if (w == 0)
        w = 5;
    const QColor color = getBackgroundColor();
    g.setPen(color);
    const int h = truncated(height);
    if (w > 0 && h > 0)
        g.fillRect(x, truncated(top), w, h, color);
}

void FTObject::drawLine(QPainter& g, const QColor& color, int x, int y, int width, int penWidth,
                        int penHeight) {
    // A line from x to x + width drawn with a rectangular pen: the pen's width extends its end.
    const int w = width + std::max(penWidth, 1) - 1;
    const int h = std::max(penHeight, 1);
    if (w > 0)
        g.fillRect(x, y, w, h, color);
}

void FTObject::drawUnderline(QPainter& g, int width, int x, int y, bool printing, double scale) {
    if (getLength() == 0 || !underline || width <= 0)
        return;
    // The line takes the painter's current pen colour, so the caller sets the text's pen first.
    const QColor color = g.pen().color();
    if (printing) {
        // Thickness and distance grow with the print scale: at scale 4 the pen is 3 and the line
        // starts 8 below y. On screen it is one pixel, one below y.
        const int pen = truncated(scale * 0.75);
        drawLine(g, color, x, y + truncated(scale * 2), width, pen, pen);
    } else {
        drawLine(g, color, x, y + 1, width, 1, 1);
    }
}

// Draws the link's own underline in the normal state's colour, apart from the underline attribute.
// Unless custom colours are on, the colour comes from the control, which must then exist.
void FTObject::drawHyperLink(QPainter& g, int width, int x, int y, bool printing, double scale) {
    const FTItemExtras& extra = extras();
    if (getLength() == 0 || extra.noHyperlinkUlNormal || extra.HyperLink.isEmpty() || width <= 0)
        return;
    QColor color = getHyperLinkColor(HyperLinkStateNormal);
    if (extra.colorOpacity > 0)
        color = withTransparency(color, truncated(extra.colorOpacity / 100.0 * 255.0));
    if (printing) {
        const int pen = truncated(scale * 0.75);
        drawLine(g, color, x, y + truncated(scale * 2), width, pen, pen);
    } else {
        drawLine(g, color, x, y + 1, width, 1, 1);
    }
}

void FTObject::drawStrikethrough(QPainter& g, int width, int x, int y, bool printing, double scale) {
    if (getLength() == 0 || !strikeThrough)
        return;
    const QColor color = g.pen().color();
    // A third of the ascent above y: with y at 100 and an ascent of 12 the line lies at 96.
    const int yy = truncated(y - getAscent(scale) / 3.0);
    if (printing) {
        const int pen = truncated(scale);
        drawLine(g, color, x, yy, width, pen, pen);
    } else {
        drawLine(g, color, x, yy, width, 1, 1);
    }
}

// Uses the mark's own colour, not the pen's, and is thicker than an underline: two pixels high on
// screen, twice the scale in print.
void FTObject::drawMark(QPainter& g, int width, int x, int y, bool printing, double scale) {
    if (getLength() == 0 || !marked)
        return;
    if (printing) {
        const int pen = truncated(scale * 2);
        drawLine(g, extras().markColor, x, y + truncated(scale), width, pen, pen);
    } else {
        drawLine(g, extras().markColor, x, y + 1, width, 1, 2);
    }
}
