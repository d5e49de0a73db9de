#pragma once

#include "engine/foundation/FTScrollbarServices.h"

#include <QPointer>
#include <QScrollBar>

class FormattedText;

// A scroll bar that an owner window lends to an editing control. Its value is the control's scroll
// position in display-picture pixels; a change of value, from the user or from code, moves the
// control's display through hScroll or vScroll. The control places, sizes, shows and hides it; the
// owner gives its minimum (0), line step and tracking.
class FTScrollbar : public QScrollBar, public FTScrollbarServices {
    Q_OBJECT
public:
    explicit FTScrollbar(Qt::Orientation orientation, QWidget* parent = nullptr);
    ~FTScrollbar() override;

    // Binds the bar to the control it scrolls (none: a change of value moves nothing).
    void setTarget(FormattedText* control);
    FormattedText* getTarget() const;
    bool isHorizontalScroll() const { return horizontalScroll; }

    // The bar's opening: a bar lower than it is wide scrolls horizontally, any other (a square one
    // included) vertically; its orientation follows.
    void Event_Open();
    // The bar's closing: it forgets its control.
    void Event_Close();

    int scrollMaximum() const override { return maximum(); }
    int scrollValue() const override { return value(); }
    void setScrollValue(int newValue) override { setValue(newValue); }

signals:
    // The bar's own events, for the window that places it.
    void opened();
    void closed();
    void valueChangedAfterScroll();

private:
    void Event_ValueChanged(int newValue);

    bool horizontalScroll = false;
    QPointer<FormattedText> target;
};
