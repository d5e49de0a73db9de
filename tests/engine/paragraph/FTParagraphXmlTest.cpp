/*
 * Carries paragraphs through XML and RTF and checks what arrives. The XML tests write a paragraph
 * into an element and look at its attributes and children, read such an element into a second
 * paragraph, or feed in hand-written elements to pin down how odd values, stop lists and unknown
 * children are treated. The RTF tests let a paragraph write itself and then look at the state left
 * in the writer's context. Switches and hooks on the shared control, and styles on the shared
 * document, are set before the call they are meant to affect.
 */
#include "ParagraphTestSupport.h"

#include "rtf/RTFContext.h"
#include "rtf/RTFWriter.h"

#include <pugixml.hpp>

class FTParagraphXmlTest : public ParagraphTest {
protected:
    // Resetting the document frees its nodes, so an element returned by an earlier call must not
    // be used after the next one. The test that inserts one element into two paragraphs relies on
    // no write coming in between.
    pugi::xml_node write(FTParagraph& p) {
        xml.reset();
        pugi::xml_node element = xml.append_child("FTParagraph");
        p.getXML(xml, element);
        return element;
    }
    // A parse error is recorded without ending the test, so the checks that follow still run on
    // whatever node comes back. The node is good until the next call.
    pugi::xml_node parse(const char* text) {
        parsed.reset();
        EXPECT_TRUE(parsed.load_string(text));
        return parsed.first_child();
    }
    // A missing attribute reads as an empty string here, just like one that is present and empty.
    // Where the difference matters, compare attributeNames as well.
    static QString attr(const pugi::xml_node& element, const char* name) {
        return QString::fromUtf8(element.attribute(name).value());
    }
    static QStringList attributeNames(const pugi::xml_node& element) {
        QStringList names;
        for (const pugi::xml_attribute a : element.attributes())
            names << QString::fromUtf8(a.name());
        return names;
    }
    // getTabStops also merges in the document's default stops. The tests here leave those empty,
    // so what comes out is the paragraph's own list.
    static QString stops(FTParagraph& p) {
        QStringList entries;
        for (const auto& stop : p.getTabStops())
            entries << QStringLiteral("%1:%2").arg(stop->getTabType()).arg(stop->getTabStop());
        return entries.join(' ');
    }

    // Nodes are only handles into these documents, which is why both outlive the helper calls.
    // There are two of them so that parsing a text does not destroy an element just written.
    pugi::xml_document xml;
    pugi::xml_document parsed;
};

TEST_F(FTParagraphXmlTest, NewParagraphWritesOnlyWhatItMust) {
    // No style is listed, so the lookup falls back to this nameless one, and "ps" is written with
    // an empty value. The list of names below proves it is there, which its empty value alone
    // could not.
    document.defaultStyle = std::make_shared<FTParagraphStyle>(&control, QString());
    auto p = docParagraph(0);
    const pugi::xml_node element = write(*p);
    EXPECT_EQ(attributeNames(element), (QStringList{"ls", "a", "ps"}));
    EXPECT_EQ(attr(element, "ls"), "1");
    EXPECT_EQ(attr(element, "a"), "1");
    EXPECT_EQ(attr(element, "ps"), "");
}

TEST_F(FTParagraphXmlTest, AttributeFormsAndOrder) {
    auto style = std::make_shared<FTParagraphStyle>(&control, QStringLiteral("Body"));
    document.styles.push_back(style);
    auto p = docParagraph(0, style->getId());
    p->setAfterSpace(0.25);
    p->setBeforeSpace(0.125);
    p->setLeftMargin(0.5);
    p->setRightMargin(1.5);
    p->setFirstIndent(-0.25);
    p->setBackgroundColor(QColor(255, 255, 204));
    p->setPageBreak(true);
    p->addTabStop(1, 0.5);
    p->addTabStop(1, 1.25);
    setItems(*p, {run("ab"), tab(), marker(), run("cd")});
    const pugi::xml_node element = write(*p);
    // The order belongs to the writer and does not follow the setters: the first indent was set
    // before the background colour, yet "fi" comes after "bc".
    EXPECT_EQ(attributeNames(element),
              (QStringList{"as", "bs", "ls", "a", "lm", "rm", "bc", "fi", "pb", "ps", "ts"}));
    EXPECT_EQ(attr(element, "bc"), "255 255 204");
    EXPECT_EQ(attr(element, "ts"), "1:0.5 1:1.25");
    EXPECT_EQ(attr(element, "fi"), "-0.25");
    EXPECT_EQ(attr(element, "ps"), "Body");
    EXPECT_EQ(attr(element, "pb").toLower(), "true");
    QStringList children;
    for (const pugi::xml_node child : element.children())
        children << QString::fromUtf8(child.name());
    EXPECT_EQ(children, (QStringList{"FTStyleRun", "FTTab", "FTStyleRun"})) << "markers are not written";
}

TEST_F(FTParagraphXmlTest, WrittenParagraphReadsBackTheSame) {
    auto style = std::make_shared<FTParagraphStyle>(&control, QStringLiteral("Body"));
    document.styles.push_back(style);
    auto p = docParagraph(0, style->getId());
    p->setAfterSpace(0.1);
    // One third has no finite decimal form, so the comparison of attributes below holds only if
    // the XML carries enough digits to give back the same double.
    p->setLeftMargin(1.0 / 3.0);
    p->setLineSpacing(1.5);
    p->setAlignment(AlignmentRight);
    p->setBackgroundColor(QColor(10, 20, 30));
    p->addTabStop(2, 0.75);
    // The empty run at the end must survive optimizeParagraph on the way back, because in normal
    // form no picture stands at an end of the paragraph.
    setItems(*p, {boldRun("bold"), tab(), run("plain"), picture(), run("")});
    const pugi::xml_node element = write(*p);

    auto back = docParagraph(1);
    back->addXmlNode(element);
    back->optimizeParagraph();
    EXPECT_EQ(back->getParagraphAttributes(), p->getParagraphAttributes());
    EXPECT_EQ(stops(*back), "2:0.75");
    EXPECT_EQ(back->getText(true), p->getText(true));
    EXPECT_EQ(describe(*back), describe(*p));
    EXPECT_TRUE(runAt(*back, 0)->bold);
    EXPECT_NE(back->getItem(0)->getId(), p->getItem(0)->getId());
}

TEST_F(FTParagraphXmlTest, EmptyParagraphKeepsItsRunsAttributesThroughXml) {
    auto p = paragraph();
    // A new paragraph already holds one empty run, so item 0 can be used without adding anything
    // first.
    runAt(*p, 0)->bold = true;
    const pugi::xml_node element = write(*p);
    auto back = paragraph();
    back->addXmlNode(element);
    back->optimizeParagraph();
    EXPECT_EQ(describe(*back), "_");
    EXPECT_TRUE(runAt(*back, 0)->bold);

    control.allowPictures = false;
    auto onlyPicture = paragraph();
    onlyPicture->addXmlNode(parse("<FTParagraph><FTPicture w='1' h='1' d='AAAA'/></FTParagraph>"));
    EXPECT_EQ(describe(*onlyPicture), "_") << "a refused picture leaves the paragraph its run";
}

TEST_F(FTParagraphXmlTest, HostTagTravelsLastAndReachesTheOwnerOnReading) {
    auto p = paragraph();
    // The address check gives a tag to this paragraph alone, whichever other objects ask the hook.
    // The accented letter shows that text beyond ASCII survives the trip.
    control.onXmlEncodeTag = [&](const FTBase& object) {
        return &object == p.get() ? QStringLiteral("note \u00e9") : QString();
    };
    const pugi::xml_node element = write(*p);
    EXPECT_EQ(attributeNames(element).last(), "tg");

    QString decoded;
    const FTBase* receiver = nullptr;
    control.onXmlDecodeTag = [&](const QString& text, FTBase& object) {
        decoded = text;
        receiver = &object;
    };
    auto back = paragraph();
    back->addXmlNode(element);
    EXPECT_EQ(decoded, QStringLiteral("note \u00e9"));
    EXPECT_EQ(receiver, back.get());
}

TEST_F(FTParagraphXmlTest, AlignmentOutsideTheCodesReadsBackAsLeft) {
    auto odd = std::make_shared<FTParagraphStyle>(&control, QStringLiteral("Odd"));
    odd->setAlignment(5);
    document.styles.push_back(odd);
    auto p = docParagraph(0, odd->getId());
    // The style accepts 5 as it stands, and applying the style brings it into the paragraph.
    // Writing passes the number on unchanged; it is the reading side that turns it into left.
    p->setParagraphStyle(odd->getId(), false);
    const pugi::xml_node element = write(*p);
    EXPECT_EQ(attr(element, "a"), "5");
    auto back = docParagraph(1);
    back->addXmlNode(element);
    EXPECT_EQ(back->getAlignment(), AlignmentLeft);
}

TEST_F(FTParagraphXmlTest, ValuesFromOutsideAreHeldToWhatTheSettersAllow) {
    struct Case {
        const char* xml;
        double lineSpacing, left, right, firstIndent, before;
    };
    // Zero or negative line spacing ends as 1, and negative margins end as 0, while a negative
    // first indent or space before is kept. Text that is no number, an overflow such as 1e999 and
    // nan all end as 0, so no infinity or nan gets into the layout values.
    for (const Case& c : {
             Case{"<FTParagraph/>", 1.0, 0, 0, 0, 0},
             Case{"<FTParagraph ls='0'/>", 1.0, 0, 0, 0, 0},
             Case{"<FTParagraph ls='-2' lm='-1' rm='-0.5' fi='-0.5' bs='-0.25'/>", 1.0, 0, 0, -0.5, -0.25},
             Case{"<FTParagraph ls='2' lm='abc' rm='1e999' fi='nan'/>", 2.0, 0, 0, 0, 0},
             Case{"<FTParagraph ls='0.5' lm='0.75'/>", 0.5, 0.75, 0, 0, 0},
         }) {
        auto p = docParagraph(0);
        p->addXmlNode(parse(c.xml));
        EXPECT_EQ(p->getLineSpacing(), c.lineSpacing) << c.xml;
        EXPECT_EQ(p->getLeftMargin(), c.left) << c.xml;
        EXPECT_EQ(p->getRightMargin(), c.right) << c.xml;
        EXPECT_EQ(p->getFirstIndent(), c.firstIndent) << c.xml;
        EXPECT_EQ(p->getBeforeParagraphSpace(), c.before) << c.xml;
        EXPECT_EQ(p->getAlignment(), AlignmentLeft) << c.xml;
        EXPECT_EQ(p->getBackgroundColor(), QColor(255, 255, 255)) << c.xml;
        EXPECT_FALSE(p->getPageBreak()) << c.xml;
    }
    auto p = docParagraph(0);
    p->addXmlNode(parse("<FTParagraph pb='TRUE' bc='1 2 3'/>"));
    EXPECT_TRUE(p->getPageBreak());
    EXPECT_EQ(p->getBackgroundColor(), QColor(1, 2, 3));
}

TEST_F(FTParagraphXmlTest, TabStopListsDropEntriesThatNameNoStop) {
    struct Case {
        const char* ts;
        const char* expected;
    };
    // In the fourth list "x:1", "2", "3:abc", ":1" and "4:" lack a usable type or position and are
    // dropped, while "1:2:7" counts as 1:2 with its third part ignored. The third list shows that
    // stops are sorted by position on reading.
    for (const Case& c :
         {Case{"1:0.5 1:1.25", "1:0.5 1:1.25"}, Case{" 1:0.5  1:1 ", "1:0.5 1:1"},
          Case{"1:1.25 1:0.5", "1:0.5 1:1.25"}, Case{"x:1 2 3:abc 1:2:7 :1 4:", "1:2"}, Case{"", ""}}) {
        auto p = docParagraph(0);
        const std::string xml = std::string("<FTParagraph ts='") + c.ts + "'/>";
        p->addXmlNode(parse(xml.c_str()));
        EXPECT_EQ(stops(*p), c.expected) << c.ts;
    }
}

TEST_F(FTParagraphXmlTest, InsertingWithoutAttributesKeepsTheParagraphsOwn) {
    auto p = docParagraph(0);
    p->addTabStop(1, 2.0);
    p->setLeftMargin(1.0);
    setItems(*p, {run("abcd")});
    // The last argument decides whether the element's attributes are taken over. With false only
    // the run enters, so the length goes from 4 to 6 and the call returns 2.
    const int n = p->insertXmlNode(
        parse("<FTParagraph lm='3' ts='1:0.25'><FTStyleRun t='XY'/></FTParagraph>"), 2, false);
    EXPECT_EQ(stops(*p), "1:2");
    EXPECT_EQ(p->getLeftMargin(), 1.0);
    EXPECT_EQ(n, p->getLength() - 4);

    // With true the element's stop list replaces the paragraph's: the stop at 2 is gone, not
    // merged with the new one. The result is 0 because the element has no children to insert.
    const int m = p->insertXmlNode(parse("<FTParagraph lm='3' ts='1:0.25'/>"), 0, true);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(stops(*p), "1:0.25");
    EXPECT_EQ(p->getLeftMargin(), 3.0);
}

TEST_F(FTParagraphXmlTest, InsertedLengthCountsWhatEntersTheParagraph) {
    // Build the element from real items so that it carries a picture the reader accepts.
    auto source = paragraph();
    setItems(*source, {run("hello"), tab(), picture(), run("")});
    pugi::xml_node element = write(*source);

    auto p = paragraph();
    // Five characters, one tab and one picture make 7; the empty run adds nothing. With pictures
    // refused the same element gives 6, so the result counts what was let in, not what the element
    // holds.
    EXPECT_EQ(p->insertXmlNode(element, 0, false), 7);
    EXPECT_EQ(p->getLength(), 7);

    control.allowPictures = false;
    auto q = paragraph();
    EXPECT_EQ(q->insertXmlNode(element, 0, false), 6);
    EXPECT_EQ(q->getLength(), 6);
    EXPECT_EQ(q->getText(false), "hello\t");
}

TEST_F(FTParagraphXmlTest, ChildElementsByNameAndThroughTheOwner) {
    control.onXmlObjectCreate = [&](pugi::xml_node element) -> std::shared_ptr<FTObject> {
        if (QString::fromUtf8(element.name()) == "Smiley")
            return picture();
        return nullptr;
    };
    auto p = paragraph();
    // Element names match in any case. Smiley comes from the hook; Unknown gets null from it and
    // is reported once; the bare text is skipped without a report. Two characters, a picture and a
    // tab make 4.
    const int n = p->insertXmlNode(
        parse("<FTParagraph><ftstylerun t='ab'/><Smiley/><Unknown/>text between<FTTAB/></FTParagraph>"), 0,
        false);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(describe(*p), "ab,P,T");
    EXPECT_EQ(control.unrecognized, 1);

    auto empty = paragraph();
    EXPECT_EQ(empty->insertXmlNode(parse("<FTParagraph><Unknown/></FTParagraph>"), 0, false), 0);
    EXPECT_EQ(describe(*empty), "_");
}

// ---- RTF ----

class FTParagraphRtfTest : public ParagraphTest {
protected:
    // The writer lives as long as the test and serves every call in it, so check the context
    // before sending the next paragraph through.
    RTFContext& paragraphContext(FTParagraph& p) {
        p.getRTF(writer);
        return writer.getContext();
    }
    RTFWriter writer;
};

TEST_F(FTParagraphRtfTest, AttributesAndTabStops) {
    auto p = docParagraph(0);
    p->setAlignment(AlignmentCenter);
    p->setLeftMargin(0.5);
    p->setPageBreak(true);
    p->addTabStop(1, 0.5);
    p->addTabStop(1, 1.25);
    setItems(*p, {run("text")});
    RTFContext& context = paragraphContext(*p);
    EXPECT_EQ(context.alignment, RTFUtilities::RTFAlignCenter);
    EXPECT_EQ(context.leftMargin, 0.5);
    EXPECT_TRUE(context.pageBreak);
    // Only the positions arrive in this list; the stop types are not part of it.
    EXPECT_EQ(context.tabstops, (QList<double>{0.5, 1.25}));
    EXPECT_TRUE(context.useParagraphBackgroundColor) << "white is passed on as well";
    EXPECT_EQ(context.paragraphBackgroundColor, QColor(255, 255, 255));
    EXPECT_FALSE(context.bold);
}

TEST_F(FTParagraphRtfTest, StyleNamesAndOddAlignments) {
    document.defaultStyle = std::make_shared<FTParagraphStyle>(&control, QStringLiteral("Default"));
    auto plain = docParagraph(0);
    EXPECT_EQ(paragraphContext(*plain).paragraphStyleName, "") << "style id 0 names no style";

    // No style has id 42, so the lookup hands back the default style and its name is used. Id 0
    // would find the same style, yet the paragraph above is written without a name.
    auto unknown = docParagraph(0, 42);
    EXPECT_EQ(paragraphContext(*unknown).paragraphStyleName, "Default");

    auto odd = std::make_shared<FTParagraphStyle>(&control, QStringLiteral("Odd"));
    odd->setAlignment(5);
    document.styles.push_back(odd);
    auto p = docParagraph(0);
    p->setParagraphStyle(odd->getId(), false);
    RTFContext& context = paragraphContext(*p);
    // XML passes the same odd alignment on as 5, whereas RTF falls back to no alignment.
    EXPECT_EQ(context.alignment, RTFUtilities::RTFAlignNone);
    EXPECT_EQ(context.paragraphStyleName, "Odd");
}

TEST_F(FTParagraphRtfTest, EmptyParagraphCarriesItsRunsAttributes) {
    auto p = paragraph();
    auto r = run("");
    r->bold = true;
    r->setFontSize(20);
    r->changeStyle(StyleSubscript, true);
    setItems(*p, {r});
    RTFContext& context = paragraphContext(*p);
    EXPECT_TRUE(context.bold);
    // The expected size is what the run reports after becoming subscript, rather than the 20 set
    // above.
    EXPECT_EQ(context.fontSize, r->fontSize());
    EXPECT_FALSE(context.font.isEmpty());
    EXPECT_FALSE(context.italic);
}
