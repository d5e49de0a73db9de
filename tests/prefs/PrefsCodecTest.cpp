/*
 * Checks that preference values survive the trip between typed PrefValue objects and XML elements.
 * Decode cases parse a snippet of XML, hand its root element to a codec looked up by name, and
 * compare the result as descriptive text. Encode cases go the other way: the codec is looked up
 * from the value itself and the element it adds to an empty document is turned into "name:text".
 * Further tests cover the lookup itself, pictures and the parsing of leading numbers. The tests
 * share no state, so they can run in any order.
 */
#include "PrefsTestSupport.h"

#include "prefs/dtClass.h"
#include "prefs/dtPictureClass.h"
#include "prefs/saveDictModule.h"

#include <QDir>

#include <pugixml.hpp>

using prefs_test::describe;
using prefs_test::str;

namespace {

// Uses EXPECT because the ASSERT macros return without a value and so don't compile in a function
// that returns something. The streamed name tells which lookup failed.
const dtClass* codec(const char* name) {
    const dtClass* found = saveDictModule::returnDatatype(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// What the codec of that element name reads from the element, as describe() shows it; "nil" when the
// element has no content at all.
std::string decodeWith(const char* codecName, const char* xml) {
    // By default pugixml drops text made only of whitespace. The extra flag keeps it when it is
    // the sole child, which lets <string>  </string> read as two spaces instead of as an element
    // without content.
    pugi::xml_document document;
    EXPECT_TRUE(document.load_string(xml, pugi::parse_default | pugi::parse_ws_pcdata_single)) << xml;
    const std::optional<PrefValue> value = codec(codecName)->decodeData(document.document_element());
    return value ? str(describe(*value)) : std::string("nil");
}

// The element the registry's codec writes for the value, as text.
std::string encode(const PrefValue& value) {
    // The node handles refer into this document, so it has to outlive them; for that reason the
    // result is copied into a std::string before returning.
    pugi::xml_document document;
    pugi::xml_node root = document;
    const dtClass* found = saveDictModule::returnDatatype(value);
    if (!found)
        return "no codec";
    // A null node is how a codec declines a value. That is kept apart from "no codec", where the
    // lookup by value already found nothing.
    const pugi::xml_node element = found->encodeData(value, root);
    if (!element)
        return "refused";
    // The returned node must be the one placed at the top of the document, not a detached or
    // nested one.
    EXPECT_EQ(document.first_child(), element);
    std::string text = element.name();
    text += ':';
    // Reads the stored text, not serialised XML, so a "<" shows up unescaped. Taking the first
    // child works for plain text and CDATA alike.
    text += element.first_child().value();
    return text;
}

// The codec name is separate from the XML so that a case can feed a codec an element of another
// type, such as <integer> to the string codec.
struct DecodeCase {
    const char* codec;
    const char* xml;
    const char* expected;
};

// GoogleTest finds this overload through the argument's type and uses it to show the parameter.
// Without it the struct would be printed as raw bytes, which here are mere pointers.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << prefs_test::caseName(c.xml);
}

class PrefsCodecDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(PrefsCodecDecode, ReadsElementText) {
    const DecodeCase& c = GetParam();
    EXPECT_EQ(decodeWith(c.codec, c.xml), c.expected) << c.xml;
}

// Three failure results must stay distinct: "nil" means decodeData returned no value, "text:" is
// an empty string, and "nothing" is describe()'s output for a value that was returned. Numbers out
// of range or unreadable give "text:", while bad base64 gives "nothing". Element names match in
// any case. Integers go through number syntax and lose their fraction, so 1e3 is 1000 and 12.9 is
// 12. Dates count seconds from the start of 1904 in UTC, hence 0 reads as 1904-01-01.
INSTANTIATE_TEST_SUITE_P(
    Scalars, PrefsCodecDecode,
    ::testing::Values(
        DecodeCase{"string", "<string>hello world</string>", "text:hello world"},
        DecodeCase{"string", "<string>#emptystring#</string>", "text:"},
        DecodeCase{"string", "<STRING>#EmptyString#</STRING>", "text:"},
        DecodeCase{"string", "<string>  </string>", "text:  "},
        DecodeCase{"string", "<string>a &amp; &lt;b&gt; \xC3\xA9</string>", "text:a & <b> \xC3\xA9"},
        DecodeCase{"string", "<string/>", "nil"}, DecodeCase{"string", "<integer>5</integer>", "text:"},
        DecodeCase{"boolean", "<boolean>true</boolean>", "bool:true"},
        DecodeCase{"boolean", "<boolean>TRUE</boolean>", "bool:true"},
        DecodeCase{"boolean", "<Boolean>True</Boolean>", "bool:true"},
        DecodeCase{"boolean", "<boolean>1</boolean>", "bool:false"},
        DecodeCase{"boolean", "<boolean>yes</boolean>", "bool:false"},
        DecodeCase{"boolean", "<boolean>false</boolean>", "bool:false"},
        DecodeCase{"integer", "<integer>14</integer>", "int:14"},
        DecodeCase{"integer", "<integer>12abc</integer>", "int:12"},
        DecodeCase{"integer", "<integer>-2147483648</integer>", "int:-2147483648"},
        DecodeCase{"integer", "<integer>12.9</integer>", "int:12"},
        DecodeCase{"integer", "<integer>1e3</integer>", "int:1000"},
        // Text that is no 32-bit integer reads as the empty text, never as a made-up 0.
        DecodeCase{"integer", "<integer>abc</integer>", "text:"},
        DecodeCase{"integer", "<integer>2147483648</integer>", "text:"},
        DecodeCase{"integer", "<integer/>", "nil"},
        DecodeCase{"double", "<double>0.1</double>", "double:0.10000000000000001"},
        DecodeCase{"double", "<double>-2.5e3xyz</double>", "double:-2500"},
        DecodeCase{"double", "<double>.5</double>", "double:0.5"},
        DecodeCase{"double", "<double>1e999</double>", "text:"},
        DecodeCase{"double", "<double>nan</double>", "text:"},
        DecodeCase{"color", "<color>255-128-0</color>", "color:255-128-0-a255"},
        DecodeCase{"color", "<COLOR>0-0-0</COLOR>", "color:0-0-0-a255"},
        DecodeCase{"color", "<color>255-128</color>", "text:"},
        DecodeCase{"color", "<color>255-128-0-7</color>", "text:"},
        DecodeCase{"color", "<color>256-0-0</color>", "text:"},
        DecodeCase{"color", "<color>red-0-0</color>", "text:"},
        DecodeCase{"date", "<date>3456478032</date>", "date:2013-07-12T12:47:12.000Z"},
        DecodeCase{"date", "<date>0</date>", "date:1904-01-01T00:00:00.000Z"},
        DecodeCase{"date", "<date>1e300</date>", "text:"}, DecodeCase{"date", "<date>soon</date>", "text:"},
        DecodeCase{"b64", "<b64>aMOpbGxv</b64>", "b64:h\xC3\xA9llo"},
        DecodeCase{"b64", "<b64>  aMOp\n      bGxv  </b64>", "b64:h\xC3\xA9llo"},
        DecodeCase{"b64", "<b64>I2VtcHR5c3RyaW5nIw==</b64>", "b64:"},
        DecodeCase{"b64", "<b64>not*base64</b64>", "nothing"}, DecodeCase{"b64", "<b64/>", "nil"}));

// The count of numbers must match exactly, two for a point and four for a rect. A missing part, as
// in "1,", or a foreign element gives "nothing", where most scalar codecs fall back to empty text.
INSTANTIATE_TEST_SUITE_P(PointAndRect, PrefsCodecDecode,
                         ::testing::Values(DecodeCase{"point", "<point>600,400</point>", "point:600,400"},
                                           DecodeCase{"point", "<POINT>-5,0</POINT>", "point:-5,0"},
                                           DecodeCase{"point", "<point>7</point>", "nothing"},
                                           DecodeCase{"point", "<point>1,2,3</point>", "nothing"},
                                           DecodeCase{"point", "<point>1,</point>", "nothing"},
                                           DecodeCase{"point", "<point>a,b</point>", "nothing"},
                                           DecodeCase{"point", "<rect>1,2</rect>", "nothing"},
                                           DecodeCase{"point", "<point/>", "nil"},
                                           DecodeCase{"rect", "<rect>10,20,300,400</rect>",
                                                      "rect:10,20,300,400"},
                                           DecodeCase{"rect", "<rect>1,2,3</rect>", "nothing"},
                                           DecodeCase{"rect", "<rect>1,2,3,4,5</rect>", "nothing"}));

// An array without items, even one holding just a line break, reads as empty text and not as
// "nil". The same happens when the first item is a color or a container. A single item without
// content, such as <string/>, turns the whole array into "nil". In the mixed case the <string>
// holding 7 becomes 0, so the list keeps its length.
INSTANTIATE_TEST_SUITE_P(
    Arrays, PrefsCodecDecode,
    ::testing::Values(
        DecodeCase{"array", "<array><string>a</string><string>#emptystring#</string></array>", "texts:[a|]"},
        DecodeCase{"array", "<array><integer>1</integer><integer>-2</integer></array>", "ints:[1|-2]"},
        // Every item is read with the first item's codec and takes its type.
        DecodeCase{"array", "<array><integer>1</integer><string>7</string></array>", "ints:[1|0]"},
        DecodeCase{"array", "<array><double>1.5</double></array>", "doubles:[1.5]"},
        DecodeCase{"array", "<array><boolean>TRUE</boolean><boolean>no</boolean></array>",
                   "bools:[true|false]"},
        DecodeCase{"array", "<array/>", "text:"}, DecodeCase{"array", "<array>\n</array>", "text:"},
        DecodeCase{"array", "<array><color>1-2-3</color></array>", "text:"},
        DecodeCase{"array", "<array><array><string>a</string></array></array>", "text:"},
        DecodeCase{"array", "<array><dictionary><key>a</key></dictionary></array>", "text:"},
        DecodeCase{"array", "<array><string>a</string><string/></array>", "nil"}));

// An empty string is written as a marker, since an element without content would read back as
// "nil". A double gets the short form 0.1, although describe() shows the same number with 17
// digits.
TEST(PrefsCodecEncode, WritesEachTypeInItsTextForm) {
    EXPECT_EQ(encode(PrefValue(QString())), "string:#emptystring#");
    EXPECT_EQ(encode(PrefValue(QStringLiteral("a<b"))), "string:a<b");
    EXPECT_EQ(encode(PrefValue(qint32(-42))), "integer:-42");
    EXPECT_EQ(encode(PrefValue(0.1)), "double:0.1");
    EXPECT_EQ(encode(PrefValue(true)), "boolean:true");
    // The alpha byte is not written.
    EXPECT_EQ(encode(PrefValue(QColor(255, 128, 0, 100))), "color:255-128-0");
    // Qt::UTC is needed: in local time the number of seconds would depend on the time zone of the
    // machine.
    EXPECT_EQ(encode(PrefValue(std::make_shared<QDateTime>(QDate(2013, 7, 12), QTime(12, 47, 12), Qt::UTC))),
              "date:3456478032");
    EXPECT_EQ(encode(PrefValue(std::make_shared<point>(600, 400))), "point:600,400");
    EXPECT_EQ(encode(PrefValue(std::make_shared<rect>(10, 20, 300, 400))), "rect:10,20,300,400");
    EXPECT_EQ(encode(PrefValue(std::make_shared<b64Class>())), "b64:I2VtcHR5c3RyaW5nIw==");
    EXPECT_EQ(encode(PrefValue()), "no codec");
}

// Each value here has a codec, so the lookup succeeds and the refusal comes from encodeData. NaN
// and infinity have no readable text form, and the default-constructed color, date and image are
// all invalid or null.
TEST(PrefsCodecEncode, RefusesValuesThatWouldNotReadBack) {
    EXPECT_EQ(encode(PrefValue(std::numeric_limits<double>::quiet_NaN())), "refused");
    EXPECT_EQ(encode(PrefValue(std::numeric_limits<double>::infinity())), "refused");
    EXPECT_EQ(encode(PrefValue(QColor())), "refused");
    EXPECT_EQ(encode(PrefValue(std::make_shared<QDateTime>())), "refused");
    EXPECT_EQ(encode(PrefValue(std::make_shared<QImage>())), "refused");
}

// U+00E9 takes two bytes in UTF-8, so 200 of them make 400 bytes. Base64 turns each started group
// of 3 into 4 characters: 134 groups give 536, which is seven lines of 76 and a last one of 4.
TEST(PrefsCodecEncode, Base64TextComesInLinesOf76) {
    auto value = std::make_shared<b64Class>();
    value->text = QString(200, u'\u00e9');
    pugi::xml_document document;
    pugi::xml_node root = document;
    const pugi::xml_node element = codec("b64")->encodeData(PrefValue(value), root);
    const QList<QByteArray> lines = QByteArray(element.first_child().value()).split('\n');
    ASSERT_EQ(lines.size(), 8); // 400 bytes -> 536 characters
    // Stops before the last line, which may be shorter.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        EXPECT_EQ(lines[i].size(), 76);
    // Decoding the same element shows that the line breaks don't disturb reading.
    EXPECT_EQ(str(describe(*codec("b64")->decodeData(element))), str(QStringLiteral("b64:") + value->text));
}

// The argument type picks the lookup: a QString is taken as an element name, in any case, and a
// PrefValue is matched by the type it holds. A string value must therefore be wrapped in PrefValue
// to find its codec. Unknown names give null.
TEST(PrefsCodecRegistry, LooksCodecsUpByValueAndByName) {
    EXPECT_EQ(saveDictModule::returnDatatype(QStringLiteral("DICTIONARY"))->type(), "dictionary");
    EXPECT_EQ(saveDictModule::returnDatatype(QStringLiteral("super")), nullptr);
    EXPECT_EQ(saveDictModule::returnDatatype(QStringLiteral("strnig")), nullptr);
    EXPECT_EQ(saveDictModule::returnDatatype(PrefValue(std::make_shared<QList<double>>()))->type(), "array");
    EXPECT_EQ(saveDictModule::returnDatatype(PrefValue(std::make_shared<PrefDictionary>()))->type(),
              "dictionary");
    EXPECT_EQ(saveDictModule::returnDatatype(PrefValue(prefs_test::samplePicture()))->type(), "picture");
}

TEST(PrefsPictureCodec, RoundTripsPixelsInMemory) {
    const auto picture = prefs_test::samplePicture();
    // Taken before encoding, so the comparison at the end reveals a temporary file left behind by
    // either direction.
    const QStringList before = QDir::temp().entryList({QStringLiteral("temppicture*")});

    pugi::xml_document document;
    pugi::xml_node root = document;
    const pugi::xml_node element = codec("picture")->encodeData(PrefValue(picture), root);
    ASSERT_TRUE(element);
    EXPECT_EQ(element.first_child().type(), pugi::node_cdata);
    const std::optional<PrefValue> back = codec("picture")->decodeData(element);
    ASSERT_TRUE(back);
    const auto* image = back->get<std::shared_ptr<QImage>>();
    ASSERT_TRUE(image);
    // The pointers must differ, proving that decoding built a new image; the next check then
    // compares the contents.
    EXPECT_NE(image->get(), picture.get());
    EXPECT_EQ(describe(*back), describe(PrefValue(picture)));

    EXPECT_EQ(QDir::temp().entryList({QStringLiteral("temppicture*")}), before);
}

TEST(PrefsPictureCodec, ReadsIndentedBase64AndRejectsNonPictures) {
    const dtPictureClass pictures;
    const std::optional<QByteArray> text = pictures.pictureToBinary(*prefs_test::samplePicture());
    ASSERT_TRUE(text);
    QByteArray indented = *text;
    // Imitates the text of a nested element in an indented XML file, where each continued line
    // begins with spaces.
    indented.replace('\n', "\n      ");
    const auto picture = pictures.binaryToPicture(("  " + indented + "\n").constData());
    ASSERT_TRUE(picture);
    EXPECT_EQ(describe(PrefValue(picture)), describe(PrefValue(prefs_test::samplePicture())));

    // Three kinds of bad input give different results: base64 that holds no picture and text that
    // isn't base64 both give "nothing", an empty element gives "nil", and an element with another
    // name gives empty text.
    EXPECT_EQ(decodeWith("picture", "<picture><![CDATA[aGVsbG8gd29ybGQ=]]></picture>"), "nothing");
    EXPECT_EQ(decodeWith("picture", "<picture>%%%</picture>"), "nothing");
    EXPECT_EQ(decodeWith("picture", "<picture/>"), "nil");
    EXPECT_EQ(decodeWith("picture", "<string>x</string>"), "text:");
}

// Leading spaces and a sign are accepted, and an exponent counts only when digits follow it, so
// "4e+" is 4. Without a single digit the result is nullopt, which callers can tell from a real 0.
TEST(PrefsLeadingNumber, TakesTheLongestNumberAtTheStart) {
    using PrefNumbers::leadingNumber;
    EXPECT_EQ(leadingNumber(u"12abc"), 12.0);
    EXPECT_EQ(leadingNumber(u"  -3.5e2x"), -350.0);
    EXPECT_EQ(leadingNumber(u"+7."), 7.0);
    EXPECT_EQ(leadingNumber(u"4e"), 4.0);
    EXPECT_EQ(leadingNumber(u"4e+"), 4.0);
    EXPECT_EQ(leadingNumber(u"abc"), std::nullopt);
    EXPECT_EQ(leadingNumber(u"-"), std::nullopt);
    EXPECT_EQ(leadingNumber(u"."), std::nullopt);
    EXPECT_EQ(leadingNumber(u""), std::nullopt);
}

} // namespace
