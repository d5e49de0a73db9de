#pragma once

#include "support/FixedWidthMeasurer.h"
#include "support/HeadlessControl.h"

#include "engine/foundation/FTCharacterStyle.h"
#include "engine/foundation/FTInsertionOffset.h"
#include "engine/foundation/FTModelServices.h"
#include "engine/items/FTItemDocumentServices.h"
#include "engine/items/FTObject.h"

#include <QImage>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

// Test helpers of the item tests live in their own namespace: other engine tests link into the
// same program.
namespace itemtest {

// The document as items see it: a settable selection, named styles, text area and resolution.
class FakeItemDocument : public FTItemDocumentServices {
public:
    void getSelectionRange(FTInsertionOffset& start, FTInsertionOffset& end) const override {
        start.paragraph = startParagraph;
        start.offset = startOffset;
        end.paragraph = endParagraph;
        end.offset = endOffset;
    }
    std::shared_ptr<FTCharacterStyle> getCharacterStyle(int id) const override {
        const auto found = styles.find(id);
        return found == styles.end() ? nullptr : found->second;
    }
    double getMarginWidth() const override { return marginWidth; }
    double getMarginHeight() const override { return marginHeight; }
    double getResolution() const override { return resolution; }
    void restartUpdateData() override { ++restarts; }
    QColor getPageBackgroundColor() const override { return pageColor; }

    // Selects from (paragraph, offset) to (paragraph, offset); offsets are 0-based.
    void select(int p1, int o1, int p2, int o2) {
        startParagraph = p1;
        startOffset = o1;
        endParagraph = p2;
        endOffset = o2;
    }
    void clearSelection() { select(-1, 0, -1, 0); }

    int startParagraph = -1;
    int startOffset = 0;
    int endParagraph = -1;
    int endOffset = 0;
    std::map<int, std::shared_ptr<FTCharacterStyle>> styles;
    double marginWidth = 6.5;
    double marginHeight = 9.0;
    double resolution = 72.0;
    QColor pageColor{255, 255, 255};
    int restarts = 0;
};

// A paragraph as items see it: an index in the document and a length.
class FakeParagraph : public FTParagraphServices {
public:
    FakeParagraph(int index, int length) : index(index), length(length) {}
    FTParagraph* asParagraph() override { return nullptr; }
    int getLength() const override { return length; }
    int getAbsoluteIndex() const override { return index; }
    void findLine(int, int, bool, int& lineIndex, int& offsetInLine) const override {
        lineIndex = 0;
        offsetInLine = 0;
    }
    int getLineLength(int, int) const override { return 0; }
    void getInsertionPoint(int, FTInsertionPoint&, double&, double&, double&, double&) override {}
    int getProxyItemCount() const override { return 0; }
    FTParagraphProxyServices* getProxyItem(int) override { throw std::out_of_range("no slices"); }
    FTParagraphProxyServices* getProxyById(int) override { return nullptr; }
    FTUtilities::ParagraphAttributes getParagraphAttributes() const override { return {}; }
    std::shared_ptr<FTParagraphServices> cloneParagraph() const override { return nullptr; }
    std::shared_ptr<FTParagraphServices> cloneParagraph(int, int) const override { return nullptr; }
    void setParent(FTControlServices*) override {}

    int index;
    int length;
};

// An item kind that reaches the test's document (the document class is joined to items later).
template <class Item> class Wired : public Item {
public:
    template <class... Args>
    explicit Wired(FakeItemDocument* document, Args&&... args)
        : Item(std::forward<Args>(args)...), doc(document) {}
    FTItemDocumentServices* getItemDocument() const override { return doc; }
    FakeItemDocument* doc;
};

// A control with the fixed-width measurer (10 px per character, ascent 3/4 and height the size).
class ItemTest : public ::testing::Test {
protected:
    ItemTest() {
        ctl.measurer = &measurer;
        ctl.defaultFont = QStringLiteral("Monaco");
        ctl.defaultFontSize = 12;
    }

    // A white canvas to paint on.
    static QImage canvas(int w = 200, int h = 60) {
        QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        return img;
    }

    FixedWidthMeasurer measurer;
    HeadlessControl ctl;
    FakeItemDocument doc;
};

// The single element appended by an item's getXML.
inline pugi::xml_node writeElement(FTObject& item, pugi::xml_document& document) {
    pugi::xml_node root = document.append_child("Paragraph");
    item.getXML(document, root);
    return root.first_child();
}

inline int attributeCount(const pugi::xml_node& element) {
    int n = 0;
    for (auto a = element.first_attribute(); a; a = a.next_attribute())
        ++n;
    return n;
}

} // namespace itemtest

using namespace itemtest;
