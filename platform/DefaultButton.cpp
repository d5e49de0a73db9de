#include "platform/DefaultButton.h"

#include <QEvent>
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

namespace {

// Marks its window as one whose focus moved by the keyboard each time the window shows or becomes active, as
// the window system's activation starts it afresh.
class FocusShown final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate) {
            auto* window = static_cast<QWidget*>(watched);
            window->setAttribute(Qt::WA_KeyboardFocusChange);
            if (QWidget* focused = window->focusWidget())
                focused->update();
        }
        return false;
    }
};

} // namespace

void showFocusFromTheStart(QWidget& dialog) {
    QWidget* window = dialog.window();
    window->setAttribute(Qt::WA_KeyboardFocusChange);
    window->installEventFilter(new FocusShown(window));
}
