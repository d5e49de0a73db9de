/*
 * Checks the engine's XML in both directions: what a document writes, what reading it back
 * restores, and what inserting it as a fragment does to the text around the caret. Written text is
 * parsed with pugixml to inspect its elements, or fed to a second document with its own control so
 * the two can be compared. The reading tests use small hand-written documents and expect a refused
 * one to throw FTXmlReadError with the target left as it was. Tests that build a second document
 * link it to its control first and unlink it before both go out of scope.
 */
#include "DocumentTestSupport.h"

#include "engine/document/FTXmlReadError.h"
#include "engine/foundation/FTCharacterStyle.h"

#include <pugixml.hpp>

namespace {

// Held as QString rather than QChar so that "one" + CR + "two" concatenates strings. CR is what
// setText splits paragraphs on and what getText puts between them.
const QString CR(QChar(13));
const QString TAB(QChar(9));

// Lists direct children only, in document order. A null node has no children in pugixml, so a
// missing section gives the same empty list as an empty one; a test that cares must check
// separately that the section is there.
std::vector<std::string> childNames(const pugi::xml_node& node) {
    std::vector<std::string> names;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        names.emplace_back(child.name());
    return names;
}

// A document that records its own XML hooks.
class HookedDocument : public FTDocument {
public:
    using FTDocument::FTDocument;
    std::vector<std::string> unknown;
    // Counts finished loads, so a test can tell one EndXMLLoad call from several.
    int loads = 0;

protected:
    // Adds a marker element under the root, whose presence in the output shows that the hook ran.
    void SaveXML(pugi::xml_document& document, pugi::xml_node root) override {
        root.append_child("HostData");
    }
    void LoadXMLItem(pugi::xml_node element) override { unknown.emplace_back(element.name()); }
    void EndXMLLoad() override { ++loads; }
};

} // namespace

class FTDocumentXmlTest : public DocumentTest {
protected:
    // Parses into the shared member xml, so nodes returned by an earlier call are invalid after
    // the next one. The local byte array may go away because load_buffer works on its own copy.
    // EXPECT is used since ASSERT cannot return from a function that yields a value.
    pugi::xml_node parse(const QString& text) {
        const QByteArray bytes = text.toUtf8();
        EXPECT_TRUE(xml.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size())));
        return xml.document_element();
    }

    // A fragment of the given paragraphs, as a copy of them would put it on the clipboard.
    QString fragment(const QStringList& paragraphTexts, double leftMargin = 0.0) {
        // The control is declared before its document, so the document is destroyed first.
        // Clearing the pointer at the end keeps the control from holding a destroyed document
        // while it is torn down itself.
        DocumentTestControl otherControl;
        FTDocument other(&otherControl, Qt::white);
        otherControl.document = &other;
        other.setText(paragraphTexts.join(CR));
        // The margin goes on each paragraph, so a test can see from the result whether a paragraph
        // kept its own format or took the fragment's.
        for (int i = 0; i < other.getParagraphCount(); ++i)
            other.getParagraph(i)->setLeftMargin(leftMargin);
        const QString text = other.getXML();
        otherControl.document = nullptr;
        return text;
    }

    // Owns the tree behind the nodes that parse returns, and so has to outlive them.
    pugi::xml_document xml;
};

// ---- the writer ----

TEST_F(FTDocumentXmlTest, NewDocumentWritesTheEnvelopeInOrder) {
    const pugi::xml_node root = parse(doc->getXML());
    EXPECT_STREQ(root.name(), "root");
    // No tag callback is set here, and the attribute is then left out rather than written empty.
    EXPECT_FALSE(root.attribute("tg"));
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"version", "FTDocument", "ParagraphStyles",
                                                          "CharacterStyles", "Paragraphs"}));
    const pugi::xml_node version = root.child("version");
    for (const char* key : {"c", "ft", "fv", "dt"}) {
        // The presence check has to come first: pugixml also returns "" as the value of a missing
        // attribute, so the comparison below would pass without it.
        ASSERT_TRUE(version.attribute(key)) << key;
        EXPECT_STREQ(version.attribute(key).value(), "");
    }
    const pugi::xml_node page = root.child("FTDocument");
    EXPECT_STREQ(page.attribute("pw").value(), "8.5");
    EXPECT_STREQ(page.attribute("ph").value(), "11");
    for (const char* key : {"bm", "lm", "rm", "tm"})
        EXPECT_STREQ(page.attribute(key).value(), "1") << key;
    EXPECT_STREQ(page.attribute("pbc").value(), "255 255 255");
    // The default paragraph style is written although nothing was registered, while the character
    // style list stays empty.
    EXPECT_EQ(childNames(root.child("ParagraphStyles")), std::vector<std::string>{"FTParagraphStyle"});
    EXPECT_TRUE(childNames(root.child("CharacterStyles")).empty());
    EXPECT_EQ(childNames(root.child("Paragraphs")), std::vector<std::string>{"FTParagraph"});
}

TEST_F(FTDocumentXmlTest, ARegisteredDefaultStyleIsWrittenTwice) {
    // The writer puts out the default style and then the registered ones, without looking for
    // duplicates: 1 + 1 = 2 elements.
    doc->addParagraphStyle(doc->getDefaultParagraphStyle());
    const pugi::xml_node root = parse(doc->getXML());
    EXPECT_EQ(childNames(root.child("ParagraphStyles")).size(), 2u);
}

TEST_F(FTDocumentXmlTest, RangeAndSelectionXml) {
    setParagraphs({"abcdef", "ghi"});
    doc->setXMLCreator(QStringLiteral("creator"));
    doc->addCharacterStyle(std::make_shared<FTCharacterStyle>(&control, QStringLiteral("Code")));
    // An empty range still gets all five sections and the registered styles; only the paragraph
    // list is empty.
    pugi::xml_node root = parse(doc->getXML(at(0, 2), at(0, 2)));
    EXPECT_EQ(childNames(root).size(), 5u);
    EXPECT_TRUE(childNames(root.child("Paragraphs")).empty());
    EXPECT_EQ(childNames(root.child("CharacterStyles")).size(), 1u);
    EXPECT_STREQ(root.child("version").attribute("c").value(), "creator");

    FTInsertionOffset start(doc.get());
    FTInsertionOffset end(doc.get());
    putCaret(1, 2);
    // With a caret and no selection the result is an empty string, not an envelope, yet both
    // offsets are still set to the caret.
    EXPECT_EQ(doc->getSelectedXML(start, end), "");
    EXPECT_EQ(start.paragraph, 1);
    EXPECT_EQ(start.offset, 2);
    EXPECT_EQ(end.offset, 2);

    // Offsets 1 to 4 of "abcdef" cover "bcd", the text the second document must end up with below.
    doc->setSelectionRange(at(0, 1), at(0, 4));
    root = parse(doc->getSelectedXML(start, end));
    EXPECT_EQ(end.offset, 4);
    const pugi::xml_node paragraph = root.child("Paragraphs").child("FTParagraph");
    EXPECT_FALSE(paragraph.next_sibling());
    EXPECT_EQ(childNames(paragraph), std::vector<std::string>{"FTStyleRun"});
    DocumentTestControl otherControl;
    FTDocument other(&otherControl, Qt::white);
    otherControl.document = &other;
    other.setXML(doc->getSelectedXML(start, end));
    EXPECT_EQ(other.getText(), "bcd");
    otherControl.document = nullptr;
}

TEST_F(FTDocumentXmlTest, TagsTravelOnTheRootOnly) {
    // Answers for the document object alone, so a tg attribute on the root can only have come from
    // the document.
    control.onXmlEncodeTag = [&](const FTBase& object) {
        return &object == doc.get() ? QStringLiteral("doc tag") : QString();
    };
    // Tags are written as base64, so the expected attribute value is encoded the same way.
    const QString expected = QString::fromLatin1(QByteArray("doc tag").toBase64());
    pugi::xml_node root = parse(doc->getXML());
    EXPECT_EQ(QString::fromUtf8(root.attribute("tg").value()), expected);
    EXPECT_FALSE(root.child("FTDocument").attribute("tg"));
    root = parse(doc->getXML(at(0, 0), at(0, 0)));
    EXPECT_EQ(QString::fromUtf8(root.attribute("tg").value()), expected);

    std::vector<std::pair<QString, const FTBase*>> decoded;
    control.onXmlDecodeTag = [&](const QString& text, FTBase& object) {
        decoded.emplace_back(text, &object);
    };
    QString text = doc->getXML();
    // Plants a second tag on the page element, where the writer puts none. The reader must pass it
    // over, or the decode count below would exceed two.
    text.replace("<FTDocument ",
                 "<FTDocument tg=\"" + QString::fromLatin1(QByteArray("page").toBase64()) + "\" ");
    doc->setXML(text);
    doc->insertXml(text, false, false);
    // One decode comes from setXML and one from insertXml, both for the root's tag and both handed
    // the receiving document.
    ASSERT_EQ(decoded.size(), 2u);
    for (const auto& [tagText, object] : decoded) {
        EXPECT_EQ(tagText, "doc tag");
        EXPECT_EQ(object, doc.get());
    }
}

TEST_F(FTDocumentXmlTest, SaveXmlHookSeesWholeDocumentsOnly) {
    HookedDocument hooked(&control, Qt::white);
    // The hooked document borrows the fixture's control, so the pointer must go back to doc at the
    // end, before hooked is destroyed.
    control.document = &hooked;
    hooked.deleteAll();
    EXPECT_TRUE(hooked.getXML().contains("HostData"));
    EXPECT_FALSE(
        hooked.getXML(FTInsertionOffset(&hooked, 0, 0, false), FTInsertionOffset(&hooked, 0, 0, false))
            .contains("HostData"));

    // version and Paragraphs are handled by the reader itself; only the element it does not know
    // reaches LoadXMLItem.
    hooked.setXML("<root><version c=\"x\"/><Custom a=\"1\"/><Paragraphs><FTParagraph/></Paragraphs></root>");
    EXPECT_EQ(hooked.unknown, std::vector<std::string>{"Custom"});
    EXPECT_EQ(hooked.loads, 1);
    EXPECT_EQ(hooked.getXMLCreator(), "x");
    control.document = doc.get();
}

// ---- round trips ----

TEST_F(FTDocumentXmlTest, WholeDocumentRoundTripsWithEveryItemKindStylesAndPageSetUp) {
    setParagraphs({"plain bold", "tab" + TAB + "end", "pic", "heading"});
    doc->getParagraph(0)->changeStyle(7, 10, StyleBold, true);
    doc->getParagraph(0)->changeColor(1, 5, QColor(200, 10, 30));
    // Puts the picture between "p" and "ic", which is what the "p|P|ic" description checks after
    // reading.
    putCaret(2, 1);
    doc->insertPicture(picture(30, 20));
    doc->getParagraph(1)->setPageBreak(true);
    doc->getParagraph(1)->setLeftMargin(0.5);
    doc->getParagraph(2)->setAlignment(AlignmentCenter);
    auto heading = std::make_shared<FTParagraphStyle>(&control, QStringLiteral("Heading"));
    heading->setBold(true);
    heading->setBeforeSpace(0.25);
    doc->addParagraphStyle(heading);
    doc->getParagraph(3)->setParagraphStyle(heading->getId(), true);
    auto code = std::make_shared<FTCharacterStyle>(&control, QStringLiteral("Code"));
    code->setFontName(QStringLiteral("Courier"));
    doc->addCharacterStyle(code);
    doc->setPageSize(5.5, 8.25);
    // All four margins differ, so a reader or writer that swapped two of them would be caught.
    doc->setMargins(0.5, 0.75, 1.5, 1.25);
    doc->setPageBackgroundColor(QColor(250, 240, 230));
    doc->setXMLCreator(QStringLiteral("c"));
    doc->setXMLFileType(QStringLiteral("ft"));
    doc->setXMLFileVersion(QStringLiteral("fv"));
    doc->setXMLDocumentTag(QStringLiteral("dt"));
    const QString written = doc->getXML();

    DocumentTestControl otherControl;
    FTDocument other(&otherControl, Qt::white);
    otherControl.document = &other;
    other.deleteAll();
    other.setXML(written);
    EXPECT_EQ(other.getText(), doc->getText());
    EXPECT_EQ(other.operator_compare(doc.get()), 0);
    // Writing the copy again must give the same text, which also covers attributes that have no
    // check of their own below. Standard strings make a mismatch readable in the test output.
    EXPECT_EQ(other.getXML().toStdString(), written.toStdString());
    EXPECT_EQ(other.getPageWidth(), 5.5);
    EXPECT_EQ(other.getPageHeight(), 8.25);
    EXPECT_EQ(other.getDisplayMargins(), doc->getDisplayMargins());
    EXPECT_EQ(other.getPageBackgroundColor(), QColor(250, 240, 230));
    EXPECT_EQ(other.getXMLFileVersion(), "fv");
    EXPECT_EQ(other.getXMLDocumentTag(), "dt");
    EXPECT_TRUE(other.getParagraph(1)->getPageBreak());
    EXPECT_EQ(other.getParagraph(2)->getAlignment(), AlignmentCenter);
    EXPECT_EQ(describe(*other.getParagraph(2)), "p|P|ic");
    // Registered as "Heading" and looked up as "heading": style names match without regard to
    // case.
    ASSERT_TRUE(other.hasParagraphStyle(QStringLiteral("heading")));
    EXPECT_EQ(other.getParagraph(3)->getParagraphStyle(),
              other.getParagraphStyle(QStringLiteral("Heading"))->getId());
    EXPECT_FALSE(other.hasParagraphStyle(QString()));
    // The character style is found under the id it had in the source document, so reading keeps
    // that id.
    ASSERT_TRUE(other.getCharacterStyle(code->getId()));
    EXPECT_EQ(other.getCharacterStyle(code->getId())->getFontName(), "Courier");
    EXPECT_EQ(other.getDefaultParagraphStyle()->getId(), 0);
    EXPECT_EQ(other.getInsertionOffset().paragraph, 0);
    EXPECT_EQ(other.getInsertionOffset().offset, 0);
    otherControl.document = nullptr;
}

// ---- the whole-document reader ----

TEST_F(FTDocumentXmlTest, BlankTextLeavesOneEmptyParagraphAndKeepsTheRest) {
    setParagraphs({"abc", "def"});
    doc->addParagraphStyle(std::make_shared<FTParagraphStyle>(&control, QStringLiteral("Kept")));
    doc->setPageSize(5.0, 6.0);
    putCaret(1, 2);
    // The second pass starts from the document the first one emptied, so blank input must also
    // work on an already empty document.
    for (const QString& blank : {QString(), QStringLiteral("  \n\t ")}) {
        doc->setXML(blank);
        EXPECT_EQ(texts(), QStringList{""});
        EXPECT_TRUE(doc->hasParagraphStyle(QStringLiteral("Kept")));
        EXPECT_EQ(doc->getPageWidth(), 5.0);
    }
}

TEST_F(FTDocumentXmlTest, MissingOrNonNumericPageValuesKeepTheDocumentsOwn) {
    doc->setPageSize(8.5, 11.0);
    // Differs from the 1.0 the right margin has by default, so keeping the document's own value
    // can be told apart from resetting it.
    doc->setBottomMargin(1.5);
    // Only lm holds a usable number. pw is a word, ph is empty, rm is "nan", which many number
    // parsers accept but which must not become a margin, and bm and tm are missing.
    doc->setXML("<root><FTDocument lm=\"0.5\" pw=\"wide\" ph=\"\" "
                "rm=\"nan\"/><Paragraphs><FTParagraph/></Paragraphs></root>");
    EXPECT_EQ(doc->getLeftMargin(), 0.5);
    EXPECT_EQ(doc->getBottomMargin(), 1.5);
    EXPECT_EQ(doc->getPageWidth(), 8.5);
    EXPECT_EQ(doc->getPageHeight(), 11.0);
    EXPECT_EQ(doc->getRightMargin(), 1.0);
    EXPECT_EQ(doc->getPageBackgroundColor(), QColor(255, 255, 255));
}

TEST_F(FTDocumentXmlTest, MissingSectionsKeepTheStylesAndAMissingParagraphListGivesOneParagraph) {
    auto heading = std::make_shared<FTParagraphStyle>(&control, QStringLiteral("Heading"));
    doc->addParagraphStyle(heading);
    doc->addCharacterStyle(std::make_shared<FTCharacterStyle>(&control, QStringLiteral("Code")));
    const auto defaultStyle = doc->getDefaultParagraphStyle();
    setParagraphs({"text"});
    doc->setXML(QStringLiteral("<root><version/></root>"));
    // Compares pointers: the same style object stays in place, not an equal replacement.
    EXPECT_EQ(doc->getDefaultParagraphStyle(), defaultStyle);
    EXPECT_TRUE(doc->hasParagraphStyle(QStringLiteral("Heading")));
    EXPECT_EQ(doc->getCharacterStyles().size(), 1u);
    EXPECT_EQ(texts(), QStringList{""});
    EXPECT_EQ(doc->getInsertionOffset().paragraph, 0);

    // An empty list must give the same result as a missing one, since a document keeps at least
    // one paragraph.
    doc->setXML(QStringLiteral("<root><Paragraphs/></root>"));
    EXPECT_EQ(doc->getParagraphCount(), 1);
}

TEST_F(FTDocumentXmlTest, UnreadableDocumentsAreRefusedAndTheDocumentStaysAsItWas) {
    setParagraphs({"keep", "me"});
    doc->setPageSize(6.0, 9.0);
    const QString before = doc->getXML();
    // In turn: unclosed elements, plain text, a root of another name, a paragraph style section
    // with no style in it, and a declaration with no element. The fourth contrasts with the test
    // above, where leaving that section out altogether is accepted.
    const QString cases[] = {
        QStringLiteral("<root><Paragraphs><FTParagraph>"),
        QStringLiteral("not xml at all"),
        QStringLiteral("<html><Paragraphs><FTParagraph/></Paragraphs></html>"),
        QStringLiteral("<root><ParagraphStyles/><Paragraphs><FTParagraph/></Paragraphs></root>"),
        QStringLiteral("<?xml version=\"1.0\"?>"),
    };
    for (const QString& text : cases) {
        EXPECT_THROW(doc->setXML(text), FTXmlReadError) << text.toStdString();
        // Comparing the whole XML covers styles and page setup as well as text; the 6 by 9 page
        // would show a reset to the default size.
        EXPECT_EQ(doc->getXML(), before) << text.toStdString();
    }
}

// ---- inserting fragments ----

TEST_F(FTDocumentXmlTest, OneParagraphFragmentJoinsTheCaretParagraph) {
    setParagraphs({"abcdef"});
    putCaret(0, 3);
    doc->insertXml(fragment({"XY"}, 0.5), false, false);
    EXPECT_EQ(texts(), QStringList{"abcXYdef"});
    // With one paragraph only the content is spliced in, so the caret's paragraph keeps its own
    // margin. The caret moves past the new text: 3 + 2 = 5.
    EXPECT_DOUBLE_EQ(doc->getParagraph(0)->getLeftMargin(), 0.0);
    EXPECT_EQ(caret().offset, 5);
}

TEST_F(FTDocumentXmlTest, TwoParagraphFragmentSplitsTheCaretParagraph) {
    setParagraphs({"abcdef"});
    putCaret(0, 3);
    doc->insertXml(fragment({"XY", "Z"}, 0.5), false, false);
    // The first fragment paragraph joins the text before the caret, and the last one takes the
    // text after it. "abc" therefore keeps margin 0, while "Zdef" has the fragment's 0.5.
    EXPECT_EQ(texts(), (QStringList{"abcXY", "Zdef"}));
    EXPECT_DOUBLE_EQ(doc->getParagraph(0)->getLeftMargin(), 0.0);
    EXPECT_DOUBLE_EQ(doc->getParagraph(1)->getLeftMargin(), 0.5);
    EXPECT_EQ(caret().paragraph, 1);
    EXPECT_EQ(caret().offset, 1);
    expectIndexesInStep();

    // An empty caret paragraph has no content whose format needs keeping, so it takes the
    // fragment's margin.
    setParagraphs({""});
    putCaret(0, 0);
    doc->insertXml(fragment({"XY", "Z"}, 0.5), false, false);
    EXPECT_DOUBLE_EQ(doc->getParagraph(0)->getLeftMargin(), 0.5);

    setParagraphs({"abcdef"});
    putCaret(0, 3);
    // Passing true as the second argument applies the fragment's paragraph format even where a
    // single paragraph joins existing text.
    doc->insertXml(fragment({"XY"}, 0.5), true, false);
    EXPECT_DOUBLE_EQ(doc->getParagraph(0)->getLeftMargin(), 0.5);
}

TEST_F(FTDocumentXmlTest, UnreadableFragmentLeavesTheSelectionAndTheText) {
    setParagraphs({"abcdef", "ghi"});
    doc->setSelectionRange(at(0, 2), at(1, 1));
    for (const QString& bad : {QStringLiteral("<root><Paragraphs><FTParagraph>"), QStringLiteral("<x/>"),
                               QStringLiteral("plain text")}) {
        // The text must be parsed before the selection is deleted; in the other order a refused
        // paste would lose the selected text.
        EXPECT_THROW(doc->insertXml(bad, false, false), FTXmlReadError);
        EXPECT_EQ(texts(), (QStringList{"abcdef", "ghi"}));
        EXPECT_TRUE(doc->isSelected());
    }
    // Empty text is neither an error nor a replacement: nothing is deleted.
    doc->insertXml(QString(), false, false);
    EXPECT_TRUE(doc->isSelected());

    // A readable fragment without paragraphs does replace the selection, with nothing: "ab" and
    // "hi" remain and join.
    doc->insertXml(QStringLiteral("<root><Paragraphs/></root>"), false, false);
    EXPECT_EQ(texts(), QStringList{"abhi"});
    EXPECT_FALSE(doc->isSelected());
}

TEST_F(FTDocumentXmlTest, AppendAnotherControlsDocument) {
    setParagraphs({"mine"});
    DocumentTestControl otherControl;
    FTDocument other(&otherControl, Qt::white);
    otherControl.document = &other;
    other.setText("one" + CR + "two");
    other.getParagraph(0)->setLeftMargin(0.5);
    control.document = doc.get();
    doc->appendFTC(&otherControl);
    EXPECT_EQ(texts(), (QStringList{"mineone", "two"}));
    // Unlike the one-paragraph insert above, appending gives the joined paragraph the incoming
    // margin of 0.5.
    EXPECT_DOUBLE_EQ(doc->getParagraph(0)->getLeftMargin(), 0.5);
    EXPECT_EQ(other.getText(), "one" + CR + "two");
    otherControl.document = nullptr;
}

TEST_F(FTDocumentXmlTest, HostileDocumentsAreReadOrRefusedWithoutHarm) {
    // Nests 20000 levels deep, so code that recursed once per level could run out of stack.
    const QString deep = QString("<a>").repeated(20000) + QString("</a>").repeated(20000);
    // Besides depth, these hold numbers beyond their types, such as 1e400 for a double and
    // 99999999999 for a 32-bit integer, as well as negative sizes, malformed tab stops, invalid
    // base64 and unknown elements.
    const QString cases[] = {
        "<root>" + deep + "</root>",
        "<root><Paragraphs><FTParagraph>" + deep + "</FTParagraph></Paragraphs></root>",
        QStringLiteral("<root><FTDocument pw=\"1e308\" ph=\"-1e308\" lm=\"inf\" tm=\"1e400\"/>"
                       "<Paragraphs><FTParagraph/></Paragraphs></root>"),
        QStringLiteral(
            "<root><Paragraphs><FTParagraph a=\"99999999999\" ls=\"-5\" ts=\"1:nan 1:1e400 x :\">"
            "<FTPicture w=\"99999999\" h=\"99999999\" d=\"AAAA\"/>"
            "<FTStyleRun t=\"not base64 !!\" s=\"-7\"/><FTTab/><Unknown/></FTParagraph></Paragraphs></root>"),
        QStringLiteral("<root><ParagraphStyles><FTParagraphStyle a=\"-99\" s=\"1e20\"/></ParagraphStyles>"
                       "<CharacterStyles><FTCharacterStyle sid=\"nan\"/><x/></CharacterStyles></root>"),
    };
    for (const QString& text : cases) {
        setParagraphs({"abc", "def"});
        // Either outcome is accepted, reading or refusing, but a refusal must leave the text
        // untouched.
        try {
            doc->setXML(text);
        } catch (const FTXmlReadError&) {
            EXPECT_EQ(texts(), (QStringList{"abc", "def"}));
        }
        EXPECT_GE(doc->getParagraphCount(), 1);
        expectIndexesInStep();

        setParagraphs({"abc", "def"});
        doc->setSelectionRange(at(0, 1), at(1, 1));
        try {
            doc->insertXml(text, false, false);
        } catch (const FTXmlReadError&) {
            EXPECT_TRUE(doc->isSelected());
        }
        // The selection runs from after "a" to before "ef", so these ends hold whatever was
        // inserted, and equally if the insert was refused and "abc", "def" stayed.
        EXPECT_TRUE(doc->getText().startsWith("a"));
        EXPECT_TRUE(doc->getText().endsWith("ef"));
        expectIndexesInStep();
    }
    doc->getXML(); // and everything read writes again
}
