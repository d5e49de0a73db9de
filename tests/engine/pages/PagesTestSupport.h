#pragma once

#include "support/FixedWidthMeasurer.h"
#include "support/HeadlessControl.h"
#include "support/QtPrinters.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/foundation/FTParagraphStyle.h"
#include "engine/items/FTPicture.h"
#include "engine/items/FTStyleRun.h"
#include "engine/layout/FTLine.h"
#include "engine/layout/FTPage.h"
#include "engine/layout/FTParagraphProxy.h"
#include "engine/paragraph/FTParagraph.h"

#include <QImage>
#include <QPainter>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// A control with a display picture and the drawing properties and page events that layout reads
// and raises.
class PageTestControl : public HeadlessControl {
public:
    QPainter* getDisplay() const override { return painter.get(); }
    int getDisplayWidth() const override { return display.width(); }
    int getDisplayHeight() const override { return display.height(); }
    int getXDisplayPosition() const override { return xDisplayPosition; }
    int getYDisplayPosition() const override { return yDisplayPosition; }
    bool displayMoved() const override { return moved; }
    void invalidateBackground() override { ++backgroundInvalidations; }
    bool ShowMarginGuides() const override { return marginGuides; }
    QColor MarginGuideColor() const override { return marginGuideColor; }
    QColor CaretColor() const override { return caretColor; }
    bool AutoComplete() const override { return autoComplete; }
    bool ReadOnly() const override { return readOnly; }
    void getAutoCompleteOptions(QString& prefix, QStringList& options) override { options = completions; }
    void PositionAutoCompleteWindow(int x, int y) override { popupPositions.emplace_back(x, y); }

    std::shared_ptr<FTPage> callNewPage() override {
        ++newPageEvents;
        return onNewPage ? onNewPage() : nullptr;
    }
    void callDrawLine(FTParagraphProxy* slice, FTLine* line, QPainter& g, bool drawBeforeSpace,
                      int firstIndent, int page, double x, double y, int leftLimit, int rightLimit,
                      int alignment, bool printing, double printScale) override {
        drawnLines.push_back(line);
    }
    void callPrePageDraw(QPainter& g, FTPage* page, bool printing, double printScale) override {
        prePageDraws.push_back({page, printing, printScale});
        if (onPrePageDraw)
            onPrePageDraw(g, page, printing, printScale);
    }
    void callPostPageDraw(QPainter& g, FTPage* page, bool printing, double printScale) override {
        postPageDraws.push_back({page, printing, printScale});
    }

    // A display of the size, cleared to grey, with a painter on it.
    void makeDisplay(int width, int height) {
        painter.reset();
        display = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        display.fill(QColor(128, 128, 128));
        painter = std::make_unique<QPainter>(&display);
    }
    // Ends painting so that the display's pixels can be read.
    const QImage& finishedDisplay() {
        painter.reset();
        return display;
    }

    struct PageDraw {
        FTPage* page;
        bool printing;
        double scale;
    };

    QImage display;
    std::unique_ptr<QPainter> painter;
    int xDisplayPosition = 0;
    int yDisplayPosition = 0;
    bool moved = true;
    bool marginGuides = false;
    QColor marginGuideColor = QColor(0, 200, 0);
    QColor caretColor = QColor(255, 0, 0);
    bool autoComplete = false;
    bool readOnly = false;
    QStringList completions;
    std::vector<std::pair<int, int>> popupPositions;
    int backgroundInvalidations = 0;
    int newPageEvents = 0;
    std::function<std::shared_ptr<FTPage>()> onNewPage;
    std::function<void(QPainter&, FTPage*, bool, double)> onPrePageDraw;
    std::vector<FTLine*> drawnLines;
    std::vector<PageDraw> prePageDraws;
    std::vector<PageDraw> postPageDraws;
};

// A document measured at 10 pixels per character, each line as high as the font size, in edit view
// unless a test switches; paragraphs have no spaces before or after unless a test gives them.
class PagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        control.measurer = &measurer;
        control.defaultFontSize = 10;
        doc = std::make_unique<FTDocument>(&control, QColor(128, 128, 128));
        control.document = doc.get();
        doc->deleteAll();
    }
    void TearDown() override {
        control.painter.reset();
        doc.reset();
        control.document = nullptr;
    }

    // Page view, zoom 1, margins 0 and a text column `width` pixels wide with `room` pixels of height.
    void usePageView(double width, double room) {
        control.mode = PageViewMode;
        doc->setPageSize(width / 72.0, room / 72.0);
        doc->setMargins(0.0, 0.0, 0.0, 0.0);
        doc->adjustClippingPage();
    }

    // Replaces the text by these paragraphs, without spaces, and composes.
    void setParagraphs(const QStringList& texts) {
        doc->setText(texts.join(QChar(13)));
        for (int i = 0; i < doc->getParagraphCount(); ++i) {
            doc->getParagraph(i)->setBeforeSpace(0.0);
            doc->getParagraph(i)->setAfterSpace(0.0);
        }
        doc->markAllParagraphsDirty();
        doc->markAllPagesDirty();
        doc->compose();
    }
    // n paragraphs of one word each, one line of the font size each.
    void setLines(int n) {
        QStringList texts;
        for (int i = 0; i < n; ++i)
            texts << QStringLiteral("p%1").arg(i);
        setParagraphs(texts);
    }

    FTPage& page(int index) {
        auto p = doc->getPage(index);
        EXPECT_TRUE(p) << "no page " << index;
        return *p;
    }
    FTParagraph& paragraph(int index) { return *doc->getParagraph(index); }

    // (page, first line, last line, compose position) of every slice of the paragraph.
    struct SliceSpan {
        int page;
        int first;
        int last;
        double position;
        bool operator==(const SliceSpan&) const = default;
    };
    std::vector<SliceSpan> slices(int paragraphIndex) {
        std::vector<SliceSpan> out;
        FTParagraph& p = paragraph(paragraphIndex);
        for (int i = 0; i < p.getProxyItemCount(); ++i) {
            FTParagraphProxy* s = p.getProxyItem(i)->asProxy();
            out.push_back({s->getPage(), s->getLineStart(), s->getLineEnd(), s->getComposePosition()});
        }
        return out;
    }

    // Whether every page lists exactly the slices whose page number is its index, in document order.
    ::testing::AssertionResult pagesMatchSlices() {
        std::vector<std::vector<FTParagraphProxy*>> expected(static_cast<size_t>(doc->getNumberOfPages()));
        for (int i = 0; i < doc->getParagraphCount(); ++i) {
            FTParagraph& p = paragraph(i);
            for (int k = 0; k < p.getProxyItemCount(); ++k) {
                FTParagraphProxy* s = p.getProxyItem(k)->asProxy();
                if (s->getPage() < 0 || s->getPage() >= doc->getNumberOfPages())
                    return ::testing::AssertionFailure()
                           << "paragraph " << i << " has a slice on page " << s->getPage();
                expected[static_cast<size_t>(s->getPage())].push_back(s);
            }
        }
        for (int pg = 0; pg < doc->getNumberOfPages(); ++pg) {
            FTPage& pageRef = page(pg);
            if (pageRef.getAbsolutePage() != pg)
                return ::testing::AssertionFailure()
                       << "page " << pg << " numbered " << pageRef.getAbsolutePage();
            std::vector<FTParagraphProxy*> listed;
            for (int k = 0; k < pageRef.getParagraphCount(); ++k)
                listed.push_back(pageRef.getParagraph(k));
            if (listed != expected[static_cast<size_t>(pg)])
                return ::testing::AssertionFailure()
                       << "page " << pg << " lists " << listed.size() << " slices, expected "
                       << expected[static_cast<size_t>(pg)].size();
        }
        return ::testing::AssertionSuccess();
    }

    // A picture item of the size (at scale 1), made while the page is large enough to take it.
    std::shared_ptr<FTPicture> picture(int width, int height) {
        const auto size = doc->getDocumentMargins();
        const auto margins = doc->getDisplayMargins();
        doc->setPageSize(100.0, 100.0);
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        auto item = std::make_shared<FTPicture>(&control, image, true, true);
        doc->setPageSize(size.pageWidth, size.pageHeight);
        doc->setDisplayMargins(margins);
        return item;
    }

    PageTestControl control;
    FixedWidthMeasurer measurer;
    std::unique_ptr<FTDocument> doc;
};
