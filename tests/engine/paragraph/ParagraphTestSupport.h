/*
 * Supplies the surroundings in which paragraph tests run: a control and a document with settable
 * answers, factories for paragraphs and items, and checks of the resulting item list. A test
 * usually builds items, places them with setItems, edits the paragraph and then reads it through
 * describe, positionsTile or inNormalForm. Paragraphs from docParagraph reach the fake document,
 * those from paragraph do not. Control and document are handed out as raw pointers to fixture
 * members, so nothing built here may outlive its test.
 */
#pragma once

#include "support/FixedWidthMeasurer.h"
#include "support/HeadlessControl.h"
#include "support/QtPrinters.h"

#include "engine/foundation/FTParagraphStyle.h"
#include "engine/items/FTPicture.h"
#include "engine/items/FTStyleRun.h"
#include "engine/items/FTTab.h"
#include "engine/paragraph/FTParagraph.h"
#include "engine/paragraph/FTParagraphDocumentServices.h"
#include "engine/paragraph/FTTabStop.h"

#include <QImage>
#include <QStringList>
#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

// A control whose picture and spelling switches the test sets.
class ParagraphTestControl : public HeadlessControl {
public:
    // Read from the field at each call, so a test can flip the switch between two steps and the
    // next question gets the new answer.
    bool AllowPictures() const override { return allowPictures; }
    bool SpellCheckWhileTyping() const override { return spellCheckWhileTyping; }
    std::shared_ptr<FTObject> callXmlObjectCreate(pugi::xml_node element) override {
        // Without a hook the answer is null, which leads the reader to report the element as
        // unrecognized.
        return onXmlObjectCreate ? onXmlObjectCreate(element) : nullptr;
    }
    void callUnrecognizedXmlObject(pugi::xml_node element) override { ++unrecognized; }

    bool allowPictures = true;
    bool spellCheckWhileTyping = false;
    std::function<std::shared_ptr<FTObject>(pugi::xml_node)> onXmlObjectCreate;
    int unrecognized = 0;
};

// What a paragraph asks of its document, as plain settable state.
class FakeParagraphDocument : public FTParagraphDocumentServices {
public:
    void setDirtyParagraph(int index) override {
        // Indexes outside 0 to paragraphCount - 1 are dropped: with the default of 10, index 10
        // leaves no trace. The set keeps an index once however often it is marked.
        if (index >= 0 && index < paragraphCount)
            dirty.insert(index);
    }
    // An unknown id yields the default style, so a caller cannot tell it from a hit. The result is
    // null when the test has set no default.
    std::shared_ptr<FTParagraphStyle> getParagraphStyle(int id) const override {
        for (const auto& style : styles) {
            if (style->getId() == id)
                return style;
        }
        return defaultStyle;
    }
    std::shared_ptr<FTParagraphStyle> getParagraphStyleByName(const QString& name) const override {
        for (const auto& style : styles) {
            // Names match regardless of case, and the first match in list order wins.
            if (style->getStyleName().compare(name, Qt::CaseInsensitive) == 0)
                return style;
        }
        return defaultStyle;
    }
    double getMarginWidth() const override { return marginWidth; }
    // Returns the live vector, so stops added after a paragraph was made can still reach it.
    const std::vector<std::shared_ptr<FTTabStop>>& getDefaultTabStops() const override {
        return defaultStops;
    }

    int paragraphCount = 10;
    std::set<int> dirty;
    std::vector<std::shared_ptr<FTParagraphStyle>> styles;
    std::shared_ptr<FTParagraphStyle> defaultStyle;
    double marginWidth = 6.5;
    std::vector<std::shared_ptr<FTTabStop>> defaultStops;
};

// A paragraph that reaches the fake document.
class DocParagraph : public FTParagraph {
public:
    // The pointer is stored only after the FTParagraph constructor has finished, and until then a
    // virtual call does not reach the override below. Nothing of the fake document can therefore
    // flow in during construction; tests that need a style's values call setParagraphStyle
    // afterwards.
    DocParagraph(FTControlServices* control, int index, int styleId, FakeParagraphDocument* document)
        : FTParagraph(control, index, styleId), document(document) {}

protected:
    FTParagraphDocumentServices* paragraphDocument() const override { return document; }

private:
    FakeParagraphDocument* document;
};

class ParagraphTest : public ::testing::Test {
protected:
    // Editing measures the runs it touches. Run alone, a test finds no measurer that an earlier test
    // left installed; one installed already is kept, so that a whole run measures as before.
    ParagraphTest() {
        if (!FTTextMeasurer::hasProgram())
            FixedWidthMeasurer::installForProgram();
    }

    std::shared_ptr<FTParagraph> paragraph(int index = 0) {
        return std::make_shared<FTParagraph>(&control, index, 0);
    }
    std::shared_ptr<DocParagraph> docParagraph(int index = 0, int styleId = 0) {
        return std::make_shared<DocParagraph>(&control, index, styleId, &document);
    }

    std::shared_ptr<FTStyleRun> run(const QString& text) {
        return std::make_shared<FTStyleRun>(&control, text, true);
    }
    std::shared_ptr<FTStyleRun> boldRun(const QString& text) {
        auto r = run(text);
        r->bold = true;
        return r;
    }
    // An empty run with its save state set, which inNormalForm lets stand in places where another
    // empty run would count as a leftover.
    std::shared_ptr<FTStyleRun> savedEmptyRun() {
        auto r = run(QString());
        r->setSaveState(true);
        return r;
    }
    std::shared_ptr<FTTab> tab() { return std::make_shared<FTTab>(&control, true); }
    std::shared_ptr<FTMarker> marker() { return std::make_shared<FTMarker>(&control, 7); }
    std::shared_ptr<FTPicture> picture() {
        QImage image(4, 3, QImage::Format_ARGB32);
        // QImage leaves new pixels uninitialised, so the fill gives every test picture the same
        // content.
        image.fill(Qt::red);
        return std::make_shared<FTPicture>(&control, image, true, true);
    }

    // Replaces the paragraph's items by these, positions current.
    static void setItems(FTParagraph& p, const FTParagraph::ItemList& list) {
        // No normalising call is made here, so a test can set up lists that are not in normal
        // form, such as one ending in a picture. Positions are updated last, once all the items
        // are in.
        p.clearItems(-1);
        for (const auto& item : list)
            p.addObjectFast(item);
        p.makeDirty();
        p.updatePositions(true);
    }

    // The item list in short: a run as its text ("_" when empty), T a tab, P a picture, M a marker.
    static QString describe(const FTParagraph& p) {
        QStringList parts;
        for (int i = 0; i < p.getItemCount(); ++i) {
            const auto item = p.getItem(i);
            // A run's text goes in unquoted, so a run reading "T", "P" or "_", or one with a
            // comma, looks like something else. Choose lower-case letters for test runs.
            if (auto* r = dynamic_cast<FTStyleRun*>(item.get()))
                parts << (r->getLength() == 0 ? QStringLiteral("_") : r->getText(false));
            else if (dynamic_cast<FTTab*>(item.get()))
                parts << QString(item->getLength(), QLatin1Char('T')); // tabs side by side are one item
            else if (dynamic_cast<FTPicture*>(item.get()))
                parts << QStringLiteral("P");
            else if (dynamic_cast<FTMarker*>(item.get()))
                parts << QStringLiteral("M");
            else
                parts << QStringLiteral("?");
        }
        return parts.join(QLatin1Char(','));
    }

    // Gives null when the item is not a run. The pointer owns nothing and stays good only while
    // the paragraph holds the item, so fetch it again after an edit.
    static FTStyleRun* runAt(const FTParagraph& p, int index) {
        return dynamic_cast<FTStyleRun*>(p.getItem(index).get());
    }

    ParagraphTestControl control;
    FakeParagraphDocument document;
};

// Whether the items' stored positions tile the paragraph from 1, in item order.
inline ::testing::AssertionResult positionsTile(const FTParagraph& p) {
    // For "ab", a tab and "cd" the items must lie at 1..2, 3..3 and 4..5, which leaves 6 as the
    // next start and 5 as the length. An empty run ends one before its start, for example 6..5.
    int expected = 1;
    for (int i = 0; i < p.getItemCount(); ++i) {
        const auto item = p.getItem(i);
        if (item->getStartPosition() != expected ||
            item->getEndPosition() != expected + item->getLength() - 1)
            return ::testing::AssertionFailure() << "item " << i << " at " << item->getStartPosition() << ".."
                                                 << item->getEndPosition() << ", expected start " << expected;
        expected += item->getLength();
    }
    if (expected - 1 != p.getLength())
        return ::testing::AssertionFailure()
               << "items end at " << expected - 1 << ", length " << p.getLength();
    return ::testing::AssertionSuccess();
}

// The normal form that normalisation promises.
inline ::testing::AssertionResult inNormalForm(const FTParagraph& p) {
    const int count = p.getItemCount();
    if (count < 1)
        return ::testing::AssertionFailure() << "no items";
    // Both helpers answer "no" beyond either end, so the neighbour checks below need no bounds
    // tests of their own.
    auto runAt = [&](int i) {
        return i >= 0 && i < count ? dynamic_cast<FTStyleRun*>(p.getItem(i).get()) : nullptr;
    };
    auto pictureAt = [&](int i) {
        return i >= 0 && i < count && dynamic_cast<FTPicture*>(p.getItem(i).get()) != nullptr;
    };
    for (int i = 1; i < count; ++i) {
        if (runAt(i) && runAt(i - 1) && runAt(i)->isSameStyle(*runAt(i - 1)))
            return ::testing::AssertionFailure()
                   << "items " << i - 1 << " and " << i << " are runs of one style";
    }
    if (pictureAt(0) || pictureAt(count - 1))
        return ::testing::AssertionFailure() << "a picture stands at an end";
    for (int i = 0; i < count; ++i) {
        FTStyleRun* r = runAt(i);
        if (!r || r->getLength() != 0 || r->isSaved())
            continue;
        const bool prevRun = runAt(i - 1) != nullptr;
        const bool nextRun = runAt(i + 1) != nullptr;
        // An empty run has to go when a run beside it makes it needless: at an end next to a run,
        // between two runs, or between a run and a picture. It may stay as the only item, between
        // two pictures, next to a tab, or at an end beside a picture, where it keeps the picture
        // off the end.
        if ((i == 0 && nextRun) || (i == count - 1 && prevRun) || (prevRun && nextRun) ||
            (prevRun && pictureAt(i + 1)) || (pictureAt(i - 1) && nextRun))
            return ::testing::AssertionFailure() << "empty run " << i << " should have gone";
    }
    return positionsTile(p);
}
