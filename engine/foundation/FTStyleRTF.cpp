// The styles' side of RTF: made from the RTF layer's style records and handed to the RTF writer.

#include "engine/foundation/FTCharacterStyle.h"
#include "engine/foundation/FTParagraphStyle.h"
#include "engine/foundation/FTValueStructures.h"

#include "rtf/RTFCharacterStyle.h"
#include "rtf/RTFParagraphStyle.h"
#include "rtf/RTFWriter.h"

namespace {

// Each value travels with its own defined flag, and the value is copied even where the flag is
// false. Code that reads the result has to look at the flag first, as getRTF does for these
// attributes.
FTCharacterStyle::Attributes characterPartOf(const RTFCharacterStyle& record) {
    FTCharacterStyle::Attributes a;
    a.backgroundColor = record.getBackgroundColor();
    a.backgroundColorDefined = record.isBackgroundColorDefined();
    a.bold = record.getBold();
    a.boldDefined = record.isBoldDefined();
    a.fontName = record.getFontName();
    a.fontNameDefined = record.isFontNameDefined();
    a.fontSize = record.getFontSize();
    a.fontSizeDefined = record.isFontSizeDefined();
    a.italic = record.getItalic();
    a.italicDefined = record.isItalicDefined();
    a.scriptLevel = record.getScriptLevel();
    a.scriptLevelDefined = record.isScriptLevelDefined();
    // RTF has no way to leave strike-through open: its absence means none.
    a.strikeThrough = record.getStrikeThrough();
    // Because this is set whatever the record says, a style made from a record passes the
    // strike-through test in getRTF and writes its value out, false included.
    a.strikeThroughDefined = true;
    a.textColor = record.getTextColor();
    a.textColorDefined = record.isTextColorDefined();
    a.underline = record.getUnderline();
    a.underlineDefined = record.isUnderlineDefined();
    return a;
}

// Takes the paragraph half of the same record that characterPartOf reads the character half from.
// The alignment is copied as it comes, without a range check; getRTF does that check when writing.
FTParagraphStyle::ParagraphPart paragraphPartOf(const RTFParagraphStyle& record) {
    FTParagraphStyle::ParagraphPart p;
    p.afterSpace = record.getAfterSpace();
    p.afterSpaceDefined = record.isAfterSpaceDefined();
    p.alignment = record.getAlignment();
    p.alignmentDefined = record.isAlignmentDefined();
    p.beforeSpace = record.getBeforeSpace();
    p.beforeSpaceDefined = record.isBeforeSpaceDefined();
    p.firstIndent = record.getFirstIndent();
    p.firstIndentDefined = record.isFirstIndentDefined();
    p.leftMargin = record.getLeftMargin();
    p.leftMarginDefined = record.isLeftMarginDefined();
    p.lineSpacing = record.getLineSpacing();
    p.lineSpacingDefined = record.isLineSpacingDefined();
    p.rightMargin = record.getRightMargin();
    p.rightMarginDefined = record.isRightMarginDefined();
    return p;
}

} // namespace

FTCharacterStyle::FTCharacterStyle(FTControlServices* control, const RTFCharacterStyle& record)
    : FTCharacterStyle(control, characterPartOf(record), record.getStyleNumber(), record.getStyleName()) {}

// One record serves both halves: characterPartOf takes it through its RTFCharacterStyle base,
// paragraphPartOf as the paragraph record it is.
FTParagraphStyle::FTParagraphStyle(FTControlServices* control, const RTFParagraphStyle& record)
    : FTParagraphStyle(control, characterPartOf(record), paragraphPartOf(record), record.getStyleNumber(),
                       record.getStyleName()) {}

// Works in two ways. Without a record it fills one of its own and adds it to the writer as a
// character style. With a record it only sets the character attributes there and leaves the writer
// alone, so the caller must add the record.
void FTCharacterStyle::getRTF(RTFWriter& writer, RTFParagraphStyle* record) const {
    RTFCharacterStyle own(styleName);
    // A reference, not a copy: the setters below must reach the caller's record. The cast gives
    // both branches one type.
    RTFCharacterStyle& target = record ? static_cast<RTFCharacterStyle&>(*record) : own;
    // Only what the style defines: an open attribute must stay open in the other program too.
    const Attributes& a = attributes;
    // The flag decides, not the value: bold defined as false still calls setBold(false), while an
    // undefined bold makes no call at all.
    if (a.boldDefined)
        target.setBold(a.bold);
    if (a.fontNameDefined)
        target.setFontName(a.fontName);
    if (a.fontSizeDefined)
        target.setFontSize(a.fontSize);
    if (a.italicDefined)
        target.setItalic(a.italic);
    if (a.strikeThroughDefined)
        target.setStrikeThrough(a.strikeThrough);
    if (a.underlineDefined)
        target.setUnderline(a.underline);
    if (a.backgroundColorDefined)
        target.setBackgroundColor(a.backgroundColor);
    if (a.textColorDefined)
        target.setTextColor(a.textColor);
    // A paragraph style's record must not be added here, or its character half would also be
    // listed as a character style.
    if (!record)
        writer.addCharacterStyle(own);
}

// Fills one record in two steps, the character attributes through the base class and then the
// paragraph values, and adds it to the writer once, at the end.
void FTParagraphStyle::getRTF(RTFWriter& writer) const {
    RTFParagraphStyle record(getStyleName());
    FTCharacterStyle::getRTF(writer, &record);
    record.setAfterSpace(part.afterSpace);
    // A style that never set an alignment (-1) has none to give.
    if (part.alignment >= AlignmentLeft && part.alignment <= AlignmentRight)
        record.setAlignment(part.alignment);
    record.setBeforeSpace(part.beforeSpace);
    // A defined indent of 0 is written as 0; an undefined one leaves the record's own state
    // untouched. The two margins follow the same rule.
    if (part.firstIndentDefined)
        record.setFirstIndent(part.firstIndent);
    if (part.leftMarginDefined)
        record.setLeftMargin(part.leftMargin);
    if (part.rightMarginDefined)
        record.setRightMargin(part.rightMargin);
    record.setLineSpacing(part.lineSpacing);
    writer.addParagraphStyle(record);
}
