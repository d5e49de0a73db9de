/*
 * Builds a top-level window holding an edit field with a fixed editing configuration and a small
 * text area below it. The field gets its settings first and is opened as the constructor's last
 * step. Each resize event then stretches the field to keep its distances to the four edges, while
 * the text area keeps the geometry it was given.
 */
#include "control/FTCConverterWindow.h"

#include "control/FTEditField.h"

#include <QResizeEvent>
#include <QTextEdit>

#include <algorithm>

namespace {

// The field keeps these distances to the window's four edges.
constexpr int kFieldLeft = 20;
constexpr int kFieldTop = 14;
constexpr int kFieldRight = 20;
constexpr int kFieldBottom = 183;

} // namespace

FTCConverterWindow::FTCConverterWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("FTC Converter"));
    resize(300, 300);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);

    target = new FTEditField(this);
    // The size agrees with the edge distances at the initial 300 by 300 pixels: 300 - 20 - 20 =
    // 260 wide and 300 - 14 - 183 = 103 high.
    target->setGeometry(kFieldLeft, kFieldTop, 260, 103);
    target->setEditViewPrintMargin(0.5);
    target->setDefaultTabStop(0.5);
    target->setDefaultFont(QStringLiteral("Arial"));
    target->setDefaultFontSize(12);
    target->setMode(PageViewMode);
    target->setAllowPictures(true);
    target->setAllowBackgroundUpdates(true);
    target->setDragAndDrop(true);
    target->setDrawControlBorder(true);
    target->setInhibitSelections(false);
    target->setShowInvisibles(false);
    target->setShowPilcrows(false);
    target->setShowMarginGuides(false);
    target->setSpellCheckWhileTyping(false);
    target->setUndoLimit(128);
    target->setFocusPolicy(Qt::TabFocus);

    textArea = new QTextEdit(this);
    textArea->setGeometry(100, 154, 100, 100);
    textArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textArea->setTabChangesFocus(true);
    setTabOrder(target, textArea);

    // The window is never shown, so the field is opened here rather than when it appears.
    target->Event_Open();
}

FTCConverterWindow::~FTCConverterWindow() = default;

void FTCConverterWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A small window would make the differences negative, so they stop at zero: at the minimum of
    // 64 by 64 the field is 24 wide and 0 high.
    target->setGeometry(kFieldLeft, kFieldTop, std::max(width() - kFieldLeft - kFieldRight, 0),
                        std::max(height() - kFieldTop - kFieldBottom, 0));
}
