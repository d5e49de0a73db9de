#pragma once

#include "support/FixedWidthMeasurer.h"
#include "support/HeadlessControl.h"
#include "support/QtPrinters.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTExceptions.h"
#include "engine/items/FTPicture.h"
#include "engine/items/FTStyleRun.h"
#include "engine/items/FTTab.h"
#include "engine/layout/FTLine.h"
#include "engine/layout/FTParagraphProxy.h"
#include "engine/paragraph/FTParagraph.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

// The characters a line holds: style runs' text, a tab as a tab, a picture as NUL.
inline QString lineText(const FTLine& line) {
    QString text;
    for (int i = 0; i < line.getItemCount(); ++i) {
        if (line.getEntry(i).length() > 0)
            text += line.getItemText(i);
    }
    return text;
}

// A headless control that also counts the lines it is asked to let the owner draw and can be
// scrolled.
class LayoutTestControl : public HeadlessControl {
public:
    int getYDisplayPosition() const override { return yDisplayPosition; }
    void callDrawLine(FTParagraphProxy*, FTLine* line, QPainter&, bool, int, int, double, double, int, int,
                      int, bool printing, double) override {
        drawnLines.push_back(line);
        printedLines += printing ? 1 : 0;
    }

    int yDisplayPosition = 0;
    std::vector<FTLine*> drawnLines;
    int printedLines = 0;
};

// A document of its control with one paragraph, measured at 10 pixels per character, with a text
// column of a given width in pixels (no page margins) and default tab stops every half inch.
class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        control.measurer = &measurer;
        doc = std::make_unique<FTDocument>(&control, QColor(255, 255, 255));
        control.document = doc.get();
        doc->deleteAll();
        setColumn(100.0);
        doc->addDefaultTabStops(1, 0.5);
        p = doc->getParagraph(0);
        p->setBeforeSpace(0.0);
        p->setAfterSpace(0.0);
    }
    void TearDown() override {
        doc.reset();
        control.document = nullptr;
    }

    // The text column is `pixels` wide at scale 1.
    void setColumn(double pixels) {
        doc->setPageSize(pixels / 72.0, 11.0);
        doc->setMargins(0.0, 0.0, 0.0, 0.0);
    }

    std::shared_ptr<FTStyleRun> run(const QString& text) {
        return std::make_shared<FTStyleRun>(&control, text, true);
    }
    std::shared_ptr<FTStyleRun> underlined(const QString& text) {
        auto r = run(text);
        r->underline = true;
        return r;
    }
    std::shared_ptr<FTTab> tab() { return std::make_shared<FTTab>(&control, true); }
    std::shared_ptr<FTMarker> marker() { return std::make_shared<FTMarker>(&control, 3); }
    // A picture made while the page is large enough not to fit it.
    std::shared_ptr<FTPicture> picture(int width, int height) {
        const auto margins = doc->getDocumentMargins();
        const auto display = doc->getDisplayMargins();
        doc->setPageSize(100.0, 100.0);
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        auto picture = std::make_shared<FTPicture>(&control, image, true, true);
        doc->setPageSize(margins.pageWidth, margins.pageHeight);
        doc->setDisplayMargins(display);
        return picture;
    }

    void setItems(FTParagraph& paragraph, const FTParagraph::ItemList& list) {
        paragraph.clearItems(-1);
        for (const auto& item : list)
            paragraph.addObjectFast(item);
        paragraph.makeDirty();
        paragraph.updatePositions(true);
    }
    void setItems(const FTParagraph::ItemList& list) { setItems(*p, list); }
    void compose(const FTParagraph::ItemList& list) {
        setItems(list);
        p->composeLines();
    }

    // (paragraph offset, length) of every line.
    static std::vector<std::pair<int, int>> spans(const FTParagraph& paragraph) {
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < paragraph.getLineCount(); ++i)
            out.emplace_back(paragraph.getLine(i)->getParagraphOffset(), paragraph.getLine(i)->getLength());
        return out;
    }

    LayoutTestControl control;
    FixedWidthMeasurer measurer;
    std::unique_ptr<FTDocument> doc;
    FTParagraph* p = nullptr;
};

// Whether the lines hold the paragraph's text exactly once, in order, end to end, with their items
// numbered consecutively from each line's offset.
inline ::testing::AssertionResult linesCoverParagraph(const FTParagraph& paragraph) {
    if (paragraph.getLineCount() < 1)
        return ::testing::AssertionFailure() << "no lines";
    const QString text = paragraph.getText(true);
    if (text.isEmpty()) {
        if (paragraph.getLineCount() != 1 || paragraph.getLine(0)->getLength() != 0)
            return ::testing::AssertionFailure() << "an empty paragraph has more than one empty line";
        return ::testing::AssertionSuccess();
    }
    int expected = 1;
    QString joined;
    for (int i = 0; i < paragraph.getLineCount(); ++i) {
        const FTLine& line = *paragraph.getLine(i);
        if (line.getParagraphOffset() != expected)
            return ::testing::AssertionFailure()
                   << "line " << i << " starts at " << line.getParagraphOffset() << ", expected " << expected;
        if (line.getLength() < 1)
            return ::testing::AssertionFailure() << "line " << i << " is empty";
        int position = expected;
        for (int k = 0; k < line.getItemCount(); ++k) {
            if (line.getItemPosition(k) != position)
                return ::testing::AssertionFailure() << "line " << i << " item " << k << " at "
                                                     << line.getItemPosition(k) << ", expected " << position;
            position += line.getEntry(k).length();
        }
        const QString piece = lineText(line);
        if (piece.size() != line.getLength())
            return ::testing::AssertionFailure() << "line " << i << " text length " << piece.size()
                                                 << " differs from its length " << line.getLength();
        joined += piece;
        expected += line.getLength();
    }
    if (joined != text)
        return ::testing::AssertionFailure()
               << "lines hold \"" << joined.toStdString() << "\", paragraph \"" << text.toStdString() << "\"";
    return ::testing::AssertionSuccess();
}
