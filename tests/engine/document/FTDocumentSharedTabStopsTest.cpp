// Paragraphs with the same tab stops share them, as they share the document's defaults; a change to one
// paragraph's stops never reaches another's, and what a paragraph reads, writes and lays out is its own stops
// followed by the document's defaults of the moment.
#include "DocumentTestSupport.h"

#include "engine/paragraph/FTParagraph.h"
#include "engine/paragraph/FTTabStop.h"
#include "engine/undo/FTCUndoManager.h"

#include <functional>
#include <utility>
#include <vector>

namespace {

using Stop = std::pair<int, double>;

// The stops a paragraph reads that are its own (the document's defaults follow them).
std::vector<Stop> ownStops(FTParagraph& p) {
    std::vector<Stop> stops;
    for (const auto& stop : p.getTabStops()) {
        if (!stop->isDefault)
            stops.emplace_back(stop->getTabType(), stop->getTabStop());
    }
    return stops;
}

const FTTabStop* firstStop(FTParagraph& p) {
    return p.getTabStops().empty() ? nullptr : p.getTabStops().front().get();
}

// A word processor writes every paragraph's stops again after its "\pard".
QString paragraphRtf(const QString& stops, const QString& text) {
    return QStringLiteral("\\pard") + stops + QStringLiteral(" ") + text + QStringLiteral("\\par ");
}

const QString kStops = QStringLiteral("\\tx720\\tx1440\\tx2160");
const std::vector<Stop> kStopsRead = {{1, 0.5}, {1, 1.0}, {1, 1.5}};
const QString kOtherStops = QStringLiteral("\\tx360\\tx2880");

class FTDocumentSharedTabStopsTest : public DocumentTest {
protected:
    // Three paragraphs under the same stops, and a fourth under others.
    void readWordProcessorFile() {
        doc->setRTF(QStringLiteral("{\\rtf1\\ansi ") + paragraphRtf(kStops, "a\\tab b") +
                    paragraphRtf(kStops, "c\\tab d") + paragraphRtf(kStops, "e\\tab f") +
                    paragraphRtf(kOtherStops, "g\\tab h") + QStringLiteral("}"));
        ASSERT_GE(doc->getParagraphCount(), 4);
    }
};

TEST_F(FTDocumentSharedTabStopsTest, ParagraphsWithTheSameStopsShareThemWhereverTheyComeFrom) {
    doc->addDefaultTabStops(1, 0.5);
    readWordProcessorFile();
    doc->compose();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ownStops(*doc->getParagraph(i)), kStopsRead) << i;
    EXPECT_EQ(firstStop(*doc->getParagraph(1)), firstStop(*doc->getParagraph(0)));
    EXPECT_EQ(firstStop(*doc->getParagraph(2)), firstStop(*doc->getParagraph(0)));
    EXPECT_EQ(&doc->getParagraph(2)->getTabStops(), &doc->getParagraph(0)->getTabStops())
        << "the stops merged with the defaults are shared too";
    EXPECT_EQ(ownStops(*doc->getParagraph(3)), (std::vector<Stop>{{1, 0.25}, {1, 2.0}}));

    // Read back from the engine XML, and a paragraph broken in two: both halves keep the stops, shared.
    const QString xml = doc->getXML();
    doc->setXML(xml);
    EXPECT_EQ(doc->getXML(), xml);
    EXPECT_EQ(firstStop(*doc->getParagraph(1)), firstStop(*doc->getParagraph(0)));
    EXPECT_NE(firstStop(*doc->getParagraph(3)), firstStop(*doc->getParagraph(0)));
    doc->insertNewParagraph(doc->getParagraph(1), 1);
    EXPECT_EQ(ownStops(*doc->getParagraph(2)), kStopsRead);
    EXPECT_EQ(firstStop(*doc->getParagraph(2)), firstStop(*doc->getParagraph(1)));
}

// Each way a paragraph's stops change, applied to the middle one of three that share theirs.
TEST_F(FTDocumentSharedTabStopsTest, ChangingOneParagraphsStopsLeavesTheOthersAlone) {
    struct Case {
        const char* name;
        std::function<void(FTParagraph&)> change;
        std::vector<Stop> expected;
    };
    const std::vector<Case> cases = {
        {"a stop added",
         [](FTParagraph& p) { p.addTabStop(2, 0.75); },
         {{1, 0.5}, {2, 0.75}, {1, 1.0}, {1, 1.5}}},
        {"the stops cleared", [](FTParagraph& p) { p.clearTabStops(); }, {}},
        {"other stops set",
         [](FTParagraph& p) {
             p.setTabStops({{3, 2.5}});
         },
         {{3, 2.5}}},
        {"the stops of another paragraph taken",
         [this](FTParagraph& p) { p.copyParagraphStyle(*doc->getParagraph(3), false); },
         {{1, 0.25}, {1, 2.0}}},
        {"stops read from the engine XML",
         [this](FTParagraph& p) {
             doc->setSelectionRange(at(1, 0), at(1, p.getLength()));
             doc->insertXml(
                 QStringLiteral("<root><Paragraphs><FTParagraph ts=\"1:4\"><FTStyleRun t=\"Yw==\"/>"
                                "</FTParagraph></Paragraphs></root>"),
                 true, true);
         },
         {{1, 4.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        readWordProcessorFile();
        doc->compose();
        c.change(*doc->getParagraph(1));
        doc->compose();
        EXPECT_EQ(ownStops(*doc->getParagraph(1)), c.expected);
        EXPECT_EQ(ownStops(*doc->getParagraph(0)), kStopsRead);
        EXPECT_EQ(ownStops(*doc->getParagraph(2)), kStopsRead);
        EXPECT_EQ(firstStop(*doc->getParagraph(2)), firstStop(*doc->getParagraph(0)));
    }
}

// RTF pasted over the middle paragraph, recorded as the control records a paste, then undone and redone:
// the paragraphs around it keep their stops throughout.
TEST_F(FTDocumentSharedTabStopsTest, AnRtfPasteAndItsUndoLeaveTheOtherParagraphsStopsAlone) {
    readWordProcessorFile();
    doc->compose();
    FTCUndoManager undo(&control, 16);
    undo.clear();
    const QString before = doc->getXML();
    const int count = doc->getParagraphCount();
    doc->selectSegment(at(1, 0), at(1, 3));
    FTInsertionOffset start(doc.get());
    FTInsertionOffset end(doc.get());
    const QString replaced = doc->getSelectedXML(start, end);
    const FTUtilities::ParagraphAttributes firstPa = doc->getParagraph(1)->getParagraphAttributes();
    const auto emptyRun = FTCUndoManager::getEmptyRun(*doc, 1);
    ASSERT_TRUE(doc->insertRtfString(
        QStringLiteral("{\\rtf1\\ansi\\pard\\tx4320 p\\tab q\\par\\pard\\tx5760 r\\tab s}")));
    const FTInsertionOffset newOffset = doc->getInsertionOffset();
    undo.savePaste(start, end, newOffset, replaced, doc->getXML(start, newOffset), firstPa, emptyRun);
    doc->compose();
    const QString pasted = doc->getXML();
    const int added = doc->getParagraphCount() - count;
    ASSERT_EQ(added, 1);
    const auto expectAroundKept = [&] {
        EXPECT_EQ(ownStops(*doc->getParagraph(0)), kStopsRead);
        EXPECT_EQ(ownStops(*doc->getParagraph(2 + added)), kStopsRead);
    };
    EXPECT_EQ(ownStops(*doc->getParagraph(2)), (std::vector<Stop>{{1, 4.0}}));
    expectAroundKept();

    undo.undo();
    doc->compose();
    EXPECT_EQ(doc->getXML(), before);
    EXPECT_EQ(ownStops(*doc->getParagraph(1)), kStopsRead);
    EXPECT_EQ(ownStops(*doc->getParagraph(0)), kStopsRead);
    EXPECT_EQ(ownStops(*doc->getParagraph(2)), kStopsRead);
    undo.redo();
    doc->compose();
    EXPECT_EQ(doc->getXML(), pasted);
    expectAroundKept();
}

// A paragraph with stops of its own reads the defaults beyond them as the document has them now.
TEST_F(FTDocumentSharedTabStopsTest, TheDefaultsBehindAParagraphsStopsFollowTheDocuments) {
    doc->addDefaultTabStops(1, 0.5);
    readWordProcessorFile();
    doc->compose();
    FTParagraph& p = *doc->getParagraph(0);
    ASSERT_GT(p.getTabStops().size(), 3u);
    EXPECT_EQ(p.getTabStops()[3]->getTabStop(), 2.0);
    doc->addDefaultTabStops(1, 0.75);
    doc->compose();
    ASSERT_GT(p.getTabStops().size(), 3u);
    EXPECT_TRUE(p.getTabStops()[3]->isDefault);
    EXPECT_EQ(p.getTabStops()[3]->getTabStop(), 2.25);
}

// The defaults a paragraph is composed with are not its own: written out as RTF, they would come back as
// hundreds of stops of its own, more at every copy and paste.
TEST_F(FTDocumentSharedTabStopsTest, RtfWritesAParagraphsOwnStopsOnly) {
    doc->addDefaultTabStops(1, 0.5);
    readWordProcessorFile();
    doc->compose();
    const QString rtf = doc->getRTF(at(0, 0), at(0, 3));
    EXPECT_EQ(rtf.count(QStringLiteral("\\tx")), 3) << rtf.toStdString();
    setParagraphs({""});
    doc->setRTF(rtf);
    EXPECT_EQ(ownStops(*doc->getParagraph(0)), kStopsRead);
}

} // namespace
