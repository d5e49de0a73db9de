#pragma once

#include "support/FixedWidthMeasurer.h"
#include "support/QtPrinters.h"

#include "control/FTControlTimers.h"
#include "control/FTScrollbar.h"
#include "control/FormattedText.h"
#include "control/FormattedTextOwner.h"
#include "engine/document/FTDocument.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/paragraph/FTParagraph.h"
#include "engine/undo/FTCUndoManager.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// An owner that records the events it hears, in order, and answers what a test sets. It lends the
// control two scroll bars when asked to.
class RecordingOwner : public FormattedTextOwner {
public:
    QStringList log;
    int count(const QString& event) const { return static_cast<int>(log.count(event)); }
    void clearLog() { log.clear(); }
    // The log without the events not named.
    QStringList named(const QStringList& events) const {
        QStringList kept;
        for (const QString& event : log)
            if (events.contains(event))
                kept << event;
        return kept;
    }

    // Lent bars become the control's children and go with it.
    QPointer<FTScrollbar> horizontalBar;
    QPointer<FTScrollbar> verticalBar;
    std::function<std::unique_ptr<FTDocument>(FormattedText&)> onNewDocument;
    std::function<void(FormattedText&)> onOpen;
    std::function<void(FormattedText&)> onClose;
    std::function<bool(const QString&)> onKeyDown;
    std::function<void(QString&)> onKeyPress;
    std::function<QString(const FTBase&)> onXmlEncodeTag;
    std::function<void(FormattedText&, QPainter&, FTPage*, bool, double)> onPrePageDraw;
    std::vector<std::pair<int, int>> scrollChanges;
    std::vector<std::pair<FTInsertionOffset, FTInsertionOffset>> caretMoves;
    std::vector<QString> decodedTags;
    std::vector<QString> keysDown;

    FTScrollbar* GetHorizontalScrollbar(FormattedText&) override {
        log << QStringLiteral("GetHorizontalScrollbar");
        return horizontalBar.data();
    }
    FTScrollbar* GetVerticalScrollbar(FormattedText&) override {
        log << QStringLiteral("GetVerticalScrollbar");
        return verticalBar.data();
    }
    std::unique_ptr<FTDocument> NewDocument(FormattedText& control) override {
        log << QStringLiteral("NewDocument");
        return onNewDocument ? onNewDocument(control) : nullptr;
    }
    void Open(FormattedText& control) override {
        log << QStringLiteral("Open");
        if (onOpen)
            onOpen(control);
    }
    void Close(FormattedText& control) override {
        log << QStringLiteral("Close");
        if (onClose)
            onClose(control);
    }
    void GotFocus(FormattedText&) override { log << QStringLiteral("GotFocus"); }
    void LostFocus(FormattedText&) override { log << QStringLiteral("LostFocus"); }
    void TextChanged(FormattedText&) override { log << QStringLiteral("TextChanged"); }
    void SelectionChanged(FormattedText&) override { log << QStringLiteral("SelectionChanged"); }
    void ScrollChanged(FormattedText&, int y, int x) override {
        log << QStringLiteral("ScrollChanged");
        scrollChanges.emplace_back(y, x);
    }
    void InsertionPointChanged(FormattedText&, const FTInsertionOffset& previous,
                               const FTInsertionOffset& current) override {
        log << QStringLiteral("InsertionPointChanged");
        caretMoves.emplace_back(previous, current);
    }
    bool KeyDown(FormattedText&, const QString& key) override {
        log << QStringLiteral("KeyDown");
        keysDown.push_back(key);
        return onKeyDown ? onKeyDown(key) : false;
    }
    void KeyPress(FormattedText&, QString& key) override {
        log << QStringLiteral("KeyPress");
        if (onKeyPress)
            onKeyPress(key);
    }
    void PreDisplayDraw(FormattedText&, QPainter&) override { log << QStringLiteral("PreDisplayDraw"); }
    void PostDisplayDraw(FormattedText&, QPainter&) override { log << QStringLiteral("PostDisplayDraw"); }
    void Paint(FormattedText&, QPainter&) override { log << QStringLiteral("Paint"); }
    void PrePageDraw(FormattedText& control, QPainter& g, FTPage* page, bool printing,
                     double scale) override {
        if (onPrePageDraw)
            onPrePageDraw(control, g, page, printing, scale);
    }
    QString XmlEncodeTag(FormattedText&, const FTBase& object) override {
        return onXmlEncodeTag ? onXmlEncodeTag(object) : QString();
    }
    void XmlDecodeTag(FormattedText&, const QString& tag, FTBase&) override { decodedTags.push_back(tag); }
};

// The control with its protected state and steps in reach of the tests.
class TestControl : public FormattedText {
public:
    using FormattedText::filterKeys;
    void setPressInProgress(bool pressed) { inMouseDownEvent = pressed; }
    void requestScrollToCaret() { scrollToCaretFlag = true; }
    void clearScrollToCaret() { scrollToCaretFlag = false; }
};

// A control of a fixed size with the fixed-width measurer (10 pixels a character, lines as high as
// the font size), timers ticked by hand and a device pixel ratio of 1, lent two bars by its owner.
// Tests set design-time properties in configure() before open() and reach the document through doc().
class ControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        control = std::make_unique<TestControl>();
        control->setOwner(&owner);
        control->setTextMeasurer(&measurer);
        control->setTimersDrivenByHand(true);
        control->setDevicePixelRatioOverride(1.0);
        control->setDefaultFontSize(10);
        control->resize(600, 400);
    }
    void TearDown() override {
        control.reset();
        delete owner.horizontalBar;
        delete owner.verticalBar;
    }

    // Bars as an owner window would make them: 16 pixels thick.
    void lendScrollbars() {
        owner.horizontalBar = new FTScrollbar(Qt::Horizontal);
        owner.horizontalBar->resize(100, 16);
        owner.verticalBar = new FTScrollbar(Qt::Vertical);
        owner.verticalBar->resize(16, 100);
    }

    void open() {
        control->Event_Open();
        owner.clearLog();
    }

    FTDocument& doc() { return *control->getDoc(); }

    // A hidden widget hears of its new size only when shown: the control is told at once.
    void resizeTo(int width, int height) {
        control->resize(width, height);
        control->resize();
    }

    // Replaces the text (paragraphs separated by "\r") and composes.
    void setText(const QString& text) {
        // The document's own setText keeps the old selection, which may name paragraphs gone.
        doc().setSelectionRange();
        doc().setText(text);
        control->updateFull();
    }

    // The control as the screen shows it, at the ratio the control draws at.
    QImage render() {
        const double ratio = control->devicePixelRatioUsed();
        QImage image(QSize(qRound(control->width() * ratio), qRound(control->height() * ratio)),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::magenta);
        control->render(&image);
        image.setDevicePixelRatio(1.0);
        return image;
    }

    FixedWidthMeasurer measurer;
    RecordingOwner owner;
    std::unique_ptr<TestControl> control;
};

// An edit-view control with the focus, driven by key events.
class KeyTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        if (withScrollbars)
            lendScrollbars();
        control->setMode(EditViewMode);
        open();
        control->callGotFocus();
    }
    void key(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(control.get(), static_cast<Qt::Key>(qtKey), modifiers);
    }
    // Each character as a key press and release; QTest names only ASCII characters by key.
    void type(const QString& text) {
        for (const QChar c : text) {
            if (c.unicode() < 128) {
                QTest::keyClick(control.get(), c.toLatin1());
                continue;
            }
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(control.get(), &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(control.get(), &release);
        }
    }
    QString text() { return doc().getText(); }
    std::pair<int, int> caret() {
        const FTInsertionOffset at = doc().getInsertionOffset();
        return {at.paragraph, at.offset};
    }
    void select(int p1, int o1, int p2, int o2) { doc().selectSegment(p1, o1, p2, o2); }
    FTCUndoManager& undo() { return *control->getUndoManager(); }

    // Set by a fixture's constructor: the owner lends both bars.
    bool withScrollbars = false;
};
