// Documents made to hurt the readers: each is read within its limits or refused, and a refused one leaves the
// document as it was.
#include "DocumentTestSupport.h"

#include "engine/document/FTXmlReadError.h"
#include "engine/paragraph/FTParagraph.h"
#include "engine/paragraph/FTTabStop.h"
#include "rtf/FtcRtfReader.h"
#include "rtf/RTFUtilities.h"

#include <QBuffer>

#include <set>

namespace {

const QString CR(QChar(13));

QString documentOf(const QString& paragraphs, const QString& head = QString()) {
    return head + QStringLiteral("<root><Paragraphs>") + paragraphs + QStringLiteral("</Paragraphs></root>");
}

QString runOf(const QString& text) {
    return QStringLiteral("<FTStyleRun f=\"Monaco\" s=\"12\" te=\"true\" t=\"") + QString::fromLatin1(text.toUtf8().toBase64()) +
           QStringLiteral("\"/>");
}

// A picture element whose data holds all its pixels (black), shown at shownWidth x shownHeight.
QString pictureElement(int width, int height, int shownWidth, int shownHeight) {
    const QByteArray pixels(qsizetype(width) * height * 3, '\0');
    return QStringLiteral("<FTPicture d=\"%1\" w=\"%2\" h=\"%3\" sw=\"%4\" sh=\"%5\"/>")
        .arg(QString::fromLatin1(pixels.toBase64()))
        .arg(width)
        .arg(height)
        .arg(shownWidth)
        .arg(shownHeight);
}

QString rtfPicture(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("{\\pict\\pngblip ") + QString::fromLatin1(png.toHex()) + QStringLiteral("}");
}

class FTDocumentHostileInputTest : public DocumentTest {
protected:
    enum class Outcome { Read, Refused };

    // Reads the text as a whole document over a document of two paragraphs; a refused text must leave
    // those.
    Outcome readWhole(const QString& xml) {
        setParagraphs({"abc", "def"});
        const QString before = doc->getXML();
        try {
            doc->setXML(xml);
        } catch (const FTXmlReadError&) {
            EXPECT_EQ(doc->getXML(), before);
            return Outcome::Refused;
        }
        EXPECT_GE(doc->getParagraphCount(), 1);
        expectIndexesInStep();
        return Outcome::Read;
    }

    // Inserts the text in place of a selection across two paragraphs; a refused text must leave the
    // selection and the text, an accepted one the text on either side.
    Outcome readFragment(const QString& xml, bool takeAttributes = false) {
        setParagraphs({"abc", "def"});
        doc->setSelectionRange(at(0, 1), at(1, 1));
        const QString before = doc->getXML();
        try {
            doc->insertXml(xml, takeAttributes, takeAttributes);
        } catch (const FTXmlReadError&) {
            EXPECT_EQ(doc->getXML(), before);
            EXPECT_TRUE(doc->isSelected());
            return Outcome::Refused;
        }
        EXPECT_TRUE(doc->getText().startsWith("a"));
        EXPECT_TRUE(doc->getText().endsWith("ef"));
        expectIndexesInStep();
        return Outcome::Read;
    }

    int pictureCount() const {
        int count = 0;
        for (int i = 0; i < doc->getParagraphCount(); ++i) {
            const FTParagraph* p = doc->getParagraph(i);
            for (int k = 0; k < p->getItemCount(); ++k)
                count += FTItemKinds::isPicture(*p->getItem(k)) ? 1 : 0;
        }
        return count;
    }
    size_t mostTabStops() const {
        size_t most = 0;
        for (int i = 0; i < doc->getParagraphCount(); ++i)
            most = std::max(most, doc->getParagraph(i)->getTabStops().size());
        return most;
    }
};

// The reader never expands entities of a document type: a few hundred bytes cannot become gigabytes.
TEST_F(FTDocumentHostileInputTest, EntityReferencesAreNotExpanded) {
    QString head = QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE root [<!ENTITY e0 \"lol\">");
    for (int i = 1; i < 10; ++i)
        head += QStringLiteral("<!ENTITY e%1 \"%2\">").arg(i).arg(QStringLiteral("&e%1;").arg(i - 1).repeated(10));
    head += QStringLiteral("]>");
    const QString paragraph = QStringLiteral("<FTParagraph tg=\"&e9;\">") + runOf("x") +
                              QStringLiteral("<FTStyleRun t=\"&e9;\"/></FTParagraph>");
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "whole" : "fragment");
        const QString xml = documentOf(paragraph, head);
        if ((whole ? readWhole(xml) : readFragment(xml)) == Outcome::Read) {
            EXPECT_LT(doc->getText().size(), 100);
        }
    }
}

TEST_F(FTDocumentHostileInputTest, DeepNestingIsReadOrRefused) {
    const int depth = 100000;
    const QString deep = QStringLiteral("<a>").repeated(depth) + QStringLiteral("</a>").repeated(depth);
    const QString cases[] = {
        QStringLiteral("<root>") + deep + QStringLiteral("</root>"),
        documentOf(QStringLiteral("<FTParagraph>") + deep + QStringLiteral("</FTParagraph>")),
        documentOf(QStringLiteral("<FTParagraph>") + runOf("x") + QStringLiteral("</FTParagraph>") + deep),
    };
    for (const QString& xml : cases) {
        readWhole(xml);
        readFragment(xml);
    }
    // RTF groups nest as deep: the reader stops following them and keeps the text.
    setParagraphs({""});
    doc->setRTF(QStringLiteral("{\\rtf1 ") + QString(depth, u'{') + QStringLiteral("deep") + QString(depth, u'}') +
                QStringLiteral("}"));
    EXPECT_GE(doc->getParagraphCount(), 1);
    expectIndexesInStep();
}

TEST_F(FTDocumentHostileInputTest, PicturesWhoseDataDoesNotHoldTheirPixelsAreLeftOut) {
    const QString cases[] = {
        // 35 bytes that used to make a blank picture of 16 million pixels.
        QStringLiteral("<FTPicture w=\"4096\" h=\"4096\" d=\"\"/>"),
        QStringLiteral("<FTPicture w=\"4096\" h=\"4096\"/>"),
        QStringLiteral("<FTPicture w=\"16384\" h=\"1024\" d=\"AAAA\"/>"),
        QStringLiteral("<FTPicture w=\"1e9\" h=\"1e9\" d=\"AAAA\"/>"),
        QStringLiteral("<FTPicture w=\"2\" h=\"2\" d=\"not base64!\"/>"),
    };
    for (const QString& picture : cases) {
        SCOPED_TRACE(picture.toStdString());
        const QString xml = documentOf(QStringLiteral("<FTParagraph>") + runOf("x") + picture.repeated(40) +
                                       QStringLiteral("</FTParagraph>"));
        ASSERT_EQ(readWhole(xml), Outcome::Read);
        EXPECT_EQ(pictureCount(), 0);
        EXPECT_EQ(doc->getText(), "x");
        EXPECT_EQ(doc->getPicturePixels(), 0);
        EXPECT_EQ(readFragment(xml), Outcome::Read);
        EXPECT_EQ(pictureCount(), 0);
    }
    // A picture whose data holds its pixels is read, in the layout of today and the older one.
    const QString good = documentOf(QStringLiteral("<FTParagraph>") + pictureElement(2, 2, 2, 2) +
                                    QStringLiteral("<FTPicture w=\"1\" h=\"1\" d=\"") +
                                    QString::fromLatin1(QByteArray(12, '\x7f').toBase64()) +
                                    QStringLiteral("\"/></FTParagraph>"));
    ASSERT_EQ(readWhole(good), Outcome::Read);
    EXPECT_EQ(pictureCount(), 2);
}

// Pictures count their original and the size they are shown at: a 1 x 1 picture shown at 4096 x 4096 costs
// 16 million pixels, a few bytes of XML.
TEST_F(FTDocumentHostileInputTest, PicturesBeyondTheDocumentsBudgetAreRefused) {
    const QString large = pictureElement(1, 1, 4096, 4096);
    const qint64 cost = FTPicture::pixelCost(1, 1, 4096, 4096);
    const int fit = int(FTDocument::kMaxPicturePixels / cost);
    ASSERT_GE(fit, 2);
    const auto paragraphWith = [&](int pictures) {
        return documentOf(QStringLiteral("<FTParagraph>") + runOf("x") + large.repeated(pictures) +
                          QStringLiteral("</FTParagraph>"));
    };

    EXPECT_EQ(readWhole(paragraphWith(fit + 1)), Outcome::Refused);
    EXPECT_EQ(readFragment(paragraphWith(fit + 1)), Outcome::Refused);
    EXPECT_EQ(readWhole(paragraphWith(200)), Outcome::Refused);

    ASSERT_EQ(readWhole(paragraphWith(fit)), Outcome::Read);
    EXPECT_EQ(pictureCount(), fit);
    EXPECT_EQ(doc->getPicturePixels(), fit * cost);
    EXPECT_LE(doc->getPicturePixels(), FTDocument::kMaxPicturePixels);

    // A document at its budget takes no more: not from a paste, not from a picture inserted at the caret,
    // not from RTF. What it holds stays.
    const QString full = doc->getXML();
    doc->setInsertionPoint(0, 1, false);
    EXPECT_THROW(doc->insertXml(paragraphWith(1), false, false), FTXmlReadError);
    EXPECT_EQ(doc->getXML(), full);
    QImage big(4096, 4096, QImage::Format_RGB32);
    big.fill(Qt::white);
    doc->insertPicture(big);
    EXPECT_EQ(pictureCount(), fit);
    EXPECT_TRUE(doc->insertRtfString(QStringLiteral("{\\rtf1 ") + rtfPicture(big) + QStringLiteral("}")));
    EXPECT_EQ(pictureCount(), fit);
    // A small picture still fits in what is left.
    doc->insertPicture(QImage(64, 64, QImage::Format_RGB32));
    EXPECT_EQ(pictureCount(), fit + 1);

    // Putting back what the document held (undo and redo) is not held to the budget.
    {
        const FTDocument::PictureBudgetExemption restoring(*doc);
        doc->insertXml(paragraphWith(1), false, false);
    }
    EXPECT_EQ(pictureCount(), fit + 2);
    EXPECT_THROW(doc->setXML(doc->getXML()), FTXmlReadError);
}

// Pictures within the budget that claim a large size keep no picture of it: reading, writing and reading
// back the document cost what its few bytes hold, whatever the size claimed.
TEST_F(FTDocumentHostileInputTest, PicturesReadAtAClaimedSizeKeepNoPictureOfThatSize) {
    const int fit = int(FTDocument::kMaxPicturePixels / FTPicture::pixelCost(1, 1, 4096, 4096));
    const QString xml =
        documentOf(QStringLiteral("<FTParagraph>") + runOf("x") +
                   pictureElement(1, 1, 4096, 4096).repeated(fit) + QStringLiteral("</FTParagraph>"));
    const auto expectNoneHeld = [&] {
        int seen = 0;
        for (int i = 0; i < doc->getParagraphCount(); ++i) {
            const FTParagraph* p = doc->getParagraph(i);
            for (int k = 0; k < p->getItemCount(); ++k) {
                if (const auto* picture = dynamic_cast<const FTPicture*>(p->getItem(k).get())) {
                    ++seen;
                    EXPECT_EQ(picture->getShownPictureSize(), QSize(4096, 4096));
                    EXPECT_FALSE(picture->holdsScaledPicture());
                }
            }
        }
        EXPECT_EQ(seen, fit);
    };
    ASSERT_EQ(readWhole(xml), Outcome::Read);
    expectNoneHeld();
    const QString written = doc->getXML();
    EXPECT_EQ(written.count(QStringLiteral("sw=\"4096\"")), fit);
    doc->setXML(written);
    expectNoneHeld();
    ASSERT_EQ(readFragment(xml), Outcome::Read);
    expectNoneHeld();
}

TEST_F(FTDocumentHostileInputTest, RtfPicturesBeyondTheBudgetAreLeftOut) {
    QImage image(2048, 2048, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const qint64 cost = FTPicture::pixelCost(2048, 2048, 0, 0);
    const int fit = int(FTDocument::kMaxPicturePixels / cost);
    const QString rtf = QStringLiteral("{\\rtf1 text") + rtfPicture(image).repeated(fit + 3) + QStringLiteral("}");
    setParagraphs({""});
    doc->setRTF(rtf);
    EXPECT_EQ(pictureCount(), fit);
    EXPECT_LE(doc->getPicturePixels(), FTDocument::kMaxPicturePixels);
    EXPECT_TRUE(doc->getText().startsWith("text"));
}

TEST_F(FTDocumentHostileInputTest, ManyTabStopsAreCappedWhereverTheyComeFrom) {
    const int stops = 200000;
    QString list;
    for (int i = 0; i < stops; ++i)
        list += QStringLiteral("1:%1 ").arg(double(stops - i) / 100);
    const QString xml = documentOf(QStringLiteral("<FTParagraph ts=\"") + list + QStringLiteral("\">") + runOf("a\tb") +
                                   QStringLiteral("</FTParagraph>"));
    ASSERT_EQ(readWhole(xml), Outcome::Read);
    EXPECT_EQ(doc->getText(), "a\tb");
    EXPECT_EQ(mostTabStops(), size_t(FTParagraph::kMaxTabStops));
    doc->compose();
    ASSERT_EQ(readFragment(xml, true), Outcome::Read);
    EXPECT_EQ(mostTabStops(), size_t(FTParagraph::kMaxTabStops));

    // In RTF every paragraph takes the stops in force, and a group takes a copy of them.
    QString words;
    for (int i = 0; i < stops; ++i)
        words += QStringLiteral("\\tx%1").arg(stops - i);
    const QString rtf = QStringLiteral("{\\rtf1 ") + words + QStringLiteral(" a\\tab b\\par ") +
                        QStringLiteral("{\\tx5 c\\par}").repeated(200) + QStringLiteral("}");
    setParagraphs({""});
    doc->setRTF(rtf);
    EXPECT_EQ(mostTabStops(), size_t(FTParagraph::kMaxTabStops));
    EXPECT_TRUE(doc->getText().startsWith("a\tb" + CR + "c"));
    setParagraphs({"abc", "def"});
    putCaret(0, 1);
    EXPECT_TRUE(doc->insertRtfString(rtf));
    EXPECT_EQ(mostTabStops(), size_t(FTParagraph::kMaxTabStops));

    // The stops stay in force over paragraph ends: every paragraph keeps them, and they are made once.
    const int paragraphs = int(FtcRtfReader::kMaxTabStops / FTParagraph::kMaxTabStops) + 100;
    setParagraphs({""});
    doc->setRTF(QStringLiteral("{\\rtf1 ") + words + QStringLiteral(" x\\par").repeated(paragraphs) +
                QStringLiteral("}"));
    EXPECT_GE(doc->getParagraphCount(), paragraphs);
    std::set<const FTTabStop*> made;
    for (int i = 0; i < paragraphs; ++i) {
        const auto& read = doc->getParagraph(i)->getTabStops();
        ASSERT_EQ(read.size(), size_t(FTParagraph::kMaxTabStops)) << i;
        made.insert(read.front().get());
    }
    EXPECT_EQ(made.size(), 1u);

    // Stops that differ from paragraph to paragraph are made for each: one read makes a bounded number.
    QString base;
    for (int i = 1; i < FTParagraph::kMaxTabStops; ++i)
        base += QStringLiteral("\\tx%1").arg(i);
    QString differing = QStringLiteral("{\\rtf1 ");
    for (int i = 0; i < paragraphs; ++i)
        differing += QStringLiteral("\\pard\\tx%1").arg(100000 + i) + base + QStringLiteral(" x\\par ");
    setParagraphs({""});
    doc->setRTF(differing + QStringLiteral("}"));
    std::set<const FTTabStop*> distinct;
    for (int i = 0; i < doc->getParagraphCount(); ++i) {
        for (const auto& stop : doc->getParagraph(i)->getTabStops()) {
            if (!stop->isDefault)
                distinct.insert(stop.get());
        }
    }
    EXPECT_GE(doc->getParagraphCount(), paragraphs);
    EXPECT_EQ(qint64(distinct.size()), FtcRtfReader::kMaxTabStops);
}

TEST_F(FTDocumentHostileInputTest, AFiftyMegabyteParagraphIsRead) {
    const qsizetype length = 50 * 1024 * 1024;
    const QString text(length, u'w');
    const QString xml = documentOf(QStringLiteral("<FTParagraph>") + runOf(text) + QStringLiteral("</FTParagraph>"));
    ASSERT_EQ(readWhole(xml), Outcome::Read);
    EXPECT_EQ(doc->getParagraph(0)->getLength(), length);

    setParagraphs({""});
    doc->setRTF(QStringLiteral("{\\rtf1 ") + text + QStringLiteral("}"));
    EXPECT_EQ(doc->getParagraph(0)->getLength(), length);
}

} // namespace
