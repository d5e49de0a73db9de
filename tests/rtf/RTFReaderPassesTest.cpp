// The reader's text passes and its header split, on their own.
#include "rtf/RTFReader.h"

#include <gtest/gtest.h>

TEST(RTFReaderPasses, BinaryDataBecomesHexadecimal) {
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"{\\pict\\bin3 abc}", "{\\pict 616263}"},
        {QByteArray("x\\bin2 \x00\xff y", 11), "x 00FF y"},
        // No count, a zero count and an escaped backslash before the letters: text.
        {"a\\bin b", "a\\bin b"},
        {"a\\bin0 b", "a\\bin0 b"},
        {"a\\\\bin3 xyz", "a\\\\bin3 xyz"},
        // A count past the end takes the rest.
        {"a\\bin9 xy", "a 7879"},
    };
    for (const auto& [input, output] : cases)
        EXPECT_EQ(RTFReader::convertBinaryCommands(input), output) << input.constData();
}

TEST(RTFReaderPasses, LineEndsAndEscapedLineEnds) {
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"a\r\nb\nc\rd", "a\\null b\\null c\\null d"},
        {"a\\\r\nb", "a\\par b"},
        {"a\\\\\nb", "a\\\\\\null b"},
        {QByteArray("a\0b", 3), "ab"},
    };
    for (const auto& [input, output] : cases)
        EXPECT_EQ(RTFReader::removeReturns(input), output) << input.constData();
}

TEST(RTFReaderPasses, CommentGroupsGoFieldInstructionsAndPicturesStay) {
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"a{\\*\\generator Writer 1.0;}b", "ab"},
        {"a{\\*\\x {nested {deeper}}}b", "ab"},
        // An escaped closing brace does not end the group.
        {"a{\\*\\x \\} still inside}b", "ab"},
        {"a{\\*\\fldinst HYPERLINK x}b", "a{\\*\\fldinst HYPERLINK x}b"},
        // Inside a kept group, comment groups still go.
        {"{\\*\\fldinst {HYPERLINK x}{{\\*\\datafield 00ff}}}", "{\\*\\fldinst {HYPERLINK x}{}}"},
        {"{\\*\\shppict{\\pict{\\*\\picprop x}\\pngblip 00}}", "{\\*\\shppict{\\pict\\pngblip 00}}"},
        // An escaped opening brace starts no group; a group that never closes stays.
        {"a\\{\\*\\x}b", "a\\{\\*\\x}b"},
        {"a{\\*\\x never closed", "a{\\*\\x never closed"},
    };
    for (const auto& [input, output] : cases)
        EXPECT_EQ(RTFReader::stripCommentGroups(input), output) << input.constData();
}

TEST(RTFReaderPasses, TopLevelGroups) {
    EXPECT_EQ(RTFReader::findGroups("plain"), (QList<QByteArray>{"plain"}));
    EXPECT_EQ(RTFReader::findGroups("a{b{c}}d"), (QList<QByteArray>{"a", "{b{c}}", "d"}));
    EXPECT_EQ(RTFReader::findGroups("a\\{b\\}c{d}"), (QList<QByteArray>{"a\\{b\\}c", "{d}", ""}));
    // An unclosed group stays in the tail; every byte comes back once and in order.
    const QByteArray open = "a{b}c{d{e}";
    EXPECT_EQ(RTFReader::findGroups(open).join(), open);
    EXPECT_EQ(RTFReader::findGroups("a}b{c}"), (QList<QByteArray>{"a}b", "{c}", ""}));
}

TEST(RTFReaderPasses, HeaderEndsAfterTheLastTableGroup) {
    const QByteArray fonts = "{\\fonttbl{\\f0 A;}}";
    const QByteArray colors = "{\\colortbl;\\red255\\green0\\blue0;}";
    const QByteArray sheet = "{\\stylesheet{\\s0 Normal;}}";
    // Whatever the order of the tables, the body starts after the last one.
    for (const QByteArray& header :
         {QByteArray("\\rtf1\\ansi" + fonts + colors + sheet),
          QByteArray("\\rtf1\\ansi" + fonts + sheet + colors), QByteArray("\\rtf1\\ansi" + colors + fonts)}) {
        const QByteArray text = header + "\\pard body{\\b x}";
        EXPECT_EQ(RTFReader::findheaderEnd(text), header.size()) << text.constData();
    }
    EXPECT_EQ(RTFReader::findheaderEnd("\\rtf1 no header {\\b x}"), 0);
    // An escaped brace inside a table does not end it.
    const QByteArray escaped = "{\\fonttbl{\\f0 A\\}B;}}";
    EXPECT_EQ(RTFReader::findheaderEnd(escaped + "body"), escaped.size());
    // A table that never closes takes everything.
    EXPECT_EQ(RTFReader::findheaderEnd("{\\fonttbl{\\f0 A;} body"), 22);
}

TEST(RTFReaderPasses, GroupHelpers) {
    EXPECT_EQ(RTFReader::stripGroup("  {\\info x}  "), QByteArray("\\info x"));
    EXPECT_EQ(RTFReader::stripGroup("{\\upr{\\info x}{y}}"), QByteArray("\\info x}{y"));
    EXPECT_TRUE(RTFReader::startsWith("  \\INFO", "\\info"));
    EXPECT_FALSE(RTFReader::startsWith("x\\info", "\\info"));
    EXPECT_TRUE(RTFReader::isEscaped("a\\{", 2));
    EXPECT_FALSE(RTFReader::isEscaped("a\\\\{", 3));
}
