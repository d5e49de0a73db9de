#pragma once

#include "support/FixedWidthMeasurer.h"
#include "support/HeadlessControl.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/foundation/FTParagraphStyle.h"
#include "engine/items/FTPicture.h"
#include "engine/items/FTStyleRun.h"
#include "engine/items/FTTab.h"
#include "engine/paragraph/FTItemKinds.h"

#include <QImage>
#include <QStringList>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <functional>
#include <memory>
#include <vector>

// A control that also answers the owner events the document raises and counts the rest.
class DocumentTestControl : public HeadlessControl {
public:
    // Documents compose as they change, which measures text; every test that makes one needs a measurer,
    // whichever test happens to run first.
    DocumentTestControl() { FixedWidthMeasurer::installForProgram(); }

    bool AllowPictures() const override { return allowPictures; }
    bool SpellCheckWhileTyping() const override { return spellCheckWhileTyping; }
    std::shared_ptr<FTParagraphStyle> callDefaultParagraphStyle() override {
        return onDefaultParagraphStyle ? onDefaultParagraphStyle() : nullptr;
    }
    std::shared_ptr<FTObject> callXmlObjectCreate(pugi::xml_node element) override { return nullptr; }
    void callUnrecognizedXmlObject(pugi::xml_node element) override { ++unrecognized; }

    bool allowPictures = true;
    bool spellCheckWhileTyping = false;
    std::function<std::shared_ptr<FTParagraphStyle>()> onDefaultParagraphStyle;
    int unrecognized = 0;
};

// A document of its control, opened as the control opens it: one empty paragraph.
class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The document composes its lines, which measures text.
        FixedWidthMeasurer::installForProgram();
        doc = std::make_unique<FTDocument>(&control, QColor(255, 255, 255));
        control.document = doc.get();
        doc->deleteAll();
    }
    void TearDown() override { control.document = nullptr; }

    // Replaces the document by these paragraphs of plain text.
    void setParagraphs(const QStringList& texts) { doc->setText(texts.join(QChar(13))); }

    QStringList texts() const {
        QStringList list;
        for (int i = 0; i < doc->getParagraphCount(); ++i)
            list << doc->getParagraph(i)->getText(false);
        return list;
    }

    FTInsertionOffset at(int paragraph, int offset) {
        return FTInsertionOffset(doc.get(), paragraph, offset, false);
    }
    FTInsertionOffset caret() const { return doc->getInsertionOffset(); }
    void putCaret(int paragraph, int offset) { doc->setInsertionPoint(paragraph, offset, false); }

    std::shared_ptr<FTPicture> picture(int width, int height) {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        return std::make_shared<FTPicture>(&control, image, true, true);
    }

    // The paragraph's items in short: a run as its text ("_" when empty), T a tab, P a picture,
    // M a marker.
    static QString describe(const FTParagraph& p) {
        QStringList parts;
        for (int i = 0; i < p.getItemCount(); ++i) {
            const auto item = p.getItem(i);
            if (FTItemKinds::isRun(*item)) {
                const QString text = item->getText(false);
                parts << (text.isEmpty() ? QStringLiteral("_") : text);
            } else if (FTItemKinds::isTab(*item)) {
                parts << QStringLiteral("T");
            } else if (FTItemKinds::isPicture(*item)) {
                parts << QStringLiteral("P");
            } else {
                parts << QStringLiteral("M");
            }
        }
        return parts.join(QLatin1Char('|'));
    }

    // Every paragraph's absolute index is its position.
    void expectIndexesInStep() const {
        for (int i = 0; i < doc->getParagraphCount(); ++i)
            EXPECT_EQ(doc->getParagraph(i)->getAbsoluteIndex(), i);
    }

    DocumentTestControl control;
    std::unique_ptr<FTDocument> doc;
};
