#include "platform/DefaultButton.h"

#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

DefaultButton::DefaultButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {}

void DefaultButton::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    // The style draws the frame only where the focus came by the keyboard, as for any other control.
    if (!hasFocus() || !isDefault())
        return;
    QStyleOptionButton button;
    initStyleOption(&button);
    QStyleOptionFocusRect focus;
    focus.QStyleOption::operator=(button);
    focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &button, this);
    focus.backgroundColor = palette().color(QPalette::Button);
    QStylePainter painter(this);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
}

void showFocusFromTheStart(QWidget& dialog) {
    dialog.window()->setAttribute(Qt::WA_KeyboardFocusChange);
}
