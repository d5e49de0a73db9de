/*
 * Checks how character and paragraph styles get their values and carry them through XML, RTF,
 * cloning and direct edits. Many attributes pair a value with a flag that says whether the style
 * defines it, and the tests look at both, since a value may be present while its flag is off.
 * Styles are built by name, from a control alone, from an XML element, from an RTF record or from
 * a paragraph, and these ways differ in the id and defaults they give. RTF results are read back
 * as text from the writer's style sheet.
 */
#include "engine/foundation/FTCharacterStyle.h"
#include "engine/foundation/FTExceptions.h"
#include "engine/foundation/FTParagraphStyle.h"
#include "engine/foundation/FTUtilities.h"

#include "rtf/RTFCharacterStyle.h"
#include "rtf/RTFParagraphStyle.h"
#include "rtf/RTFWriter.h"

#include "support/FakeDocument.h"
#include "support/HeadlessControl.h"
#include "support/QtPrinters.h"

#include <QRegularExpression>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <functional>

namespace {

// White is what the tests expect for a colour that was left out or taken back, while black is the
// text colour that setPlain gives.
const QColor white(255, 255, 255);
const QColor black(0, 0, 0);

// GoogleTest builds a new fixture for each test, so nodes and control are not shared between
// tests. Styles keep a pointer to the control. Those made as locals in a test body are destroyed
// before the fixture's members, so the control outlives them.
class StyleTest : public ::testing::Test {
protected:
    // Must stay alive as long as the styles built on its address.
    HeadlessControl control;
    pugi::xml_document xml;

    // Appends another sibling on each call, so a test that needs several elements gets one without
    // attributes each time. The returned node is only a handle into xml, which owns the data.
    pugi::xml_node element(const char* name = "FTCharacterStyle") { return xml.append_child(name); }

    // The style sheet entries of a written RTF document.
    static QStringList styleSheetEntries(RTFWriter& writer, const QString& prefix) {
        // Collects everything the writer holds at this point, so getRTF on the style has to run
        // first.
        const QString rtf = writer.getRTF();
        QStringList entries;
        // Escaping is needed because the prefixes contain backslashes, a brace and a star. After
        // the prefix come the style number, a blank and the text up to the first closing brace.
        // Requiring digits keeps the prefix {\s from matching the group that opens with
        // {\stylesheet, and it does not match {\*\cs1 either.
        const QRegularExpression entry(QRegularExpression::escape(prefix) + QStringLiteral("\\d+ [^}]*\\}"));
        for (auto it = entry.globalMatch(rtf); it.hasNext();)
            entries << it.next().captured();
        return entries;
    }
};

// The two ids are compared with each other and not with fixed numbers, so the result does not
// depend on how many ids were handed out before.
TEST_F(StyleTest, StylesMadeByNameTakeConsecutiveIdsAndDefineNothing) {
    FTCharacterStyle first(&control, QStringLiteral("Emphasis"));
    FTCharacterStyle second(&control, QStringLiteral("Strong"));
    EXPECT_EQ(second.getId(), first.getId() + 1);
    EXPECT_EQ(first.getStyleName(), QStringLiteral("Emphasis"));
    EXPECT_EQ(first.getAttributes(), FTCharacterStyle::Attributes());

    // Without a name the style gets id 0 and does not continue the sequence of the two before it.
    FTCharacterStyle root(&control);
    EXPECT_EQ(root.getId(), 0);
    EXPECT_TRUE(root.getStyleName().isEmpty());
}

// Missing attributes do not all read as undefined. Bold, italic, strike-through, underline, font
// name and font size count as defined, with the four switches off and the size 0. Mark,
// background, script level and text colour count as undefined, and the three colours still return
// white.
TEST_F(StyleTest, AnEmptyElementReadsAsTheOlderDocumentsMeantIt) {
    const FTCharacterStyle style(&control, element());
    EXPECT_EQ(style.getId(), 0);
    EXPECT_TRUE(style.getStyleName().isEmpty());
    EXPECT_EQ(style.getBackgroundColor(), white);
    EXPECT_EQ(style.getMarkColor(), white);
    EXPECT_EQ(style.getTextColor(), white);
    EXPECT_TRUE(style.isBoldDefined() && style.isItalicDefined() && style.isStrikeThroughDefined() &&
                style.isUnderlineDefined() && style.isFontNameDefined() && style.isFontSizeDefined());
    EXPECT_FALSE(style.getBold() || style.getItalic() || style.getStrikeThrough() || style.getUnderline());
    EXPECT_EQ(style.getFontSize(), 0);
    // Starts as true so that the false found afterwards proves that isMarkDefined writes its
    // argument even when it returns false.
    bool markOn = true;
    EXPECT_FALSE(style.isMarkDefined(markOn));
    EXPECT_FALSE(markOn);
    EXPECT_FALSE(style.isBackgroundColorDefined() || style.isScriptLevelDefined() ||
                 style.isTextColorDefined());
    // A default-made xml_node is a null handle, which is not the same as an element without
    // attributes: the first throws, the second is read.
    EXPECT_THROW(FTCharacterStyle(&control, pugi::xml_node()), FTNilObjectError);
}

// Each row leaves one attribute open in an otherwise fully defined style.
struct OpenAttribute {
    const char* name;
    // Clears a flag and leaves the value beside it, so the round trip must also keep values that
    // are not defined.
    std::function<void(FTCharacterStyle::Attributes&)> open;
};

// Writes a style to an element, reads a second style from it and compares all attributes, once
// with everything defined and once for each flag switched off.
TEST_F(StyleTest, XmlRoundTripKeepsEveryValueAndDefinedFlag) {
    // No value here is zero, false or white, so an attribute lost on the way would not be hidden
    // by a default of that kind.
    FTCharacterStyle::Attributes full;
    full.backgroundColor = QColor(1, 2, 3);
    full.bold = true;
    full.fontName = QStringLiteral("Liberation Serif");
    full.fontSize = 14;
    full.italic = true;
    full.markColor = QColor(250, 240, 0);
    full.markOn = true;
    full.scriptLevel = -1;
    full.strikeThrough = true;
    full.textColor = QColor(9, 99, 199);
    full.underline = true;
    full.backgroundColorDefined = full.boldDefined = full.fontNameDefined = full.fontSizeDefined =
        full.italicDefined = full.markColorDefined = full.scriptLevelDefined = full.strikeThroughDefined =
            full.textColorDefined = full.underlineDefined = true;

    // The mark row clears only markColorDefined. markOn stays true and has to come back as true
    // although the mark is open.
    const OpenAttribute rows[] = {
        {"nothing open", [](auto&) {}},
        {"bold", [](auto& a) { a.boldDefined = false; }},
        {"font name", [](auto& a) { a.fontNameDefined = false; }},
        {"font size", [](auto& a) { a.fontSizeDefined = false; }},
        {"italic", [](auto& a) { a.italicDefined = false; }},
        {"strike-through", [](auto& a) { a.strikeThroughDefined = false; }},
        {"underline", [](auto& a) { a.underlineDefined = false; }},
        {"background", [](auto& a) { a.backgroundColorDefined = false; }},
        {"mark", [](auto& a) { a.markColorDefined = false; }},
        {"script level", [](auto& a) { a.scriptLevelDefined = false; }},
        {"text colour", [](auto& a) { a.textColorDefined = false; }},
    };
    for (const OpenAttribute& row : rows) {
        // Each row starts from a new copy of the full set, so exactly one flag is off at a time.
        FTCharacterStyle::Attributes attributes = full;
        row.open(attributes);
        // The id is passed in, so it can be compared with a fixed number. The accented letter
        // checks the conversion of the name between QString and the char strings of pugixml. The
        // node is read straight from memory and never printed as XML text.
        const FTCharacterStyle written(&control, attributes, 77, QStringLiteral("Kéy & <name>"));
        pugi::xml_node node = element();
        written.getXML(node);
        const FTCharacterStyle read(&control, node);
        EXPECT_EQ(read.getAttributes(), attributes) << row.name;
        EXPECT_EQ(read.getId(), 77) << row.name;
        EXPECT_EQ(read.getStyleName(), QStringLiteral("Kéy & <name>")) << row.name;
    }
}

// Pins attribute names and text forms, which a round trip cannot do: if writer and reader changed
// together, the round trip would still pass while stored documents became unreadable.
TEST_F(StyleTest, XmlAttributesAreTheEnginesTextForms) {
    FTCharacterStyle style(&control, QStringLiteral("S"));
    // Negative ids are legal and written with their sign.
    style.setId(-5);
    style.setTextColor(QColor(0, 255, 128));
    style.setBold(true);
    pugi::xml_node node = element();
    style.getXML(node);
    EXPECT_STREQ(node.attribute("sid").as_string(), "-5");
    EXPECT_STREQ(node.attribute("tc").as_string(), "0 255 128");
    EXPECT_STREQ(node.attribute("tcd").as_string(), "true");
    EXPECT_STREQ(node.attribute("b").as_string(), "true");
    EXPECT_STREQ(node.attribute("i").as_string(), "false");
    // This is the defined flag of italic, formed like tcd for tc. The style's id is in sid.
    EXPECT_STREQ(node.attribute("id").as_string(), "false");
    // Order counts too: n has to be the first attribute written.
    EXPECT_STREQ(node.first_attribute().name(), "n");
}

TEST_F(StyleTest, SettersAndEdits) {
    FTCharacterStyle style(&control, QStringLiteral("S"));
    // 1000 is the ceiling for growing: at 1000 a step changes nothing, and after 1500 is set a
    // step leaves 1000, so the size can come out lower than the one asked for.
    style.setFontSize(1000);
    style.makeFontBigger();
    EXPECT_EQ(style.getFontSize(), 1000);
    style.setFontSize(1500);
    style.makeFontBigger();
    EXPECT_EQ(style.getFontSize(), 1000);

    FTCharacterStyle small(&control, QStringLiteral("T"));
    // Sizes do not fall below 1: from 0 the result is 1, and a further step stays there. Stepping
    // changes the value without marking the size as defined.
    small.makeFontSmaller(); // from 0, undefined
    EXPECT_EQ(small.getFontSize(), 1);
    EXPECT_FALSE(small.isFontSizeDefined());
    small.makeFontSmaller();
    EXPECT_EQ(small.getFontSize(), 1);

    // Without an argument, the mark setter leaves the mark defined but switched off, which is
    // different from undefined.
    small.setMarkColor();
    bool markOn = true;
    EXPECT_TRUE(small.isMarkDefined(markOn));
    EXPECT_FALSE(markOn);
    EXPECT_EQ(small.getMarkColor(), white);
    // A colour is set first so that the call without an argument has something to take back.
    // Unlike the mark, the background then becomes undefined.
    small.setBackgroundColor(QColor(1, 1, 1));
    small.setBackgroundColor();
    EXPECT_FALSE(small.isBackgroundColorDefined());
    EXPECT_EQ(small.getBackgroundColor(), white);
}

// Plain is an explicit state: the switches are off, the script level 0, the text black and the
// background white, all of them defined. The font size was never set and stays undefined.
TEST_F(StyleTest, SetPlainDefinesPlainTextAndKeepsFontAndMark) {
    FTCharacterStyle style(&control, QStringLiteral("S"));
    style.setFontName(QStringLiteral("Monaco"));
    style.setMarkColor(QColor(255, 255, 0));
    style.setBold(true);
    style.setScriptLevel(1);
    style.setPlain();
    EXPECT_EQ(style.getFontName(), QStringLiteral("Monaco"));
    // Starts as false, so the true below can only come from the call.
    bool markOn = false;
    EXPECT_TRUE(style.isMarkDefined(markOn));
    EXPECT_TRUE(markOn);
    EXPECT_FALSE(style.isFontSizeDefined());
    EXPECT_TRUE(style.isBoldDefined() && !style.getBold());
    EXPECT_TRUE(style.isScriptLevelDefined() && style.getScriptLevel() == 0);
    EXPECT_TRUE(style.isTextColorDefined() && style.getTextColor() == black);
    EXPECT_TRUE(style.isBackgroundColorDefined() && style.getBackgroundColor() == white);
    EXPECT_TRUE(style.isItalicDefined() && style.isStrikeThroughDefined() && style.isUnderlineDefined());
}

// The copy shares the control pointer and the values but takes an id of its own, so both styles
// can be told apart. The tag is left unset in the copy.
TEST_F(StyleTest, CloneCopiesEverythingButIdAndTag) {
    FTCharacterStyle style(&control, QStringLiteral("Quote"));
    style.setItalic(true);
    style.setMarkColor(QColor(1, 2, 3));
    style.tag = 42;
    const std::shared_ptr<FTCharacterStyle> copy = style.clone();
    EXPECT_EQ(copy->getStyleName(), QStringLiteral("Quote"));
    EXPECT_EQ(copy->getAttributes(), style.getAttributes());
    EXPECT_NE(copy->getId(), style.getId());
    EXPECT_FALSE(copy->tag.isValid());
    EXPECT_EQ(copy->parentControl, &control);
}

// getRTF has two modes. Given a record, it fills in the defined attributes and leaves the writer's
// style sheet alone; given null, it adds an entry of its own.
TEST_F(StyleTest, RtfGetsOnlyDefinedCharacterAttributes) {
    FTCharacterStyle style(&control, QStringLiteral("Half"));
    style.setItalic(true);
    style.setTextColor(QColor(10, 20, 30));
    RTFWriter writer;
    RTFParagraphStyle record(QStringLiteral("Half"));
    style.getRTF(writer, &record);
    EXPECT_TRUE(record.isItalicDefined() && record.getItalic());
    EXPECT_TRUE(record.isTextColorDefined());
    EXPECT_FALSE(record.isBoldDefined() || record.isFontNameDefined() || record.isFontSizeDefined() ||
                 record.isStrikeThroughDefined() || record.isUnderlineDefined() ||
                 record.isBackgroundColorDefined());
    EXPECT_TRUE(styleSheetEntries(writer, QStringLiteral("{\\*\\cs")).isEmpty())
        << "a given record adds nothing";

    // A second writer keeps the entry count of this half apart from the first.
    RTFWriter own;
    style.getRTF(own, nullptr);
    const QStringList entries = styleSheetEntries(own, QStringLiteral("{\\*\\cs"));
    // An assertion that ends the test, because entries[0] is read next.
    ASSERT_EQ(entries.size(), 1);
    // The blank ends the RTF control word, so a longer word that merely begins with \i does not
    // count. In the style sheet the name is closed by a semicolon.
    EXPECT_TRUE(entries[0].contains(QStringLiteral("\\i ")));
    EXPECT_TRUE(entries[0].contains(QStringLiteral("Half;")));
}

// The record's style number becomes the id, and no new one is drawn.
TEST_F(StyleTest, FromAnRtfRecord) {
    RTFCharacterStyle record(QStringLiteral("Imported"));
    record.setStyleNumber(12);
    record.setBold(true);
    record.setTextColor(QColor(5, 6, 7));
    const FTCharacterStyle style(&control, record);
    EXPECT_EQ(style.getId(), 12);
    EXPECT_EQ(style.getStyleName(), QStringLiteral("Imported"));
    EXPECT_TRUE(style.isBoldDefined() && style.getBold());
    EXPECT_TRUE(style.isTextColorDefined());
    EXPECT_FALSE(style.isItalicDefined() || style.isFontNameDefined() || style.isBackgroundColorDefined());
    // The record never set strike-through, yet the style has it as defined, unlike italic or the
    // font name.
    EXPECT_TRUE(style.isStrikeThroughDefined());
    bool markOn = true;
    EXPECT_FALSE(style.isMarkDefined(markOn));
}

// An alignment of -1 means that none was chosen, and the default line spacing is 1.0. Having a
// name gives the style a positive id.
TEST_F(StyleTest, ParagraphStyleByName) {
    const FTParagraphStyle style(&control, QStringLiteral("Body"));
    EXPECT_EQ(style.getAlignment(), -1);
    EXPECT_EQ(style.getLineSpacing(), 1.0);
    EXPECT_EQ(style.getParagraphPart(), FTParagraphStyle::ParagraphPart());
    EXPECT_GT(style.getId(), 0);
}

TEST_F(StyleTest, ParagraphStyleXmlRoundTripKeepsItsDefinedFlags) {
    FTParagraphStyle style(&control, QStringLiteral("Heading"));
    style.setAfterSpace(0.25);
    style.setAlignment(AlignmentCenter);
    // One third has no finite decimal form, so it comes back equal only if the written text has
    // enough digits.
    style.setBeforeSpace(1.0 / 3.0);
    style.setLineSpacing(1.5);
    style.setLeftMargin(0.5);
    style.setBold(true);
    // Taken after the setters have run, so putting it back keeps their values and changes the
    // first indent alone.
    FTParagraphStyle::ParagraphPart undefinedFirstIndent = style.getParagraphPart();
    undefinedFirstIndent.firstIndent = 0.1; // a value without its flag
    style.setParagraphPart(undefinedFirstIndent);

    pugi::xml_node node = element("FTParagraphStyle");
    style.getXML(node);
    const FTParagraphStyle read(&control, node);
    EXPECT_EQ(read.getParagraphPart(), style.getParagraphPart());
    EXPECT_EQ(read.getAttributes(), style.getAttributes());
    EXPECT_EQ(read.getStyleName(), QStringLiteral("Heading"));
    EXPECT_DOUBLE_EQ(read.getBeforeSpace(), 1.0 / 3.0);
}

TEST_F(StyleTest, ParagraphStyleReadsMissingValues) {
    const FTParagraphStyle empty(&control, element("FTParagraphStyle"));
    EXPECT_EQ(empty.getLineSpacing(), 1.0) << "a missing line spacing is single spacing";
    // A missing alignment reads as 0, not as the -1 that a style made by name starts with.
    EXPECT_EQ(empty.getAlignment(), 0);
    EXPECT_EQ(empty.getParagraphPart().afterSpaceDefined, false);

    // Value and flag are read independently. The line spacing comes without a flag, so 2.0 is kept
    // but not defined; the left margin has both, and its flag is accepted in capitals.
    pugi::xml_node older = element("FTParagraphStyle");
    older.append_attribute("ls") = "2";
    older.append_attribute("lm") = "0.75";
    older.append_attribute("lmd") = "TRUE";
    const FTParagraphStyle read(&control, older);
    EXPECT_EQ(read.getLineSpacing(), 2.0);
    EXPECT_FALSE(read.isLineSpacingDefined());
    EXPECT_TRUE(read.isLeftMarginDefined());
    EXPECT_EQ(read.getLeftMargin(), 0.75);
}

// clone returns a pointer to the base type, so the cast checks that the paragraph part was not cut
// off. The test stops on null because the pointer is used right after.
TEST_F(StyleTest, ParagraphStyleCloneIsAParagraphStyle) {
    FTParagraphStyle style(&control, QStringLiteral("Body"));
    style.setFirstIndent(0.5);
    style.setItalic(true);
    const std::shared_ptr<FTCharacterStyle> copy = style.clone();
    const auto* paragraphCopy = dynamic_cast<const FTParagraphStyle*>(copy.get());
    ASSERT_NE(paragraphCopy, nullptr);
    EXPECT_EQ(paragraphCopy->getParagraphPart(), style.getParagraphPart());
    EXPECT_EQ(paragraphCopy->getAttributes(), style.getAttributes());
    EXPECT_EQ(paragraphCopy->getStyleName(), QStringLiteral("Body"));
    EXPECT_NE(paragraphCopy->getId(), style.getId());
}

// A style made from a paragraph takes over its values but sets none of the paragraph flags. It has
// no control, no name and id 0, and its background is defined as white.
TEST_F(StyleTest, ParagraphStyleFromAParagraph) {
    FakeParagraph paragraph(4);
    paragraph.attributes.alignment = AlignmentRight;
    paragraph.attributes.leftMargin = 1.25;
    paragraph.attributes.lineSpacing = 2.0;
    const FTParagraphStyle style(&paragraph);
    EXPECT_EQ(style.parentControl, nullptr);
    EXPECT_EQ(style.getId(), 0);
    EXPECT_TRUE(style.getStyleName().isEmpty());
    EXPECT_EQ(style.getAlignment(), AlignmentRight);
    EXPECT_EQ(style.getLeftMargin(), 1.25);
    EXPECT_EQ(style.getLineSpacing(), 2.0);
    EXPECT_TRUE(style.isBackgroundColorDefined());
    EXPECT_EQ(style.getBackgroundColor(), white);
    FTParagraphStyle::ParagraphPart none = style.getParagraphPart();
    EXPECT_FALSE(none.afterSpaceDefined || none.alignmentDefined || none.beforeSpaceDefined ||
                 none.firstIndentDefined || none.leftMarginDefined || none.lineSpacingDefined ||
                 none.rightMarginDefined);

    // Without a control it still writes its XML, with no tag data.
    pugi::xml_node node = element("FTParagraphStyle");
    EXPECT_NO_THROW(style.getXML(node));
    EXPECT_NO_THROW(style.getXMLTagData(node));
    EXPECT_STREQ(node.attribute("a").as_string(), "3");
    // In pugixml an absent attribute converts to false, so this shows that tg was not written at
    // all.
    EXPECT_FALSE(node.attribute("tg"));
    EXPECT_TRUE(style.clone() != nullptr);
    // The cast picks the constructor that takes a paragraph, so it is that one which must refuse
    // null.
    EXPECT_THROW(FTParagraphStyle(static_cast<const FTParagraphServices*>(nullptr)), FTNilObjectError);
}

TEST_F(StyleTest, ParagraphStyleRtfAddsOneRecordWithItsAlignmentOnlyWhenItHasOne) {
    FTParagraphStyle open(&control, QStringLiteral("Open"));
    RTFWriter writer;
    open.getRTF(writer);
    QStringList entries = styleSheetEntries(writer, QStringLiteral("{\\s"));
    ASSERT_EQ(entries.size(), 1);
    // The RTF alignment words \ql, \qr, \qc and \qj all begin with \q, so a single search rules
    // out every one of them.
    EXPECT_FALSE(entries[0].contains(QStringLiteral("\\q"))) << entries[0].toStdString();
    EXPECT_FALSE(entries[0].contains(QStringLiteral("\\li")));
    EXPECT_TRUE(styleSheetEntries(writer, QStringLiteral("{\\*\\cs")).isEmpty());

    FTParagraphStyle centred(&control, QStringLiteral("Centred"));
    centred.setAlignment(AlignmentCenter);
    centred.setLeftMargin(0.5);
    RTFWriter second;
    centred.getRTF(second);
    entries = styleSheetEntries(second, QStringLiteral("{\\s"));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(entries[0].contains(QStringLiteral("\\qc ")));
    // RTF measures indents in twips, 1440 to the inch: 0.5 × 1440 = 720.
    EXPECT_TRUE(entries[0].contains(QStringLiteral("\\li720 ")));
}

// Only the left margin is set in the record, so only its flag may be on in the style. The value
// stays in the same unit, 0.5 on both sides.
TEST_F(StyleTest, ParagraphStyleFromAnRtfRecordDefinesWhatTheRecordDefines) {
    RTFParagraphStyle record(QStringLiteral("Indented"));
    record.setStyleNumber(3);
    record.setLeftMargin(0.5);
    const FTParagraphStyle style(&control, record);
    EXPECT_EQ(style.getId(), 3);
    const FTParagraphStyle::ParagraphPart part = style.getParagraphPart();
    EXPECT_TRUE(part.leftMarginDefined);
    EXPECT_EQ(part.leftMargin, 0.5);
    EXPECT_FALSE(part.afterSpaceDefined || part.alignmentDefined || part.beforeSpaceDefined ||
                 part.firstIndentDefined || part.lineSpacingDefined || part.rightMarginDefined);
}

} // namespace
