// The engine's RTF import: what RTF does to a document through setRTF and insertRtfString.
#include "support/FixedWidthMeasurer.h"
#include "support/HeadlessControl.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/foundation/FTParagraphStyle.h"
#include "engine/items/FTPicture.h"
#include "engine/items/FTStyleRun.h"
#include "engine/paragraph/FTItemKinds.h"
#include "engine/paragraph/FTParagraph.h"
#include "rtf/RTFUtilities.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class ImportControl : public HeadlessControl {
public:
    bool AllowPictures() const override { return allowPictures; }
    void update(bool compose, bool redraw) override {
        if (failUpdates)
            throw std::runtime_error("update failed");
        HeadlessControl::update(compose, redraw);
    }
    bool allowPictures = true;
    bool failUpdates = false;
};

class FtcRtfImport : public ::testing::Test {
protected:
    void SetUp() override {
        control.measurer = &measurer;
        doc = std::make_unique<FTDocument>(&control, QColor(255, 255, 255));
        control.document = doc.get();
        doc->deleteAll();
    }
    void TearDown() override { control.document = nullptr; }

    QStringList texts() const {
        QStringList list;
        for (int i = 0; i < doc->getParagraphCount(); ++i)
            list << doc->getParagraph(i)->getText(false);
        return list;
    }
    // One paragraph "xyz", right-aligned, with the caret between y and z.
    void xyCaretZ() {
        doc->setText(QStringLiteral("xyz"));
        doc->getParagraph(0)->setAlignment(3);
        doc->getParagraph(0)->setLeftMargin(0.25);
        doc->setInsertionPoint(0, 2, false);
    }
    FTInsertionOffset caret() const { return doc->getInsertionPoint()->getOffset(); }
    FTStyleRun* runWith(int paragraph, const QString& text) const {
        FTParagraph* p = doc->getParagraph(paragraph);
        for (int i = 0; p && i < p->getItemCount(); ++i) {
            FTStyleRun* run = FTItemKinds::asRun(p->getItem(i));
            if (run && run->getText(false).contains(text))
                return run;
        }
        return nullptr;
    }
    static QByteArray pngHex(int width, int height) {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(Qt::green);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return RTFUtilities::binaryToHex(bytes);
    }

    FixedWidthMeasurer measurer;
    ImportControl control;
    std::unique_ptr<FTDocument> doc;
};

} // namespace

TEST_F(FtcRtfImport, WholeDocumentExample) {
    doc->setPageSize(5, 5);
    doc->setRTF(QStringLiteral("{\\rtf1\\ansi\\pard\\qc\\li720 Hello\\tab World\\par\\pard Bye}"));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("Hello\tWorld"), QStringLiteral("Bye")}));
    EXPECT_EQ(doc->getParagraph(0)->getAlignment(), 2);
    EXPECT_DOUBLE_EQ(doc->getParagraph(0)->getLeftMargin(), 0.5);
    EXPECT_DOUBLE_EQ(doc->getParagraph(0)->getLineSpacing(), 1.0);
    EXPECT_EQ(doc->getParagraph(1)->getAlignment(), 1);
    EXPECT_DOUBLE_EQ(doc->getParagraph(1)->getLeftMargin(), 0.0);
    // No page words: an 8.5 x 11 inch page with one-inch margins.
    EXPECT_DOUBLE_EQ(doc->getPageWidth(), 8.5);
    EXPECT_DOUBLE_EQ(doc->getPageHeight(), 11.0);
    EXPECT_DOUBLE_EQ(doc->getLeftMargin(), 1.0);
    EXPECT_DOUBLE_EQ(doc->getBottomMargin(), 1.0);
    EXPECT_EQ(caret().paragraph, 0);
    EXPECT_EQ(caret().offset, 0);
    ASSERT_FALSE(control.immediateUpdates.empty());
    EXPECT_EQ(control.immediateUpdates.back(), std::make_pair(true, true));
}

TEST_F(FtcRtfImport, InsertingIntoTheMiddleOfAParagraph) {
    xyCaretZ();
    doc->setPageSize(5, 6);
    EXPECT_TRUE(doc->insertRtfString(QStringLiteral("{\\rtf1\\qc\\li1440 abc\\paperw2000}")));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("xyabcz")}));
    EXPECT_EQ(caret().paragraph, 0);
    EXPECT_EQ(caret().offset, 5);
    // The paragraph already had text before the caret: its formatting stays; so does the page.
    EXPECT_EQ(doc->getParagraph(0)->getAlignment(), 3);
    EXPECT_DOUBLE_EQ(doc->getParagraph(0)->getLeftMargin(), 0.25);
    EXPECT_DOUBLE_EQ(doc->getPageWidth(), 5.0);
}

TEST_F(FtcRtfImport, InsertingParagraphsIntoTheMiddleOfAParagraph) {
    xyCaretZ();
    doc->insertRtfString(QStringLiteral("{\\rtf1 a\\par \\qc b}"));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("xya"), QStringLiteral("bz")}));
    EXPECT_EQ(doc->getParagraph(0)->getAlignment(), 3);
    EXPECT_EQ(doc->getParagraph(1)->getAlignment(), 2);
    EXPECT_EQ(caret().paragraph, 1);
    EXPECT_EQ(caret().offset, 1);

    // Ending with a paragraph mark: what followed the caret ends up alone, with the attributes of the
    // paragraph before it.
    xyCaretZ();
    doc->insertRtfString(QStringLiteral("{\\rtf1 a\\par}"));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("xya"), QStringLiteral("z")}));
    EXPECT_EQ(doc->getParagraph(1)->getAlignment(), 3);
}

TEST_F(FtcRtfImport, IntoAnEmptyParagraphTheFormattingComesToo) {
    doc->insertRtfString(QStringLiteral("{\\rtf1 \\qr\\sb240 abc}"));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("abc")}));
    EXPECT_EQ(doc->getParagraph(0)->getAlignment(), 3);
}

TEST_F(FtcRtfImport, RunsTabsAndCharacters) {
    doc->setRTF(QStringLiteral("{\\rtf1{\\fonttbl{\\f1 Georgia;}}{\\colortbl;\\red255\\green0\\blue0;}"
                               "\\f1\\fs28\\b bold\\b0\\tab {\\cf1\\super up}\\~x\\_y\\qf}"));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("bold\tup x-y")}));
    FTStyleRun* bold = runWith(0, QStringLiteral("bold"));
    ASSERT_NE(bold, nullptr);
    EXPECT_TRUE(bold->bold);
    EXPECT_EQ(bold->font(), QStringLiteral("Georgia"));
    EXPECT_EQ(bold->getFontSize(), 14);
    FTStyleRun* up = runWith(0, QStringLiteral("up"));
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->scriptLevel, 1);
    // Justified text comes in left-aligned.
    EXPECT_EQ(doc->getParagraph(0)->getAlignment(), 1);
}

TEST_F(FtcRtfImport, EmptyParagraphKeepsTheCharacterFormatting) {
    doc->setRTF(QStringLiteral("{\\rtf1 \\b\\fs40 a\\par\\par b}"));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
    FTParagraph* empty = doc->getParagraph(1);
    ASSERT_GT(empty->getItemCount(), 0);
    FTStyleRun* run = FTItemKinds::asRun(empty->getItem(0));
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(run->bold);
    EXPECT_EQ(run->getFontSize(), 20);
}

TEST_F(FtcRtfImport, PicturesAndTheirData) {
    const QString rtf = QStringLiteral("{\\rtf1 a{\\pict\\pngblip ") + QLatin1StringView(pngHex(5, 4)) +
                        QStringLiteral("}b}");
    xyCaretZ();
    doc->insertRtfString(rtf);
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("xya b z").remove(u' ').insert(3, u' ')}));
    EXPECT_EQ(caret().offset, 5);

    // A control without pictures leaves them out, and the caret lands after what went in.
    control.allowPictures = false;
    xyCaretZ();
    doc->insertRtfString(rtf);
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("xyabz")}));
    EXPECT_EQ(caret().offset, 4);
}

TEST_F(FtcRtfImport, PageBreaksMarkTheNextParagraph) {
    doc->setRTF(QStringLiteral("{\\rtf1 one\\page two\\par three}"));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
    EXPECT_FALSE(doc->getParagraph(0)->getPageBreak());
    EXPECT_TRUE(doc->getParagraph(1)->getPageBreak());
    EXPECT_FALSE(doc->getParagraph(2)->getPageBreak());
}

TEST_F(FtcRtfImport, StylesheetStylesAreRegistered) {
    auto old = std::make_shared<FTParagraphStyle>(&control, QStringLiteral("Title"));
    doc->addParagraphStyle(old);
    doc->setRTF(QStringLiteral("{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1 \\qc \\b \\fs28 Title;}}x}"));
    const std::shared_ptr<FTParagraphStyle> title = doc->getParagraphStyle(QStringLiteral("Title"));
    ASSERT_TRUE(title);
    EXPECT_NE(title.get(), old.get());
    EXPECT_TRUE(doc->hasParagraphStyle(QStringLiteral("Normal")));
}

TEST_F(FtcRtfImport, EmptyTextInsertsNothing) {
    xyCaretZ();
    EXPECT_FALSE(doc->insertRtfString(QString()));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("xyz")}));
}

TEST_F(FtcRtfImport, FailedReadsLeaveASoundDocument) {
    control.failUpdates = true;
    const double pageWidth = doc->getPageWidth();
    const auto styleCount = doc->getParagraphStyles().size();
    EXPECT_THROW(doc->setRTF(QStringLiteral("{\\rtf1{\\stylesheet{\\s1 Title;}}\\paperw20000 a\\par b}")),
                 std::runtime_error);
    EXPECT_EQ(doc->getParagraphCount(), 1);
    EXPECT_EQ(texts(), (QStringList{QString()}));
    EXPECT_EQ(doc->getPageWidth(), pageWidth) << "the page set-up the reader had read is put back";
    EXPECT_EQ(doc->getParagraphStyles().size(), styleCount);

    control.failUpdates = false;
    xyCaretZ();
    control.failUpdates = true;
    EXPECT_THROW(doc->insertRtfString(QStringLiteral("{\\rtf1 a\\par b}")), std::runtime_error);
    control.failUpdates = false;
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("xyz")}));
}

TEST_F(FtcRtfImport, DocumentRoundTrip) {
    doc->setRTF(QStringLiteral("{\\rtf1{\\fonttbl{\\f1 Georgia;}}\\qc\\li720 \\f1\\fs30\\b Title\\par"
                               "\\pard\\i caf\\'e9 \\u8364?\\tab end}"));
    const QStringList before = texts();
    const QString rtf = doc->getRTF();

    ImportControl otherControl;
    otherControl.measurer = &measurer;
    FTDocument other(&otherControl, QColor(255, 255, 255));
    otherControl.document = &other;
    other.deleteAll();
    other.setRTF(rtf);
    QStringList after;
    for (int i = 0; i < other.getParagraphCount(); ++i)
        after << other.getParagraph(i)->getText(false);
    EXPECT_EQ(after, before);
    EXPECT_EQ(other.getParagraph(0)->getAlignment(), 2);
    EXPECT_DOUBLE_EQ(other.getParagraph(0)->getLeftMargin(), 0.5);
    FTParagraph* first = other.getParagraph(0);
    FTStyleRun* title = nullptr;
    for (int i = 0; i < first->getItemCount() && !title; ++i) {
        FTStyleRun* run = FTItemKinds::asRun(first->getItem(i));
        if (run && run->getText(false) == QStringLiteral("Title"))
            title = run;
    }
    ASSERT_NE(title, nullptr) << qPrintable(rtf);
    EXPECT_TRUE(title->bold);
    EXPECT_EQ(title->getFontSize(), 15);
    EXPECT_EQ(title->font(), QStringLiteral("Georgia"));
    otherControl.document = nullptr;
}
