#include "DocumentTestSupport.h"

#include "engine/foundation/FTCharacterStyle.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <pugixml.hpp>

#include <functional>
#include <map>
#include <utility>

// The engine XML is the undo record of Replace All, the clipboard's engine flavour and what setXML reads
// back, so its text must not change by a byte when the writer does: these tests hold the writer to a
// recorded output of a document that uses everything it can write, and to the DOM-built text that a
// document of a subclass (which may see the whole DOM in its SaveXML hook) still gets. The RTF, the
// clipboard's other rich flavour, is held to a recorded output of the same document, and both flavours of
// the copy of a range that a copy to the clipboard takes to the range's.

namespace {

const QChar CR(13);

// The document's XML as a subclass gets it: built as a DOM and then serialised.
class DomWrittenDocument : public FTDocument {
public:
    using FTDocument::FTDocument;
};

// Paragraphs in engine XML with every attribute the writer knows, characters XML must escape, non-ASCII
// text and values whose number forms differ (integers, fractions, exponents).
const char* const kParagraphs = R"(<root><Paragraphs>
<FTParagraph ls="1" a="1"><FTStyleRun f="DejaVu Sans" s="12" os="12" t="Plain &lt;b&gt; &amp; &quot;q&quot; &apos;a&apos; text" /></FTParagraph>
<FTParagraph as="0.25" bs="0.125" ls="1.5" a="2" lm="0.5" rm="1.5" bc="255 255 204" fi="-0.25" ps="Heading &quot;1&quot; &lt;&amp;&gt;" ts="1:0.75 2:3.125 3:700000"><FTStyleRun f="Liberation Serif" s="14" os="13.5" b="true" i="true" u="true" st="true" tc="200 10 0" bc="0 0 255" bcd="true" t="Tagged bold é 漢字 😀" /><FTTab tc="0 128 0" /><FTStyleRun f="Liberation Mono" s="9" os="700000" sps="true" cs="3" t="after tab" /><FTStyleRun f="Liberation Mono" s="9" os="0.1" sbs="true" m="true" mc="255 255 0" t="sub" /></FTParagraph>
<FTParagraph ls="1" a="1" />
<FTParagraph ls="2" a="3" pb="true"><FTStyleRun f="Liberation Sans" s="20" os="1e-05" t="" /></FTParagraph>
<FTParagraph ls="1" a="1"><FTStyleRun f="DejaVu Sans" s="12" os="12" cushl="https://example.org/?a=1&amp;b=&lt;2&gt;&#9;tab&#10;line&#13;&quot;q&quot;" cushlc="1 2 3" cushlcr="4 5 6" cushlcv="7 8 9" cushlcd="10 11 12" cushlucc="true" cushuln="true" cushulr="false" cushulv="true" cushuld="false" cuto="0.3333333333333333" cuhs="true" cusc="9 8 7" cusb="2.5" cuso="-1" cusop="0.5" cusa="45" t="link text" /><FTStyleRun f="DejaVu Sans" s="12" os="12" t=" merged" /><FTStyleRun f="DejaVu Sans" s="12" os="12" t=" once written" /></FTParagraph>
<FTParagraph ls="1" a="1"><FTStyleRun f="DejaVu Sans" s="12" os="12" t="a" /><FTStyleRun f="DejaVu Serif" s="12" os="12" t="" /><FTStyleRun f="DejaVu Sans" s="12" os="12" t="b" /></FTParagraph>
<FTParagraph ls="1" a="1"><FTStyleRun f="DejaVu Sans" s="12" os="12" t="Tagged paragraph with a picture " /></FTParagraph>
<FTParagraph ls="1" a="1"><FTStyleRun f="DejaVu Sans" s="12" os="12" t="saved" /><FTStyleRun f="DejaVu Sans" s="16" os="16" t="" /><FTStyleRun f="DejaVu Sans Mono" s="12" os="12" t="end" /></FTParagraph>
<FTParagraph ls="1" a="1"><FTStyleRun f="DejaVu Sans" s="12" os="12" t="last one" /></FTParagraph>
</Paragraphs></root>)";

// Styles take their ids from the program-wide counter, which depends on what ran before.
QString withoutStyleIds(QString xml) {
    static const QRegularExpression id(QStringLiteral(" sid=\"[1-9][0-9]*\""));
    return xml.replace(id, QStringLiteral(" sid=\"id\""));
}

class FTDocumentXmlWriterTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        control.onXmlEncodeTag = [this](const FTBase& object) { return tagOf(object, doc.get()); };
    }

    // Tags answered from what an object holds, never from which copy of it is asked.
    static QString tagOf(const FTBase& object, const FTDocument* document) {
        if (&object == document)
            return QStringLiteral("doc tag <&>");
        if (const auto* run = dynamic_cast<const FTStyleRun*>(&object))
            return run->getText(false).startsWith(QLatin1String("Tagged")) ? QStringLiteral("run tag \u00fc")
                                                                           : QString();
        if (const auto* paragraph = dynamic_cast<const FTParagraph*>(&object))
            return paragraph->getText(false).startsWith(QLatin1String("Tagged")) ? QStringLiteral("para")
                                                                                 : QString();
        if (const auto* style = dynamic_cast<const FTParagraphStyle*>(&object))
            return style->getStyleName().startsWith(QLatin1String("Heading")) ? QStringLiteral("style")
                                                                              : QString();
        return QString();
    }

    // Fills a document with the fixture: head values with characters to escape, registered styles,
    // the paragraphs above, and what only code can put in: a picture, a marker, a link holding a
    // character XML text cannot hold, a font name with a broken surrogate, and a saved empty run.
    void fill(FTDocument& d, DocumentTestControl& c) {
        d.setXMLCreator(QStringLiteral("maker & \"co\" <x>"));
        d.setXMLFileType(QStringLiteral("ft\tx"));
        d.setXMLFileVersion(QStringLiteral("1.2"));
        d.setXMLDocumentTag(QStringLiteral("é"));
        d.setMargins(1.25, 0.1, 1e-05, 0.75);
        d.addParagraphStyle(std::make_shared<FTParagraphStyle>(&c, QStringLiteral("Heading \"1\" <&>")));
        auto code = std::make_shared<FTCharacterStyle>(&c, QStringLiteral("Code & more"));
        code->setFontName(QStringLiteral("Liberation Mono"));
        d.addCharacterStyle(code);
        d.setXML(QString::fromUtf8(kParagraphs));

        d.setInsertionPoint(6, d.getParagraph(6)->getLength(), false);
        QImage image(3, 2, QImage::Format_ARGB32);
        image.fill(QColor(10, 20, 30));
        d.insertPicture(std::make_shared<FTPicture>(&c, image, true, true));
        d.setInsertionPoint(8, 4, false);
        d.insertObject(std::make_shared<FTMarker>(&c, 1));

        auto* first = d.getParagraph(0);
        auto* run = dynamic_cast<FTStyleRun*>(first->getItem(0).get());
        ASSERT_NE(run, nullptr);
        run->setExtra(&FTItemExtras::HyperLink,
                      QStringLiteral("before") + QChar(0) + QStringLiteral("after"));
        run->setFont(QStringLiteral("Broken ") + QChar(0xD800) + QStringLiteral(" font \x01"));

        FTParagraph* saved = d.getParagraph(7);
        for (int i = 0; i < saved->getItemCount(); ++i) {
            if (auto* empty = dynamic_cast<FTStyleRun*>(saved->getItem(i).get());
                empty && empty->getLength() == 0)
                empty->setSaveState(true);
        }
    }

    using Range = std::pair<FTInsertionOffset, FTInsertionOffset>;

    // The fixture's ranges, named.
    static std::vector<std::pair<const char*, Range>> ranges(FTDocument& d) {
        const auto at = [&d](int paragraph, int offset) {
            return FTInsertionOffset(&d, paragraph, offset, false);
        };
        const int last = d.getParagraphCount() - 1;
        const int lastLength = d.getParagraph(last)->getLength();
        return {
            {"all", {at(0, 0), at(last, lastLength)}},
            {"partial ends", {at(0, 3), at(4, 6)}},
            {"inside one paragraph", {at(1, 2), at(1, 9)}},
            {"through tab and runs", {at(1, 20), at(1, 27)}},
            {"through picture", {at(6, 5), at(7, 2)}},
            {"from a paragraph end", {at(1, d.getParagraph(1)->getLength()), at(3, 0)}},
            {"empty paragraphs", {at(2, 0), at(3, 0)}},
            {"unoptimised middles", {at(3, 0), at(8, 3)}},
            {"empty range", {at(2, 0), at(2, 0)}},
            {"reversed range", {at(4, 3), at(1, 1)}},
        };
    }

    // Every output of the fixture, named, in a fixed order. The ranges come before the whole
    // document, whose writing puts the paragraphs in their normal form.
    std::vector<std::pair<QString, QString>> outputs(FTDocument& d) {
        const auto at = [&d](int paragraph, int offset) {
            return FTInsertionOffset(&d, paragraph, offset, false);
        };
        const int last = d.getParagraphCount() - 1;
        const int lastLength = d.getParagraph(last)->getLength();
        std::vector<std::pair<QString, QString>> texts;
        for (const auto& [name, range] : ranges(d))
            texts.emplace_back(QString::fromLatin1(name),
                               withoutStyleIds(d.getXML(range.first, range.second)));
        texts.emplace_back(QStringLiteral("whole document"), withoutStyleIds(d.getXML()));
        texts.emplace_back(QStringLiteral("all after the whole"),
                           withoutStyleIds(d.getXML(at(0, 0), at(last, lastLength))));
        return texts;
    }
};

// The outputs recorded in a file of the tests' data: one a line, "name<TAB>text" (the writers escape tabs
// and line breaks inside values), by name.
std::map<QString, QString> recorded(const char* name) {
    QFile file(qEnvironmentVariable("QUORVEL_TEST_DATA", QStringLiteral(QUORVEL_DEFAULT_TEST_DATA)) +
               QLatin1Char('/') + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    std::map<QString, QString> outputs;
    for (const QString& line :
         QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        outputs[line.left(tab)] = line.mid(tab + 1);
    }
    return outputs;
}

} // namespace

TEST_F(FTDocumentXmlWriterTest, FixtureWritesTheRecordedText) {
    fill(*doc, control);
    QFile file(qEnvironmentVariable("QUORVEL_TEST_DATA", QStringLiteral(QUORVEL_DEFAULT_TEST_DATA)) +
               QStringLiteral("/engine-xml-writer.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    // One output a line, "name<TAB>text": the writer escapes tabs and line breaks inside values.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const auto written = outputs(*doc);
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(written.size()));
    for (size_t i = 0; i < written.size(); ++i) {
        const qsizetype tab = lines[i].indexOf(QLatin1Char('\t'));
        EXPECT_EQ(lines[i].left(tab), written[i].first);
        EXPECT_EQ(lines[i].mid(tab + 1), written[i].second) << written[i].first.toStdString();
    }
}

// The RTF of every range of the fixture and of the whole document, as recorded.
TEST_F(FTDocumentXmlWriterTest, FixtureWritesTheRecordedRtf) {
    fill(*doc, control);
    const std::map<QString, QString> rtf = recorded("engine-rtf-writer.txt");
    for (const auto& [name, range] : ranges(*doc)) {
        ASSERT_TRUE(rtf.count(QLatin1String(name))) << name;
        EXPECT_EQ(doc->getRTF(range.first, range.second).toStdString(),
                  rtf.at(QLatin1String(name)).toStdString())
            << name;
    }
    EXPECT_EQ(doc->getRTF().toStdString(), rtf.at(QStringLiteral("whole document")).toStdString());
}

// What a copy to the clipboard gives a paste: the range's paragraphs copied into a document of their own,
// then written whole as each flavour's bytes, are the range's recorded RTF and engine XML.
TEST_F(FTDocumentXmlWriterTest, TheCopyOfARangeWritesTheRangesRecordedFlavours) {
    fill(*doc, control);
    const std::map<QString, QString> rtf = recorded("engine-rtf-writer.txt");
    const std::map<QString, QString> xml = recorded("engine-xml-writer.txt");
    for (const auto& [name, range] : ranges(*doc)) {
        if (range.first.compare(range.second) >= 0)
            continue;
        SCOPED_TRACE(name);
        DocumentTestControl copyControl;
        std::vector<int> unprepared;
        std::unique_ptr<FTDocument> copy = doc->clone(&copyControl, range.first, range.second, unprepared);
        FTDocument* const copied = copy.get();
        copyControl.document = copied;
        copyControl.onXmlEncodeTag = [copied](const FTBase& object) { return tagOf(object, copied); };
        const int last = copy->getParagraphCount() - 1;
        const FTInsertionOffset start(copied, 0, 0, false);
        const FTInsertionOffset end(copied, last, copy->getParagraph(last)->getLength(), false);
        EXPECT_EQ(copy->getRTFBytes(start, end).toStdString(), rtf.at(QLatin1String(name)).toStdString());
        const QByteArray xmlBytes = copy->getXMLBytes(start, end);
        EXPECT_EQ(withoutStyleIds(QString::fromUtf8(xmlBytes)).toStdString(),
                  xml.at(QLatin1String(name)).toStdString());
        // The bytes are those of the text, not merely read as it.
        EXPECT_EQ(xmlBytes.toStdString(), copy->getXML(start, end).toUtf8().toStdString());
        copyControl.document = nullptr;
    }
}

TEST_F(FTDocumentXmlWriterTest, FixtureWritesWhatTheDomWrites) {
    // The subclass's hooks see a DOM; both ways must give one text, for every range of the fixture.
    fill(*doc, control);
    DocumentTestControl otherControl;
    DomWrittenDocument other(&otherControl, Qt::white);
    otherControl.document = &other;
    otherControl.onXmlEncodeTag = [&other](const FTBase& object) { return tagOf(object, &other); };
    other.deleteAll();
    fill(other, otherControl);
    const auto fast = outputs(*doc);
    const auto dom = outputs(other);
    ASSERT_EQ(fast.size(), dom.size());
    for (size_t i = 0; i < fast.size(); ++i)
        EXPECT_EQ(fast[i].second.toStdString(), dom[i].second.toStdString()) << fast[i].first.toStdString();
    otherControl.document = nullptr;
}

namespace {

// Engine XML of random paragraphs whose runs come from a few looks, so that neighbours often share one
// and empty runs stand between them, with values that escape, fall outside ASCII or change number form.
QString randomParagraphs(QRandomGenerator& random) {
    const auto pick = [&random](const QStringList& choices) {
        return choices[static_cast<qsizetype>(random.bounded(static_cast<int>(choices.size())))];
    };
    const QStringList texts = {
        "", "a", "Tagged ", "x <&> \"q\" 'a'", QStringLiteral("é 漢字 😀"), "long words here"};
    const QStringList fonts = {"DejaVu Sans", "Liberation Mono", "A &amp; B &lt;c&gt;", "tab&#9;font"};
    const QStringList numbers = {"12", "0.1", "700000", "123456.5", "-0", "1e-05", "99999"};
    const QStringList links = {"", "http://x.y/?a=1&amp;b=2", "line&#10;break &quot;q&quot;",
                               QStringLiteral("ü&#1;")};
    QString xml = QStringLiteral("<root><Paragraphs>");
    const int paragraphCount = 1 + random.bounded(8);
    for (int p = 0; p < paragraphCount; ++p) {
        xml += QStringLiteral("<FTParagraph");
        if (random.bounded(3) == 0)
            xml += QStringLiteral(" as=\"%1\" lm=\"%2\" a=\"%3\"")
                       .arg(pick(numbers), pick({"0.5", "1"}))
                       .arg(random.bounded(4));
        if (random.bounded(4) == 0)
            xml += QStringLiteral(" bc=\"1 2 3\" fi=\"-0.25\" ts=\"1:0.5 2:1.25\"");
        if (p > 0 && random.bounded(6) == 0)
            xml += QStringLiteral(" pb=\"true\"");
        xml += QLatin1Char('>');
        const int items = random.bounded(6);
        for (int i = 0; i < items; ++i) {
            if (random.bounded(6) == 0) {
                xml += QStringLiteral("<FTTab/>");
                continue;
            }
            xml += QStringLiteral("<FTStyleRun f=\"%1\" s=\"%2\" os=\"%3\"")
                       .arg(pick(fonts))
                       .arg(random.bounded(2) ? 12 : 9)
                       .arg(pick(numbers));
            if (random.bounded(3) == 0)
                xml += QStringLiteral(" b=\"true\" tc=\"200 0 0\"");
            if (random.bounded(5) == 0)
                xml += QStringLiteral(
                    " i=\"true\" u=\"true\" st=\"true\" m=\"true\" mc=\"1 1 1\" bc=\"0 0 9\" bcd=\"true\"");
            if (random.bounded(6) == 0)
                xml += QStringLiteral(" sps=\"true\" cs=\"2\"");
            if (random.bounded(4) == 0)
                xml += QStringLiteral(" cushl=\"%1\" cuto=\"%2\"").arg(pick(links), pick(numbers));
            if (random.bounded(6) == 0)
                xml += QStringLiteral(" cuhs=\"true\" cusb=\"%1\" cusa=\"45\"").arg(pick(numbers));
            xml += QStringLiteral(" t=\"%1\"/>").arg(pick(texts).toHtmlEscaped());
        }
        xml += QStringLiteral("</FTParagraph>");
    }
    return xml + QStringLiteral("</Paragraphs></root>");
}

// The same random changes to a document: saved empty runs (which copies do not keep), runs of one look
// side by side, and markers (which write nothing).
void randomChanges(FTDocument& d, DocumentTestControl& c, quint32 seed) {
    QRandomGenerator random(seed);
    for (int p = 0; p < d.getParagraphCount(); ++p) {
        FTParagraph* paragraph = d.getParagraph(p);
        for (int i = 0; i < paragraph->getItemCount(); ++i) {
            auto* run = dynamic_cast<FTStyleRun*>(paragraph->getItem(i).get());
            if (run && run->getLength() == 0 && random.bounded(2) == 0)
                run->setSaveState(true);
        }
        // Turning bold on and off again over parts of the text leaves runs of one look side by side.
        const int length = paragraph->getLength();
        if (length > 2 && random.bounded(2) == 0) {
            const int a = random.bounded(length - 1);
            const int b = a + 1 + random.bounded(length - a - 1);
            d.changeBoldStyle(FTInsertionOffset(&d, p, a, false), FTInsertionOffset(&d, p, b, false), true);
            d.changeBoldStyle(FTInsertionOffset(&d, p, a, false), FTInsertionOffset(&d, p, b, false), false);
        }
        if (random.bounded(4) == 0) {
            d.setInsertionPoint(p, random.bounded(paragraph->getLength() + 1), false);
            d.insertObject(std::make_shared<FTMarker>(&c, 1));
        }
    }
}

} // namespace

TEST_F(FTDocumentXmlWriterTest, RandomDocumentsWriteWhatTheDomWrites) {
    for (quint32 seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        QRandomGenerator random(seed);
        const QString xml = randomParagraphs(random);
        DocumentTestControl otherControl;
        DomWrittenDocument other(&otherControl, Qt::white);
        otherControl.document = &other;
        otherControl.onXmlEncodeTag = [&other](const FTBase& object) { return tagOf(object, &other); };
        for (FTDocument* d : {static_cast<FTDocument*>(doc.get()), static_cast<FTDocument*>(&other)}) {
            d->setXML(xml);
            randomChanges(*d, d == doc.get() ? control : otherControl, seed);
        }
        ASSERT_EQ(doc->getText(), other.getText());
        const auto offsetIn = [&random](FTDocument& d, int paragraph) {
            return random.bounded(d.getParagraph(paragraph)->getLength() + 1);
        };
        // Ranges before and after the whole document is written, which leaves its paragraphs in
        // their normal form.
        for (int round = 0; round < 2; ++round) {
            for (int r = 0; r < 12; ++r) {
                const int first = random.bounded(doc->getParagraphCount());
                const int last = random.bounded(doc->getParagraphCount());
                const int firstOffset = offsetIn(*doc, first);
                const int lastOffset = offsetIn(*doc, last);
                const QString fast = doc->getXML(FTInsertionOffset(doc.get(), first, firstOffset, false),
                                                 FTInsertionOffset(doc.get(), last, lastOffset, false));
                const QString dom = other.getXML(FTInsertionOffset(&other, first, firstOffset, false),
                                                 FTInsertionOffset(&other, last, lastOffset, false));
                ASSERT_EQ(withoutStyleIds(fast).toStdString(), withoutStyleIds(dom).toStdString())
                    << first << ":" << firstOffset << " to " << last << ":" << lastOffset;
            }
            ASSERT_EQ(withoutStyleIds(doc->getXML()).toStdString(),
                      withoutStyleIds(other.getXML()).toStdString());
        }
        otherControl.document = nullptr;
    }
}
