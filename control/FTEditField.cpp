/*
 * The preset goes in from raiseOpen, when Event_Open has already built and composed the document.
 */
#include "control/FTEditField.h"

FTEditField::FTEditField(QWidget* parent) : FormattedText(parent) {}

void FTEditField::raiseOpen() {
    setEditViewMode(kMargin);
    setShowPilcrows(false);
    FormattedText::raiseOpen();
}

FTScrollbar* FTEditField::raiseGetHorizontalScrollbar() {
    return nullptr;
}
