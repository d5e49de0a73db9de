#include "ControlTestSupport.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

// Printing to PDF: the pages chosen, their paper and margins, and the control as it was afterwards.

namespace {

class Printing : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        control->setTopMargin(1.0);
        control->setLeftMargin(1.0);
        control->setRightMargin(1.0);
        control->setBottomMargin(1.0);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder.filePath(QStringLiteral("out.pdf")));
        printer.setPageSize(QPageSize(QPageSize::Letter));
        printer.setPageMargins(QMarginsF(0.5, 0.5, 0.5, 0.5), QPageLayout::Inch);
        owner.onPrePageDraw = [this](FormattedText& c, QPainter&, FTPage*, bool printing, double scale) {
            if (!printing)
                return;
            printedScales.push_back(scale);
            printedMargins.push_back(c.getDoc()->getDisplayMargins());
        };
    }

    // 72 one-line paragraphs: at 20.8 pixels each (a 10-pixel line and 0.15 inch after it) the
    // printable 10 inches less the margins hold 31 of them a page, so three pages.
    void writeThreePages() { setText(QStringList(72, QStringLiteral("line")).join(QChar(13))); }

    int printRange(int first, int last) {
        printedScales.clear();
        QPainter g(&printer);
        control->print(g, &printer, first, last);
        g.end();
        return static_cast<int>(printedScales.size());
    }

    QByteArray pdf() {
        QFile file(printer.outputFileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir folder;
    QPrinter printer{QPrinter::HighResolution};
    std::vector<double> printedScales;
    std::vector<FTUtilities::DisplayMargins> printedMargins;
};

} // namespace

TEST_F(Printing, AThreePageDocumentPrintsThreeLetterPagesWithinThePrintersMargins) {
    open();
    writeThreePages();
    ASSERT_EQ(printRange(1, -1), 3);
    EXPECT_EQ(printedScales[0], printer.resolution() / 72.0);
    // The page's own inch of margin, less the half inch the printer already keeps.
    EXPECT_DOUBLE_EQ(printedMargins[0].leftMargin, 0.5);
    EXPECT_DOUBLE_EQ(printedMargins[0].topMargin, 0.5);
    EXPECT_DOUBLE_EQ(printedMargins[0].bottomMargin, 0.5);

    const QByteArray written = pdf();
    // Three pages, each of the letter paper's 612 by 792 points.
    EXPECT_EQ(written.count("/MediaBox [0 0 612.000000 792.000000]"), 3);
    EXPECT_EQ(written.count("/Type /Pages"), 1);

    // The screen's set-up is back.
    EXPECT_TRUE(control->isPageViewMode());
    EXPECT_EQ(doc().getPageWidth(), 8.5);
    EXPECT_EQ(doc().getLeftMargin(), 1.0);
    EXPECT_FALSE(control->updatesInhibited());
}

TEST_F(Printing, ThePageRangeFollowsTheNumbersAndThePrintDialog) {
    open();
    writeThreePages();
    struct Case {
        int first, last, pages;
    };
    for (const Case c : {Case{1, -1, 3}, Case{0, 0, 3}, Case{2, 2, 1}, Case{2, 9, 2}, Case{5, 6, 0}}) {
        EXPECT_EQ(printRange(c.first, c.last), c.pages) << c.first << ".." << c.last;
    }
    printer.setFromTo(2, 3);
    EXPECT_EQ(printRange(-1, -1), 2) << "the dialog's range";
}

TEST_F(Printing, EditAndSingleViewPrintWithThePrintMarginAndComeBackAsTheyWere) {
    control->setEditViewPrintMargin(0.75);
    open();
    writeThreePages();
    control->setEditViewMode(0.2, 0.3, 0.4, 0.5);
    const double screenWidth = doc().getPageWidth();
    printRange(1, 1);
    ASSERT_FALSE(printedMargins.empty());
    EXPECT_DOUBLE_EQ(printedMargins[0].leftMargin, 0.25) << "0.75 less the printer's half inch";
    EXPECT_TRUE(control->isEditViewMode());
    EXPECT_EQ(doc().getLeftMargin(), 0.2);
    EXPECT_EQ(doc().getBottomMargin(), 0.5);
    EXPECT_EQ(doc().getPageWidth(), screenWidth) << "wrapping at the display again";

    control->setSingleViewMode(0.1, 0.2, 0.3, 0.4);
    printedMargins.clear();
    printRange(1, 1);
    EXPECT_DOUBLE_EQ(printedMargins[0].leftMargin, 0.25);
    EXPECT_TRUE(control->isSingleViewMode()) << "single view comes back as single view";
    EXPECT_EQ(doc().getRightMargin(), 0.2);
    EXPECT_EQ(doc().getTopMargin(), 0.3);
}

TEST_F(Printing, AZoomedPageViewKeepsItsZoom) {
    open();
    writeThreePages();
    control->setScale(1.5, true);
    printRange(1, 1);
    EXPECT_EQ(printedScales[0], printer.resolution() / 72.0) << "the printer's resolution, whatever the zoom";
    EXPECT_EQ(control->getScale(), 1.5);
}

// A long text shown in edit view composes beyond its first screen only once the view moves: printing it at
// once prints every line, as printing the text composed whole does, and the view still composes on demand.
TEST_F(Printing, ATextNotYetComposedPrintsWhole) {
    open();
    control->setEditViewMode(0.2, 0.3, 0.4, 0.5);
    QStringList lines;
    for (int i = 0; i < 1500; ++i)
        lines << QStringLiteral("line %1 of a text long enough to wait for its composition").arg(i);
    setText(lines.join(QChar(13)));
    ASSERT_TRUE(doc().hasPendingParagraphs());
    const int printed = printRange(1, -1);
    const QByteArray written = pdf();

    doc().setCompositionBudget(0);
    doc().markAllParagraphsDirty();
    control->updateFull();
    ASSERT_FALSE(doc().hasPendingParagraphs());
    EXPECT_EQ(printRange(1, -1), printed);
    EXPECT_EQ(pdf().count("/Type /Page\n"), written.count("/Type /Page\n"));
    EXPECT_GT(printed, 20);
}
