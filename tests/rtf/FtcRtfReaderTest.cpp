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
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A headless control that can be told to refuse pictures or to throw from two of the calls an
// import makes. The tests use the throws to stop an import at a chosen point and then look at what
// is left of the document.
class ImportControl : public HeadlessControl {
public:
    bool AllowPictures() const override { return allowPictures; }
    // The throw comes before the base class is called, so a failing update does none of the
    // headless control's own work.
    void update(bool compose, bool redraw) override {
        if (failUpdates)
            throw std::runtime_error("update failed");
        HeadlessControl::update(compose, redraw);
    }
    // An import reports the caret's moves as it goes: failing one fails the import part-way.
    void callInsertionPointChangedEvent(FTInsertionOffset previous, FTInsertionOffset current) override {
        // Counts down and throws once. With 2, two reports pass while the counter goes to 1 and 0,
        // and the third throws and leaves -1. Reports made later, such as those while the document
        // is being put back, then pass again.
        if (movesBeforeFailure >= 0 && movesBeforeFailure-- == 0)
            throw std::runtime_error("caret report failed");
        HeadlessControl::callInsertionPointChangedEvent(previous, current);
    }
    bool allowPictures = true;
    bool failUpdates = false;
    // A negative value means that no caret report fails.
    int movesBeforeFailure = -1;
};

// Holds one document on an ImportControl. Members are destroyed in reverse order, so the document
// goes before the control and the measurer it was built on.
class FtcRtfImport : public ::testing::Test {
protected:
    // The measurer is attached before the document is created, and the control learns of the
    // document only once it exists. After deleteAll the tests start from a single empty paragraph.
    void SetUp() override {
        control.measurer = &measurer;
        doc = std::make_unique<FTDocument>(&control, QColor(255, 255, 255));
        control.document = doc.get();
        doc->deleteAll();
    }
    // The control must not keep a pointer to the document, which is destroyed before it.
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
        // Alignment is a number: in these tests 1 is left, 2 centred and 3 right. Right alignment
        // and the quarter-inch margin differ from what imports bring, so formatting that was
        // overwritten shows.
        doc->getParagraph(0)->setAlignment(3);
        doc->getParagraph(0)->setLeftMargin(0.25);
        doc->setInsertionPoint(0, 2, false);
    }
    FTInsertionOffset caret() const { return doc->getInsertionPoint()->getOffset(); }
    // Finds the first run that contains the text, not one equal to it. The result is null if the
    // paragraph or such a run does not exist, so callers assert on it before use.
    FTStyleRun* runWith(int paragraph, const QString& text) const {
        FTParagraph* p = doc->getParagraph(paragraph);
        for (int i = 0; p && i < p->getItemCount(); ++i) {
            FTStyleRun* run = FTItemKinds::asRun(p->getItem(i));
            if (run && run->getText(false).contains(text))
                return run;
        }
        return nullptr;
    }
    // Encodes a plain green picture as PNG and returns it as hex digits, the form in which a \pict
    // group carries its data.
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

// A second document on a control of its own that reads an RTF text as a whole document.
struct ReadBack {
    // Follows the same order as the fixture's SetUp and then reads the RTF, so an object of this
    // type holds the finished document.
    ReadBack(const FTTextMeasurer* measurer, const QString& rtf) {
        control.measurer = measurer;
        doc = std::make_unique<FTDocument>(&control, QColor(255, 255, 255));
        control.document = doc.get();
        doc->deleteAll();
        doc->setRTF(rtf);
    }
    ~ReadBack() { control.document = nullptr; }
    // Copying is ruled out because the document points to the control inside this very object.
    ReadBack(const ReadBack&) = delete;
    ReadBack& operator=(const ReadBack&) = delete;

    ImportControl control;
    std::unique_ptr<FTDocument> doc;
};

} // namespace

TEST_F(FtcRtfImport, WholeDocumentExample) {
    // The page starts at a size other than the default, so the 8.5 x 11 checked below must come
    // from the import.
    doc->setPageSize(5, 5);
    // RTF measures in twips, 1440 to the inch, so \li720 is a left margin of 0.5. The \pard before
    // "Bye" resets alignment and margin, which would otherwise carry over to the second paragraph.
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
    // The last update the import asked for must have both its flags set, compose as well as
    // redraw.
    EXPECT_EQ(control.immediateUpdates.back(), std::make_pair(true, true));
}

TEST_F(FtcRtfImport, InsertingIntoTheMiddleOfAParagraph) {
    xyCaretZ();
    doc->setPageSize(5, 6);
    // Alignment, margin and paper width are all present in the inserted text, so each of them has
    // to be ignored for the checks below to hold.
    EXPECT_TRUE(doc->insertRtfString(QStringLiteral("{\\rtf1\\qc\\li1440 abc\\paperw2000}")));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("xyabcz")}));
    EXPECT_EQ(caret().paragraph, 0);
    // The caret was at 2 and three letters went in, so it ends at 5, in front of the "z".
    EXPECT_EQ(caret().offset, 5);
    // The paragraph already had text before the caret: its formatting stays; so does the page.
    EXPECT_EQ(doc->getParagraph(0)->getAlignment(), 3);
    EXPECT_DOUBLE_EQ(doc->getParagraph(0)->getLeftMargin(), 0.25);
    EXPECT_DOUBLE_EQ(doc->getPageWidth(), 5.0);
}

TEST_F(FtcRtfImport, InsertingParagraphsIntoTheMiddleOfAParagraph) {
    xyCaretZ();
    // "a" joins the text before the caret and keeps that paragraph's alignment. "b" opens a new
    // paragraph with its own \qc and takes the old tail "z" with it. The caret stays behind "b",
    // at offset 1.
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
    // The paragraph has no text of its own to protect, so \qr takes effect here, unlike in the
    // insertions into "xyz" above.
    doc->insertRtfString(QStringLiteral("{\\rtf1 \\qr\\sb240 abc}"));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("abc")}));
    EXPECT_EQ(doc->getParagraph(0)->getAlignment(), 3);
}

TEST_F(FtcRtfImport, RunsTabsAndCharacters) {
    // \fs counts half points, so \fs28 is a 14 point font. The group around "up" limits its colour
    // and superscript to that word, and \qf asks for justified text.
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
    // A level of 1 stands for superscript.
    EXPECT_EQ(up->scriptLevel, 1);
    // Justified text comes in left-aligned.
    EXPECT_EQ(doc->getParagraph(0)->getAlignment(), 1);
}

// Word processors write every letter outside their code page as an escape of its own. Text read in one
// look is one run however it was written; a change of look still starts a run.
TEST_F(FtcRtfImport, EscapedLettersJoinTheRunOfTheirLook) {
    const struct {
        const char* rtf;
        QStringList runs; // each run's text, "*" after a bold one, "<red>" after a red one; "\t" a tab
    } cases[] = {
        {"{\\rtf1\\uc1 \\u1087?\\u1088?\\u1080? \\u1074?}", {QStringLiteral("\u043F\u0440\u0438 \u0432")}},
        {"{\\rtf1 a\\u1087?b\\'e9\\~c}", {QStringLiteral("a\u043Fb\u00E9 c")}},
        {"{\\rtf1 \\u1087?{\\b \\u1088?\\u1080?}\\u1074?}",
         {QStringLiteral("\u043F"), QStringLiteral("\u0440\u0438*"), QStringLiteral("\u0432")}},
        {"{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\u1087?\\cf1\\u1088?\\cf0\\u1080?}",
         {QStringLiteral("\u043F"), QStringLiteral("\u0440<red>"), QStringLiteral("\u0438")}},
        {"{\\rtf1 \\u1087?\\tab\\u1088?}",
         {QStringLiteral("\u043F"), QStringLiteral("\t"), QStringLiteral("\u0440")}},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty document, since insertRtfString adds to what is there.
        doc->deleteAll();
        doc->insertRtfString(QString::fromLatin1(c.rtf));
        QStringList runs;
        const FTParagraph* p = doc->getParagraph(0);
        for (int i = 0; i < p->getItemCount(); ++i) {
            const FTStyleRun* run = FTItemKinds::asRun(p->getItem(i));
            // The snippets hold only text and tabs, so an item that is not a run is noted as a
            // tab.
            if (!run) {
                runs << QStringLiteral("\t");
                continue;
            }
            // Empty runs carry no text and are left out, so the comparison is only about how the
            // visible text is divided.
            if (run->getText(false).isEmpty())
                continue;
            runs << run->getText(false) + (run->bold ? QStringLiteral("*") : QString()) +
                        (run->textColor == QColor(255, 0, 0) ? QStringLiteral("<red>") : QString());
        }
        EXPECT_EQ(runs, c.runs) << c.rtf;
    }
}

TEST_F(FtcRtfImport, EmptyParagraphKeepsTheCharacterFormatting) {
    // Two \par in a row make an empty paragraph between "a" and "b".
    doc->setRTF(QStringLiteral("{\\rtf1 \\b\\fs40 a\\par\\par b}"));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
    FTParagraph* empty = doc->getParagraph(1);
    // The empty paragraph must still hold a run, as that is where its look is kept: bold, and 20
    // points from \fs40.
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
    // The picture reads as one space in the text. The expected value is built by taking all spaces
    // out of "xya b z" and putting one back at index 3, which gives "xya bz".
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("xya b z").remove(u' ').insert(3, u' ')}));
    // Letter, picture and letter each count as one position: 2 + 3 = 5.
    EXPECT_EQ(caret().offset, 5);

    // A control without pictures leaves them out, and the caret lands after what went in.
    control.allowPictures = false;
    xyCaretZ();
    doc->insertRtfString(rtf);
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("xyabz")}));
    // With the picture left out only two letters went in, so the caret is at 2 + 2 = 4.
    EXPECT_EQ(caret().offset, 4);
}

TEST_F(FtcRtfImport, PageBreaksMarkTheNextParagraph) {
    // \page ends the paragraph as \par does and leaves its mark on the one that follows, so this
    // text makes three paragraphs with a single \par.
    doc->setRTF(QStringLiteral("{\\rtf1 one\\page two\\par three}"));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
    EXPECT_FALSE(doc->getParagraph(0)->getPageBreak());
    EXPECT_TRUE(doc->getParagraph(1)->getPageBreak());
    EXPECT_FALSE(doc->getParagraph(2)->getPageBreak());
}

TEST_F(FtcRtfImport, StylesheetStylesAreRegistered) {
    // A style of the same name is registered beforehand, to show that a whole-document read
    // replaces it.
    auto old = std::make_shared<FTParagraphStyle>(&control, QStringLiteral("Title"));
    doc->addParagraphStyle(old);
    doc->setRTF(QStringLiteral("{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1 \\qc \\b \\fs28 Title;}}x}"));
    const std::shared_ptr<FTParagraphStyle> title = doc->getParagraphStyle(QStringLiteral("Title"));
    ASSERT_TRUE(title);
    // The registry must now hold another object under this name. The local pointer keeps the first
    // one alive, so the two addresses cannot coincide by reuse.
    EXPECT_NE(title.get(), old.get());
    EXPECT_TRUE(doc->hasParagraphStyle(QStringLiteral("Normal")));
}

TEST_F(FtcRtfImport, EmptyTextInsertsNothing) {
    xyCaretZ();
    // The false result tells the caller that nothing was inserted. The successful insertions in
    // these tests return true.
    EXPECT_FALSE(doc->insertRtfString(QString()));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("xyz")}));
}

TEST_F(FtcRtfImport, FailedReadsLeaveASoundDocument) {
    // The document is empty here, so being put back means one empty paragraph, the earlier page
    // width and the earlier number of styles.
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
    // Updates have to work while the starting text is set and fail only during the insertion,
    // hence the switching on and off around it.
    xyCaretZ();
    control.failUpdates = true;
    EXPECT_THROW(doc->insertRtfString(QStringLiteral("{\\rtf1 a\\par b}")), std::runtime_error);
    control.failUpdates = false;
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("xyz")}));
}

// An import that fails, at its end or part-way, leaves every paragraph, registry, page setting, the caret and
// the selection as they were.
TEST_F(FtcRtfImport, FailedImportsLeaveTheDocumentAsItWas) {
    // The text touches everything a failed import has to undo: a paragraph style, a character
    // style, the paper width, a margin, paragraph formatting and several new paragraphs.
    const QString rtf =
        QStringLiteral("{\\rtf1{\\stylesheet{\\s1\\qc Heading;}{\\*\\cs2\\b Strong;}}"
                       "\\paperw9000\\margl2000 \\qr\\li720 one\\par\\b two\\par three\\par four}");
    struct Case {
        const char* name;
        bool whole;             // setRTF, else insertRtfString
        bool selection;         // from inside the second paragraph into the third
        int movesBeforeFailure; // -1: the closing update fails
    };
    // The part-way cases stop after different numbers of caret reports, so the document is caught
    // in different states of being changed.
    const Case cases[] = {
        {"whole document, closing update", true, false, -1},
        {"whole document, part-way", true, false, 2},
        {"whole document, later part-way", true, false, 6},
        {"insertion at the caret, closing update", false, false, -1},
        {"insertion at the caret, part-way", false, false, 3},
        {"insertion over a selection, closing update", false, true, -1},
        {"insertion over a selection, part-way", false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both kinds of failure are turned off first, since building the starting document would
        // otherwise run into them.
        control.failUpdates = false;
        control.movesBeforeFailure = -1;
        doc->deleteAll();
        // The style registries are cleared on their own, so that a style left by one case cannot
        // affect the checks of the next.
        doc->clearParagraphStyles();
        doc->clearCharacterStyles();
        // "\r" separates paragraphs in setText, so this makes three.
        doc->setText(QStringLiteral("alpha\rbeta gamma\rdelta"));
        doc->getParagraph(1)->setAlignment(2);
        doc->getParagraph(1)->setLeftMargin(0.25);
        doc->addParagraphStyle(std::make_shared<FTParagraphStyle>(&control, QStringLiteral("Body")));
        doc->setMargins(0.75, 0.75, 0.5, 0.5);
        doc->setPageSize(7, 9);
        if (c.selection)
            doc->setSelectionRange(FTInsertionOffset(doc.get(), 1, 2, false),
                                   FTInsertionOffset(doc.get(), 2, 3, false));
        else
            doc->setInsertionPoint(1, 4, false);
        // The XML serves as a snapshot of the document and is compared as a whole after the
        // failure. The identity of styles, the caret and the selection are checked separately.
        const QString xml = doc->getXML();
        const FTInsertionOffset caretBefore = caret();
        FTInsertionOffset start;
        FTInsertionOffset end;
        doc->getSelectionRange(start, end);
        // Pointers are kept and not just names, to show that the registry still has the same
        // objects and not equal copies. Holding them also prevents a new style from getting the
        // same address.
        const std::shared_ptr<FTParagraphStyle> body = doc->getParagraphStyle(QStringLiteral("Body"));
        const std::shared_ptr<FTParagraphStyle> defaultStyle = doc->getDefaultParagraphStyle();

        // A case uses one kind of failure only: -1 selects the closing update, any other number
        // the caret reports.
        control.failUpdates = c.movesBeforeFailure < 0;
        control.movesBeforeFailure = c.movesBeforeFailure;
        if (c.whole)
            EXPECT_THROW(doc->setRTF(rtf), std::runtime_error);
        else
            EXPECT_THROW(doc->insertRtfString(rtf), std::runtime_error);
        // The counter returns to -1 only when its throw has happened. A higher number would mean
        // that the import ended or failed before the intended point.
        EXPECT_EQ(control.movesBeforeFailure, -1) << "the import failed where the case meant it to";
        control.failUpdates = false;
        control.movesBeforeFailure = -1;

        EXPECT_EQ(doc->getXML(), xml);
        EXPECT_EQ(texts(), (QStringList{QStringLiteral("alpha"), QStringLiteral("beta gamma"),
                                        QStringLiteral("delta")}));
        EXPECT_EQ(doc->getParagraphStyle(QStringLiteral("Body")), body)
            << "the registry keeps its own styles";
        // "Heading" was defined in the failed text, so its definition must have been withdrawn
        // along with the paragraphs.
        EXPECT_FALSE(doc->hasParagraphStyle(QStringLiteral("Heading")));
        EXPECT_EQ(doc->getDefaultParagraphStyle(), defaultStyle);
        if (c.whole) {
            EXPECT_EQ(caret().paragraph, 0) << "a whole document's read leaves the caret at its start";
            EXPECT_EQ(caret().offset, 0);
        } else {
            EXPECT_EQ(caret().paragraph, caretBefore.paragraph);
            EXPECT_EQ(caret().offset, caretBefore.offset);
            EXPECT_EQ(doc->isSelected(), c.selection);
            FTInsertionOffset startAfter;
            FTInsertionOffset endAfter;
            doc->getSelectionRange(startAfter, endAfter);
            // compare returns 0 for equal positions, so both ends of the selection must be exactly
            // where they were.
            EXPECT_EQ(startAfter.compare(start), 0);
            EXPECT_EQ(endAfter.compare(end), 0);
        }
        // Each paragraph knows its own index. Taking paragraphs out and putting them back must
        // leave these numbers in step with the real positions.
        for (int i = 0; i < doc->getParagraphCount(); ++i)
            EXPECT_EQ(doc->getParagraph(i)->getAbsoluteIndex(), i);
    }
}

TEST_F(FtcRtfImport, DocumentRoundTrip) {
    // The sample mixes a code page escape, a Unicode escape and a tab with formatting that changes
    // between paragraphs, so each has to survive being written and read again.
    doc->setRTF(QStringLiteral("{\\rtf1{\\fonttbl{\\f1 Georgia;}}\\qc\\li720 \\f1\\fs30\\b Title\\par"
                               "\\pard\\i caf\\'e9 \\u8364?\\tab end}"));
    const QStringList before = texts();
    const QString rtf = doc->getRTF();

    // The written text is read into a document on a separate control, so nothing left over in the
    // first one can make the check pass.
    const ReadBack readBack(&measurer, rtf);
    const FTDocument& other = *readBack.doc;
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
        // The match is exact, so the title must come back as one run and not in pieces. The loop
        // ends at the first such run.
        if (run && run->getText(false) == QStringLiteral("Title"))
            title = run;
    }
    ASSERT_NE(title, nullptr) << qPrintable(rtf);
    EXPECT_TRUE(title->bold);
    // \fs30 is 15 points, which must still be so after the second reading.
    EXPECT_EQ(title->getFontSize(), 15);
    EXPECT_EQ(title->font(), QStringLiteral("Georgia"));
}

namespace {

// A file of the test run's data folder.
QString fixture(const char* name) {
    // The environment variable takes precedence over the folder fixed at build time.
    QFile file(qEnvironmentVariable("QUORVEL_TEST_DATA", QStringLiteral(QUORVEL_DEFAULT_TEST_DATA)) + u'/' +
               QLatin1StringView(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    // Latin-1 maps each byte to the one character with the same number, so the RTF reader sees the
    // file's bytes unchanged. If the file could not be opened, the result is empty and the test
    // goes on after reporting it.
    return QString::fromLatin1(file.readAll());
}

// Collects the pictures in document order. The pointers belong to the document and are usable only
// as long as their items remain in it.
std::vector<FTPicture*> pictures(const FTDocument& document) {
    std::vector<FTPicture*> found;
    for (int i = 0; i < document.getParagraphCount(); ++i) {
        FTParagraph* p = document.getParagraph(i);
        for (int k = 0; k < p->getItemCount(); ++k) {
            if (auto* picture = dynamic_cast<FTPicture*>(p->getItem(k).get()))
                found.push_back(picture);
        }
    }
    return found;
}

} // namespace

TEST_F(FtcRtfImport, TheLastParagraphTakesNoPageBreak) {
    // The closing \par leaves an empty third paragraph. \pagebb was never reset, so without
    // special treatment that paragraph would take over the break from "b".
    doc->setRTF(QStringLiteral("{\\rtf1 a\\par \\pagebb\\qc b\\par}"));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QString()}));
    EXPECT_TRUE(doc->getParagraph(1)->getPageBreak());
    EXPECT_EQ(doc->getParagraph(1)->getAlignment(), 2);
    EXPECT_FALSE(doc->getParagraph(2)->getPageBreak());

    // What followed the caret moves to a paragraph of its own without the break of the one it left.
    xyCaretZ();
    // The break is set on the paragraph that gets split. It has to stay with the first part "xya"
    // and not be copied to the new paragraph of "z".
    doc->getParagraph(0)->setPageBreak(true);
    doc->insertRtfString(QStringLiteral("{\\rtf1 a\\par}"));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("xya"), QStringLiteral("z")}));
    EXPECT_TRUE(doc->getParagraph(0)->getPageBreak());
    EXPECT_FALSE(doc->getParagraph(1)->getPageBreak());
}

TEST_F(FtcRtfImport, ALibreOfficeDocumentArrivesWhole) {
    doc->setRTF(fixture("libreoffice_writer.rtf"));
    // The expected list fixes the paragraph numbers used below: 7 is the highlighted line, 11 the
    // centred item, 12 the last page and 13 the empty paragraph at the end.
    EXPECT_EQ(texts(),
              (QStringList{QStringLiteral("Year 2024 ends and E=mc2 and H2O."), QStringLiteral("Line one"),
                           QStringLiteral("line two"), QStringLiteral("line three"), QStringLiteral("a\t\tb"),
                           QStringLiteral("c\td\t"), QStringLiteral("after"),
                           QStringLiteral("Highlighted yellow text."), QStringLiteral(" Floating picture."),
                           QStringLiteral("Inline   end."), QStringLiteral("\u2022\tfirst item"),
                           QStringLiteral(" 1.\tcentred item on a new page"), QStringLiteral("Last page"),
                           QString()}));
    EXPECT_EQ(pictures(*doc).size(), 2u);
    FTStyleRun* yellow = runWith(7, QStringLiteral("yellow"));
    ASSERT_NE(yellow, nullptr);
    EXPECT_EQ(yellow->backgroundColor, QColor(255, 255, 0));
    EXPECT_EQ(yellow->font(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(doc->getParagraph(11)->getAlignment(), 2);
    EXPECT_TRUE(doc->getParagraph(11)->getPageBreak());
    EXPECT_TRUE(doc->getParagraph(12)->getPageBreak());
    EXPECT_FALSE(doc->getParagraph(13)->getPageBreak());
    // Lines of one paragraph: the space before goes to the first, the space after to the last.
    EXPECT_DOUBLE_EQ(doc->getParagraph(1)->getBeforeParagraphSpace(), 120 / 1440.0);
    EXPECT_DOUBLE_EQ(doc->getParagraph(1)->getAfterParagraphSpace(), 0.0);
    EXPECT_DOUBLE_EQ(doc->getParagraph(3)->getBeforeParagraphSpace(), 0.0);
    EXPECT_DOUBLE_EQ(doc->getParagraph(3)->getAfterParagraphSpace(), 140 / 1440.0);
}

TEST_F(FtcRtfImport, PageSetUpFromOutsideIsBounded) {
    // Sizes are expected in inches and given in twips. In the last case the page is 2 inches wide
    // with margins of 1 + 1, which leaves no room, so they shrink to 0.5 + 0.5. Top and bottom,
    // 1.5 + 0.5, become 0.75 + 0.25 and keep their ratio of three to one.
    const struct {
        const char* words;
        double width, height, left, right, top, bottom;
    } cases[] = {
        {"", 8.5, 11, 1, 1, 1, 1},
        // Missing and absurd page sides are the default page's.
        {"\\paperw0\\paperh0", 8.5, 11, 1, 1, 1, 1},
        {"\\paperw-12240\\paperh2147483647", 8.5, 11, 1, 1, 1, 1},
        {"\\paperw720\\paperh300000", 8.5, 11, 1, 1, 1, 1},
        {"\\paperw11906\\paperh16838\\margl1134\\margr567\\margt0\\margb0", 11906 / 1440.0, 16838 / 1440.0,
         1134 / 1440.0, 567 / 1440.0, 0, 0},
        // A negative margin, or one as wide as the page, is the default one.
        {"\\margl-1440\\margr12240\\margt720\\margb99999", 8.5, 11, 1, 1, 0.5, 1},
        // Margins that leave too little of a small page shrink in proportion.
        {"\\paperw2880\\paperh2880\\margl1440\\margr1440\\margt2160\\margb720", 2, 2, 0.5, 0.5, 0.75, 0.25},
    };
    for (const auto& c : cases) {
        // Starting over for each case keeps the text of the previous one out of the document.
        doc->deleteAll();
        doc->setRTF(QStringLiteral("{\\rtf1 ") + QLatin1StringView(c.words) + QStringLiteral(" text}"));
        EXPECT_DOUBLE_EQ(doc->getPageWidth(), c.width) << c.words;
        EXPECT_DOUBLE_EQ(doc->getPageHeight(), c.height) << c.words;
        EXPECT_DOUBLE_EQ(doc->getLeftMargin(), c.left) << c.words;
        EXPECT_DOUBLE_EQ(doc->getRightMargin(), c.right) << c.words;
        EXPECT_DOUBLE_EQ(doc->getTopMargin(), c.top) << c.words;
        EXPECT_DOUBLE_EQ(doc->getBottomMargin(), c.bottom) << c.words;
    }
}

TEST_F(FtcRtfImport, ParagraphAndCharacterValuesFromOutsideAreBounded) {
    // Spacing is held between 0 and 4 inches (\sa5760 is exactly 4) and lines at 10 at most.
    // \sl360 is 1.5 lines of 240. The default page has a text column of 8.5 - 1 - 1 = 6.5 inches,
    // so the largest first indent is 6.0. With \li720 the indent can go back to -0.5, where the
    // line meets the column's edge.
    const struct {
        const char* words;
        double before, after, lineSpacing, left, firstIndent;
        int fontSize;
    } cases[] = {
        {"\\sb-99999\\sa-99999", 0, 0, 1, 0, 0, 12},
        {"\\sb99999\\sa5760", 4, 4, 1, 0, 0, 12},
        {"\\sl99999", 0, 0, 10, 0, 0, 12},
        {"\\sl-480", 0, 0, 1, 0, 0, 12},
        {"\\sl360", 0, 0, 1.5, 0, 0, 12},
        // The first line starts inside the text column and leaves half an inch of it.
        {"\\fi99999", 0, 0, 1, 0, 6.0, 12},
        {"\\li720\\fi-99999", 0, 0, 1, 0.5, -0.5, 12},
        {"\\li-720\\fi-360", 0, 0, 1, 0, 0, 12},
        {"\\fs99999", 0, 0, 1, 0, 0, 1000},
    };
    for (const auto& c : cases) {
        doc->deleteAll();
        doc->setRTF(QStringLiteral("{\\rtf1 \\pard") + QLatin1StringView(c.words) +
                    QStringLiteral(" text\\par}"));
        FTParagraph* p = doc->getParagraph(0);
        EXPECT_DOUBLE_EQ(p->getBeforeParagraphSpace(), c.before) << c.words;
        EXPECT_DOUBLE_EQ(p->getAfterParagraphSpace(), c.after) << c.words;
        EXPECT_DOUBLE_EQ(p->getLineSpacing(), c.lineSpacing) << c.words;
        EXPECT_DOUBLE_EQ(p->getLeftMargin(), c.left) << c.words;
        EXPECT_DOUBLE_EQ(p->getFirstIndent(), c.firstIndent) << c.words;
        // The run is asserted first because the next line uses the pointer directly.
        ASSERT_NE(runWith(0, QStringLiteral("text")), nullptr) << c.words;
        EXPECT_EQ(runWith(0, QStringLiteral("text"))->getFontSize(), c.fontSize) << c.words;
    }

    // Pasted text is bounded the same way.
    doc->deleteAll();
    // The paragraph is empty, so the formatting of the inserted text applies to it and the limits
    // can be checked on the result.
    EXPECT_TRUE(
        doc->insertRtfString(QStringLiteral("{\\rtf1 \\sb-99999\\sa-99999\\sl99999\\fs99999 pasted}")));
    EXPECT_DOUBLE_EQ(doc->getParagraph(0)->getBeforeParagraphSpace(), 0.0);
    EXPECT_DOUBLE_EQ(doc->getParagraph(0)->getAfterParagraphSpace(), 0.0);
    EXPECT_DOUBLE_EQ(doc->getParagraph(0)->getLineSpacing(), 10.0);
    ASSERT_NE(runWith(0, QStringLiteral("pasted")), nullptr);
    EXPECT_EQ(runWith(0, QStringLiteral("pasted"))->getFontSize(), 1000);

    // Named styles that come with the text are bounded the same way.
    doc->setRTF(QStringLiteral(
        "{\\rtf1{\\stylesheet{\\s1 \\sb-999 \\sa99999 \\sl99999 \\li-20 \\fi-9999 \\fs99999 Bad;}}"
        "x}"));
    const std::shared_ptr<FTParagraphStyle> bad = doc->getParagraphStyle(QStringLiteral("Bad"));
    ASSERT_TRUE(bad);
    EXPECT_DOUBLE_EQ(bad->getBeforeSpace(), 0.0);
    EXPECT_DOUBLE_EQ(bad->getAfterSpace(), 4.0);
    EXPECT_DOUBLE_EQ(bad->getLineSpacing(), 10.0);
    EXPECT_DOUBLE_EQ(bad->getLeftMargin(), 0.0);
    // The negative left margin has become 0, so there is no room for a hanging first line and its
    // indent becomes 0 as well.
    EXPECT_DOUBLE_EQ(bad->getFirstIndent(), 0.0);
    EXPECT_EQ(bad->getFontSize(), 1000);
}

TEST_F(FtcRtfImport, ValuesFromOutsideCannotGarbleThePages) {
    // Pages matter only if the control shows them, so the mode is set before anything is composed.
    control.mode = PageViewMode;
    const QString lines =
        QStringLiteral("one\\par two\\par three\\par four\\par five\\par six\\par seven\\par eight}");
    for (const QString& words :
         {QStringLiteral("\\sb-99999\\sa-99999 "), QStringLiteral("\\paperw0\\paperh0 ")}) {
        doc->deleteAll();
        doc->setRTF(QStringLiteral("{\\rtf1 ") + words + lines);
        doc->compose();
        // Eight short lines fit on one default page. More pages would mean that a bad size or
        // spacing had reached the layout.
        EXPECT_EQ(doc->getNumberOfPages(), 1) << qPrintable(words);
        for (int i = 0; i < doc->getParagraphCount(); ++i)
            EXPECT_GT(doc->getParagraph(i)->getHeight(true), 0) << qPrintable(words) << " paragraph " << i;
    }
}

namespace {

// What the document says, paragraph by paragraph and item by item, in words a failure shows plainly.
QStringList described(const FTDocument& document) {
    // Two documents can be compared through this list even though their objects differ. Sizes,
    // fonts and colours are written out as values, and items other than pictures, runs and tabs
    // add no line.
    QStringList lines;
    for (int i = 0; i < document.getParagraphCount(); ++i) {
        FTParagraph* p = document.getParagraph(i);
        lines << QStringLiteral(
                     "paragraph align=%1 break=%2 before=%3 after=%4 spacing=%5 left=%6 right=%7 first=%8")
                     .arg(p->getAlignment())
                     .arg(p->getPageBreak())
                     .arg(p->getBeforeParagraphSpace())
                     .arg(p->getAfterParagraphSpace())
                     .arg(p->getLineSpacing())
                     .arg(p->getLeftMargin())
                     .arg(p->getRightMargin())
                     .arg(p->getFirstIndent());
        for (int k = 0; k < p->getItemCount(); ++k) {
            FTObject* item = p->getItem(k).get();
            if (auto* picture = dynamic_cast<FTPicture*>(item)) {
                // The size the picture is shown at is used, not that of its image data, so a
                // resized picture has to keep its new size.
                int width = 0;
                int height = 0;
                picture->getCurrentSize(width, height);
                lines << QStringLiteral("  picture %1x%2").arg(width).arg(height);
            } else if (FTStyleRun* run = FTItemKinds::asRun(item)) {
                // Empty runs are skipped, since a document read back may have them in other places
                // without saying anything different.
                if (run->getText(false).isEmpty())
                    continue;
                lines << QStringLiteral("  run \"%1\" font=%2 size=%3 b=%4 i=%5 u=%6 s=%7 script=%8 color=%9 "
                                        "background=%10 link=%11")
                             .arg(run->getText(false), run->font())
                             .arg(run->getFontSize())
                             .arg(run->bold)
                             .arg(run->italic)
                             .arg(run->underline)
                             .arg(run->strikeThrough)
                             .arg(run->scriptLevel)
                             .arg(run->textColor.name(),
                                  run->useBackgroundColor() ? run->backgroundColor.name()
                                                            : QStringLiteral("none"),
                                  run->extras().HyperLink);
            } else if (FTItemKinds::isTab(*item)) {
                lines << QStringLiteral("  tab");
            }
        }
    }
    return lines;
}

} // namespace

TEST_F(FtcRtfImport, EngineToRtfToEngineKeepsTextAndAttributes) {
    // The sample gathers the attributes that described reports: alignment, spacing, indents, page
    // break, fonts, colours, highlight, script levels, a link with encoded quotes, a picture, a
    // tab and a line break inside a paragraph.
    doc->setRTF(QStringLiteral(
                    "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Georgia;}}"
                    "{\\colortbl;\\red200\\green0\\blue0;\\red255\\green255\\blue0;\\red0\\green0\\blue255;}"
                    "\\pard\\qc\\sb120\\sa240\\li720 {\\f1\\fs30\\b Title}\\par"
                    "\\pard\\pagebb\\qr\\fi360\\ri360 {\\i it }{\\cf1 red }{\\highlight2 marked }"
                    "{\\fs24\\super up}{\\fs24\\sub down}\\tab{\\ul under }{\\strike gone}\\par"
                    "\\pard {\\field{\\*\\fldinst HYPERLINK "
                    "\"http://a.example/?q=%22x%22\"}{\\fldrslt\\ul\\cf3 link}}"
                    " and {\\pict\\pngblip ") +
                QLatin1StringView(pngHex(5, 4)) +
                QStringLiteral("}\\par\\pard\\sl360\\slmult1 Line one\\line line two}"));
    // A picture shown at another size than its own.
    ASSERT_EQ(pictures(*doc).size(), 1u);
    // The image is 5 x 4, so 10 x 8 tells the shown size from the natural one. Each unit is
    // written as 20 twips, which gives the 200 and 160 looked for below.
    pictures(*doc).front()->setPictureSize(10, 8);
    const std::string before = described(*doc).join(u'\n').toStdString();
    const QString first = doc->getRTF();
    EXPECT_TRUE(first.contains(QStringLiteral("\\picwgoal200 \\pichgoal160 "))) << qPrintable(first);

    const ReadBack other(&measurer, first);
    // Joined into one string, so that a failure shows both documents in full.
    EXPECT_EQ(described(*other.doc).join(u'\n').toStdString(), before);
    // Writing the document read back must give the same RTF again, so repeated copying does not
    // make the text drift.
    EXPECT_EQ(other.doc->getRTF().toStdString(), first.toStdString());
}

TEST_F(FtcRtfImport, PicturesAreWrittenAtTheSizeTheyShow) {
    doc->setRTF(QStringLiteral("{\\rtf1 a{\\pict\\pngblip ") + QLatin1StringView(pngHex(5, 4)) +
                QStringLiteral("}}"));
    // The picture is used through front() further down, so the test stops here if the import
    // brought none.
    ASSERT_EQ(pictures(*doc).size(), 1u);
    // Shown at its own size of 5 x 4, the picture is written with goals of 5 * 20 = 100 and 4 * 20
    // = 80 twips.
    EXPECT_TRUE(doc->getRTF().contains(QStringLiteral("\\picw5 \\pich4 \\picwgoal100 \\pichgoal80 ")));
    // Resized after it was written once: the next copy shows the new size.
    pictures(*doc).front()->setPictureSize(20, 16);
    // The second writing must take the size anew and not repeat what the first one produced: 20 *
    // 20 = 400 and 16 * 20 = 320.
    EXPECT_TRUE(doc->getRTF().contains(QStringLiteral("\\picw20 \\pich16 \\picwgoal400 \\pichgoal320 ")));
}
