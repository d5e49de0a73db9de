#pragma once

#include <QAction>
#include <QPointer>

#include <functional>

// The six Edit items an editing control works while it has the focus, handed to it by the window
// that holds it (the control knows no menu bar). The menu model keeps each item's auto-enable
// setting; autoEnable and setAutoEnable read and set it. An item left out is skipped, and without
// the two functions the control leaves auto-enable alone.
struct FTEditMenuItems {
    QPointer<QAction> undo;
    QPointer<QAction> redo;
    QPointer<QAction> cut;
    QPointer<QAction> copy;
    QPointer<QAction> paste;
    QPointer<QAction> clear;
    std::function<bool(const QAction*)> autoEnable;
    std::function<void(QAction*, bool)> setAutoEnable;
};
