#include "control/FTScrollbar.h"

#include "control/FormattedText.h"

FTScrollbar::FTScrollbar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent), horizontalScroll(orientation == Qt::Horizontal) {
    // The value tells the display where to stand; a value set from code moves it too.
    connect(this, &QScrollBar::valueChanged, this, &FTScrollbar::Event_ValueChanged);
}

FTScrollbar::~FTScrollbar() = default;

void FTScrollbar::setTarget(FormattedText* control) {
    target = control;
}

FormattedText* FTScrollbar::getTarget() const {
    return target.data();
}

void FTScrollbar::Event_Open() {
    horizontalScroll = height() < width();
    setOrientation(horizontalScroll ? Qt::Horizontal : Qt::Vertical);
    emit opened();
}

void FTScrollbar::Event_Close() {
    emit closed();
    target = nullptr;
}

void FTScrollbar::Event_ValueChanged(int newValue) {
    // A bar without a control (not yet bound, or its control gone) moves nothing.
    if (FormattedText* control = target.data()) {
        if (horizontalScroll)
            control->hScroll(newValue);
        else
            control->vScroll(newValue);
    }
    emit valueChangedAfterScroll();
}
