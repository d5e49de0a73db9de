#pragma once

#include <QPushButton>

// A dialog's default button whose keyboard focus shows. This desktop's style draws a default button and a
// focused one with the same outline, so Tab onto the default button changed nothing on the screen; this one
// draws the style's focus frame inside its outline while it has the focus.
class DefaultButton : public QPushButton {
public:
    explicit DefaultButton(const QString& caption, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
