// Printing pages to a PDF file: the printer's page and margins while printing, the print scale, the
// page range, and the screen's set-up afterwards, also when printing fails.

#include "PagesTestSupport.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

// Prints a document of known length through the document's print call into a PDF file and checks
// three things: what document and control hold while a page is drawn, what the file contains, and
// what the screen gets back. SetUp installs a hook that the control runs before each page and that
// appends a snapshot to seen. printToPdf drives the printing, and expectScreenSetUp compares the
// state afterwards with the one SetUp left. The snapshots and the control's draw lists only grow,
// so a test that counts several printings has to clear them in between.
class PrintingTest : public PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        control.mode = PageViewMode;
        control.scale = 1.5;
        doc->adjustClippingPage();
        // 150 one-line paragraphs: with the printer's 9 inches of text height (64 lines), three pages.
        setLines(150);
        // The snapshot has to be taken from inside the printing, because the screen's values are
        // back by the time print returns.
        control.onPrePageDraw = [this](QPainter&, FTPage*, bool printing, double) {
            seen.push_back({doc->getPageWidth(), doc->getPageHeight(), doc->getDisplayMargins(),
                            doc->getPrinterSetup() != nullptr, control.scale, control.inhibitUpdates});
        };
    }

    // Letter paper whose printable area starts 18 points in from the left and top edges and ends 18
    // from the right and 36 from the bottom: 576 x 738 points.
    static QPageLayout letterSetUp() {
        // QMarginsF takes left, top, right, bottom. Letter is 612 x 792 points, so 612 - 18 - 18 =
        // 576 points (8 inches) remain across and 792 - 18 - 36 = 738 points (10.25 inches) down.
        return QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(18, 18, 18, 36),
                           QPageLayout::Point);
    }

    QString pdfPath() const { return folder.filePath(QStringLiteral("printed.pdf")); }

    // Prints pages first to last into a PDF file at the resolution; answers the number of pages the
    // file holds.
    int printToPdf(int resolution, int first, int last) {
        {
            // The inner block ends the painter first and then the writer, which completes the
            // file; read before that, the PDF could be cut short.
            QPdfWriter writer(pdfPath());
            writer.setResolution(resolution);
            writer.setPageLayout(letterSetUp());
            QPainter painter(&writer);
            doc->print(painter, writer.pageLayout(), writer.resolution(), first, last);
        }
        QFile file(pdfPath());
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        const QString text = QString::fromLatin1(file.readAll());
        // Each page object is marked /Type /Page, while the page tree node is marked /Type /Pages;
        // the [^s] keeps the tree node out of the count.
        return static_cast<int>(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
    }

    // No test here sets a page size or margins, so the size and margins are the ones the document
    // starts with; the scale of 1.5 comes from SetUp.
    void expectScreenSetUp() {
        EXPECT_DOUBLE_EQ(doc->getPageWidth(), 8.5);
        EXPECT_DOUBLE_EQ(doc->getPageHeight(), 11.0);
        EXPECT_EQ(doc->getDisplayMargins(), (FTUtilities::DisplayMargins{1.0, 1.0, 1.0, 1.0}));
        EXPECT_EQ(doc->getPrinterSetup(), nullptr);
        EXPECT_EQ(control.scale, 1.5);
        EXPECT_FALSE(control.inhibitUpdates);
    }

    struct Seen {
        double width;
        double height;
        FTUtilities::DisplayMargins margins;
        bool hasSetUp;
        double zoom;
        bool inhibited;
    };
    QTemporaryDir folder;
    std::vector<Seen> seen;
};

TEST_F(PrintingTest, PagesPrintAtThePrintersPageAndMarginsAndTheScreensComeBack) {
    EXPECT_EQ(printToPdf(72, 0, 99), 3);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_DOUBLE_EQ(seen[0].width, 8.0);
    EXPECT_DOUBLE_EQ(seen[0].height, 10.25);
    // The text keeps its 1 inch from the paper's edge, and the unprintable strip is taken off
    // that: 1 - 18/72 = 0.75 on three sides and 1 - 36/72 = 0.5 at the bottom.
    EXPECT_EQ(seen[0].margins, (FTUtilities::DisplayMargins{0.75, 0.5, 0.75, 0.75}));
    EXPECT_TRUE(seen[0].hasSetUp);
    EXPECT_EQ(seen[0].zoom, 1.0);
    EXPECT_TRUE(seen[0].inhibited);
    ASSERT_EQ(control.prePageDraws.size(), 3u);
    EXPECT_TRUE(control.prePageDraws[0].printing);
    EXPECT_EQ(control.prePageDraws[0].scale, 1.0);
    expectScreenSetUp();

    QFile file(pdfPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString pdf = QString::fromLatin1(file.readAll());
    // The media box is the whole sheet of 612 x 792 points, not the printable 576 x 738 that the
    // document lays out on.
    EXPECT_EQ(pdf.count(QRegularExpression(
                  QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+612(\\.0+)?\\s+792(\\.0+)?\\s*\\]"))),
              3)
        << "three Letter pages: " << pdf.mid(pdf.indexOf(QStringLiteral("MediaBox")), 40).toStdString();
}

TEST_F(PrintingTest, AtThreeHundredDotsTheScaleIsThreeHundredOverSeventyTwo) {
    EXPECT_EQ(printToPdf(300, 0, 0), 1);
    ASSERT_EQ(control.prePageDraws.size(), 1u);
    EXPECT_DOUBLE_EQ(control.prePageDraws[0].scale, 300.0 / 72.0);
    ASSERT_EQ(seen.size(), 1u);
    // In inches the page is the same as at 72 dots; only the print scale carries the resolution.
    EXPECT_NEAR(seen[0].width, 8.0, 1e-9);
    EXPECT_NEAR(seen[0].height, 10.25, 0.01);
    EXPECT_NEAR(seen[0].margins.leftMargin, 0.75, 1e-9);
    expectScreenSetUp();
}

TEST_F(PrintingTest, TheRangeIsHeldToThePages) {
    struct Case {
        int first;
        int last;
        int printed;
    };
    // With pages 0 to 2, -3 to 1 prints pages 0 and 1, 0 to 99 stops at page 2, and a range whose
    // end lies before its start prints nothing.
    const std::vector<Case> cases{{-3, 1, 2}, {0, 99, 3}, {2, 1, 0}, {2, 2, 1}};
    for (const auto& c : cases) {
        control.prePageDraws.clear();
        printToPdf(72, c.first, c.last);
        EXPECT_EQ(static_cast<int>(control.prePageDraws.size()), c.printed) << c.first << " to " << c.last;
        expectScreenSetUp();
    }
}

TEST_F(PrintingTest, AFailureWhilePrintingStillRestoresTheScreensSetUp) {
    // Replaces the recording hook, so the exception leaves print in the middle of a page, after
    // the printer's set-up has been put in place.
    control.onPrePageDraw = [](QPainter&, FTPage*, bool, double) {
        throw std::runtime_error("printer gone");
    };
    EXPECT_THROW(printToPdf(72, 0, 99), std::runtime_error);
    expectScreenSetUp();
    EXPECT_THROW(
        {
            QPdfWriter writer(pdfPath());
            QPainter painter(&writer);
            doc->print(painter, writer.pageLayout(), 0, 0, 9);
        },
        std::exception);
    expectScreenSetUp();
}

TEST_F(PrintingTest, NothingOfTheScreenIsPrinted) {
    control.showPilcrows = true;
    control.showInvisibles = true;
    control.focused = true;
    doc->getInsertionPoint()->setCaretState(true);
    const QSize before = doc->getClippingPageSize();
    printToPdf(72, 0, 0);
    // Shows that the page's text was really drawn, so that the missing caret below is not just the
    // result of an empty printing.
    EXPECT_FALSE(control.drawnLines.empty());
    EXPECT_TRUE(control.popupPositions.empty()) << "no caret is placed while printing";
    EXPECT_EQ(doc->getClippingPageSize(), before) << "the page picture has the screen's size again";
}

} // namespace
