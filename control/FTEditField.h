#pragma once

#include "control/FormattedText.h"

// The editing control preset as a plain field: always in edit view with a thin margin, without
// pilcrows and without a horizontal scroll bar. It raises its own Open to the owner once that set-up
// is in place; the owner's GetHorizontalScrollbar is never asked.
class FTEditField : public FormattedText {
    Q_OBJECT
public:
    static constexpr double kMargin = 0.06;

    explicit FTEditField(QWidget* parent = nullptr);

protected:
    void raiseOpen() override;
    FTScrollbar* raiseGetHorizontalScrollbar() override;
};
