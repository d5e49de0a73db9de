#pragma once

#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTScrollbarServices.h"

#include <QColor>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class FTDocument;
class FTTextMeasurer;

// A scroll bar without a widget: a settable range and value, and a record of every value set. It
// takes values as given, so a test sees whether the engine kept them within the range itself.
class HeadlessScrollbar : public FTScrollbarServices {
public:
    int scrollMaximum() const override { return maximum; }
    int scrollValue() const override { return value; }
    void setScrollValue(int newValue) override {
        value = newValue;
        valuesSet.push_back(newValue);
    }

    int maximum = 100;
    int value = 0;
    std::vector<int> valuesSet;
};

// An editing control without a window for engine tests: plain settable state for the services,
// optional handlers for the owner events, and a record of what the engine raised. It owns nothing:
// the document and the measurer are lent by the test.
class HeadlessControl : public FTControlServices {
public:
    HeadlessControl();
    ~HeadlessControl() override;

    FTDocument* getDoc() const override { return document; }
    double getScale() const override { return scale; }
    double getDisplayScale() const override { return displayScale; }
    void setScale(double newScale, bool relayout) override;
    double GetResolution() const override { return resolution; }
    HeadlessScrollbar* getVScrollbar() const override { return vScrollbar; }
    bool getFocusState() const override { return focused; }
    int getMode() const override { return mode; }

    void update() override { ++deferredUpdates; }
    void update(bool compose, bool redraw) override;
    bool setInhibitUpdates(bool inhibit) override;

    QString DefaultFont() const override { return defaultFont; }
    int DefaultFontSize() const override { return defaultFontSize; }

    bool ShowInvisibles() const override { return showInvisibles; }
    bool ShowPilcrows() const override { return showPilcrows; }
    QColor InvisiblesColor() const override { return invisiblesColor; }
    bool AllowBackgroundUpdates() const override { return allowBackgroundUpdates; }
    bool InhibitSelections() const override { return inhibitSelections; }
    Qt::CursorShape getMouseCursor() const override { return cursor; }
    void setMouseCursor(Qt::CursorShape shape) override { cursor = shape; }

    const FTTextMeasurer& getTextMeasurer() const override;

    QString callXmlEncodeTag(const FTBase& object) override;
    void callXmlDecodeTag(const QString& tagText, FTBase& object) override;
    void callInsertionPointChangedEvent(FTInsertionOffset previous, FTInsertionOffset current) override;
    void callSelectionChangedEvent() override { ++selectionChangedEvents; }
    std::vector<FTSpellCheckWord> callSpellCheckParagraphEvent(const QString& text) override;
    bool checkPicture(FTPicture* picture) override;

    // Settable state.
    FTDocument* document = nullptr;
    double scale = 1.0;
    double displayScale = 1.0;
    double resolution = 72.0;
    bool focused = false;
    int mode = 2; // edit view, as the Markdown editor uses
    QString defaultFont = QStringLiteral("Monaco");
    int defaultFontSize = 12;
    bool showInvisibles = false;
    bool showPilcrows = false;
    QColor invisiblesColor = QColor(0, 0, 0);
    bool allowBackgroundUpdates = true;
    bool inhibitSelections = false;
    // The vertical scroll bar lent by the test; none means the control has no bar.
    HeadlessScrollbar* vScrollbar = nullptr;
    Qt::CursorShape cursor = Qt::ArrowCursor;
    // The control's own measurer; none means the program-wide one.
    const FTTextMeasurer* measurer = nullptr;

    // Owner event handlers; an empty one means the owner does not handle the event.
    std::function<QString(const FTBase&)> onXmlEncodeTag;
    std::function<void(const QString&, FTBase&)> onXmlDecodeTag;
    std::function<std::vector<FTSpellCheckWord>(const QString&)> onSpellCheckParagraph;
    std::function<bool(FTPicture*)> onInsertImage;

    // What the engine raised.
    int deferredUpdates = 0;
    std::vector<std::pair<bool, bool>> immediateUpdates;
    bool inhibitUpdates = false;
    std::vector<std::pair<FTInsertionOffset, FTInsertionOffset>> insertionPointChanges;
    int selectionChangedEvents = 0;
};
