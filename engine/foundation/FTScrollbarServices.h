#pragma once

// What the engine asks of a scroll bar that the editing control scrolls its display with. The
// control's own scroll bar widget implements it; the engine sees no widget. Values are pixels at
// the control's scale.
class FTScrollbarServices {
public:
    virtual ~FTScrollbarServices() = default;

    virtual int scrollMaximum() const = 0;
    virtual int scrollValue() const = 0;
    // Moves the display to the given scroll position.
    virtual void setScrollValue(int value) = 0;
};
