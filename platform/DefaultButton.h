#pragma once

#include <QPushButton>

// A dialog's button whose keyboard focus shows while it is the default. This desktop's style draws a default
// button and a focused one with the same outline, so Tab onto the default button (or onto a button that
// becomes the default as it takes the focus, as a question's buttons do) would change nothing on the screen;
// this one draws the style's focus frame inside its outline while it has the focus. Which button is the
// default stays the dialog's choice (setDefault).
class DefaultButton : public QPushButton {
public:
    explicit DefaultButton(const QString& caption, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Lets the controls of a dialog draw their focus from its first showing on. The style draws a focus frame
// only once the focus has moved by the keyboard in that window, so a dialog opened from the keyboard would
// show none on the control it gives the focus to, and the author would not see where Space or a typed key
// acts.
void showFocusFromTheStart(QWidget& dialog);
