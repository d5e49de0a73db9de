// Printing: the document is laid out as pages on the printer's paper, whatever the view, and the
// control comes back in the view, page size and margins it had.

#include "control/FormattedText.h"

#include "engine/document/FTDocument.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

// Lays the document out again for the printer's paper, draws the chosen pages through g, then
// undoes each change it made to the control. Pages are counted from 1 in first and last. A
// negative first takes both ends from the printer, and a negative last alone runs to the end of
// the document.
void FormattedText::print(QPainter& g, QPrinter* printer, int first, int last) {
    if (!printer || !doc || printer->resolution() <= 0)
        return;
    const int mode = mMode;
    const bool wrapsToDisplay = mode == EditViewMode || mode == SingleViewMode;
    // Read before the print margin overwrites them; the edit and single views get them back at the
    // end.
    const FTUtilities::DisplayMargins savedMargins = doc->getDisplayMargins();
    if (wrapsToDisplay) {
        const double m = mEditViewPrintMargin;
        doc->setMargins(m, m, m, m);
    }
    const bool wasInhibited = setInhibitUpdates(true);
    setPageViewMode();
    doc->markAllParagraphsDirty();
    doc->compose();

    const double savedWidth = doc->getPageWidth();
    const double savedHeight = doc->getPageHeight();
    const QPageLayout layout = printer->pageLayout();
    const int resolution = printer->resolution();
    const QRect printable = layout.paintRectPixels(resolution);
    // Pixels divided by pixels per inch give inches: 4800 printable pixels at 600 per inch make a
    // page 8 wide.
    doc->setPageSize(printable.width() / static_cast<double>(resolution),
                     printable.height() / static_cast<double>(resolution));

    const int pages = doc->getNumberOfPages();
    if (first < 0) {
        // The range chosen in the print dialog; 0 stands for "from the start" and "to the end".
        first = printer->fromPage();
        last = printer->toPage();
    } else if (last < 0) {
        last = pages;
    }
    // The document takes indexes from 0, the last one included. Pages 2 to 5 of a 3-page document
    // become 1 to 2; 0 and 0 become -1 and -1, which the checks below widen to the whole document.
    int firstIndex = first - 1;
    int lastIndex = std::min(last - 1, pages - 1);
    if (firstIndex < 0)
        firstIndex = 0;
    if (lastIndex < 0)
        lastIndex = pages - 1;
    doc->print(g, layout, resolution, firstIndex, lastIndex);

    doc->setPageSize(savedWidth, savedHeight);
    if (mode == NormalViewMode) {
        setNormalViewMode();
    } else if (mode == EditViewMode) {
        setEditViewMode(savedMargins.leftMargin, savedMargins.rightMargin, savedMargins.topMargin,
                        savedMargins.bottomMargin);
    } else if (mode == SingleViewMode) {
        setSingleViewMode(savedMargins.leftMargin, savedMargins.rightMargin, savedMargins.topMargin,
                          savedMargins.bottomMargin);
    } else {
        setPageViewMode();
    }
    // Put back before the full update, so that it runs under the setting the caller had.
    setInhibitUpdates(wasInhibited);
    updateFull();
}

bool FormattedText::printWithDialog() {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Declared after the printer and so destroyed before it, which ends the painting while the
    // printer still exists.
    QPainter g(&printer);
    print(g, &printer, -1, -1);
    return true;
}
