#pragma once

#include "support/FixedWidthMeasurer.h"
#include "support/HeadlessControl.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTCharacterStyle.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/items/FTPicture.h"
#include "engine/items/FTStyleRun.h"
#include "engine/items/FTTab.h"
#include "engine/layout/FTLine.h"
#include "engine/paragraph/FTItemKinds.h"
#include "engine/paragraph/FTParagraph.h"

#include <QImage>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

// A control with a settable typing style, measuring at 10 pixels per character.
class SelectionTestControl : public HeadlessControl {
public:
    std::shared_ptr<FTCharacterStyle> getCurrentStyleBinding() const override { return typingStyle; }
    bool ReadOnly() const override { return readOnly; }

    std::shared_ptr<FTCharacterStyle> typingStyle;
    bool readOnly = false;
};

// A document of its control opened as the control opens it, with helpers to lay out paragraphs of
// plain text or of given items, to compose their lines in a text column of a given width, and to
// read positions and runs back.
class SelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        control.measurer = &measurer;
        doc = std::make_unique<FTDocument>(&control, QColor(255, 255, 255));
        control.document = doc.get();
        doc->deleteAll();
        setColumn(1000.0);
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

    // Replaces the document by paragraphs of plain text; the caret goes to the start.
    void setParagraphs(const QStringList& texts) {
        doc->setText(texts.join(QChar(13)));
        for (int i = 0; i < doc->getParagraphCount(); ++i) {
            doc->getParagraph(i)->setBeforeSpace(0.0);
            doc->getParagraph(i)->setAfterSpace(0.0);
        }
    }

    // Replaces the items of a paragraph.
    void setItems(int paragraph, const FTParagraph::ItemList& list) {
        FTParagraph& p = *doc->getParagraph(paragraph);
        p.clearItems(-1);
        for (const auto& item : list)
            p.addObjectFast(item);
        p.makeDirty();
        p.updatePositions(true);
    }

    // Composes the lines of every paragraph at the column width.
    void composeLines() {
        for (int i = 0; i < doc->getParagraphCount(); ++i) {
            doc->getParagraph(i)->makeDirty();
            doc->getParagraph(i)->composeLines();
        }
    }

    std::shared_ptr<FTStyleRun> run(const QString& text) {
        return std::make_shared<FTStyleRun>(&control, text, true);
    }
    std::shared_ptr<FTStyleRun> boldRun(const QString& text) {
        auto r = run(text);
        r->bold = true;
        return r;
    }
    std::shared_ptr<FTTab> tab() { return std::make_shared<FTTab>(&control, true); }
    std::shared_ptr<FTPicture> picture(int width, int height) {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        return std::make_shared<FTPicture>(&control, image, true, true);
    }

    FTInsertionOffset at(int paragraph, int offset, bool bias = false) {
        return FTInsertionOffset(doc.get(), paragraph, offset, bias);
    }
    FTInsertionOffset caret() const { return doc->getInsertionOffset(); }
    void putCaret(int paragraph, int offset, bool bias = false) {
        doc->getInsertionPoint()->setInsertionPoint(paragraph, offset, true, bias);
    }

    std::pair<FTInsertionOffset, FTInsertionOffset> range() const {
        FTInsertionOffset start(doc.get());
        FTInsertionOffset end(doc.get());
        doc->getSelectionRange(start, end);
        return {start, end};
    }

    // The runs of a paragraph as "text" or "text*" when bold.
    QString describe(int paragraph) const {
        QStringList parts;
        const FTParagraph& p = *doc->getParagraph(paragraph);
        for (int i = 0; i < p.getItemCount(); ++i) {
            const auto item = p.getItem(i);
            if (FTStyleRun* r = FTItemKinds::asRun(item)) {
                if (r->getLength() == 0)
                    continue;
                parts << r->getText(false) + (r->bold ? QStringLiteral("*") : QString());
            } else if (FTItemKinds::isTab(*item)) {
                parts << QStringLiteral("T");
            } else {
                parts << QStringLiteral("P");
            }
        }
        return parts.join(QLatin1Char('|'));
    }

    SelectionTestControl control;
    FixedWidthMeasurer measurer;
    std::unique_ptr<FTDocument> doc;
};

// "(paragraph, offset)" of a position, for readable failures.
inline std::pair<int, int> po(const FTInsertionOffset& p) {
    return {p.paragraph, p.offset};
}
