#pragma once

#include "dialogs/InfoWindowContent.h"

#include <QDialog>

#include <chrono>

class CenterPictCanvas;
class QLabel;
class QTimer;

// The borderless window shown first at start-up (and by the About command with Alt held): version, build
// date, author logo and application icon. It closes itself when its period has run out, or at the first key
// (a modifier alone is none) or mouse press, and is destroyed with its timer when it closes.
class SplashScreen : public QDialog {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultPeriod{1500};

    // The timer starts now, not when the window is shown.
    explicit SplashScreen(InfoWindowContent content = InfoWindowContent::shipped(),
                          std::chrono::milliseconds period = defaultPeriod, QWidget* parent = nullptr);

    // The open splash screen, or a new one.
    static SplashScreen* instance();
    // Shows the splash screen modally and returns once it has closed.
    static void showModal();

    QLabel* versionLabel() const { return Label1; }
    CenterPictCanvas* authorLogoCanvas() const { return Canvas2; }
    CenterPictCanvas* iconCanvas() const { return Canvas1; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QLabel* Label1;
    CenterPictCanvas* Canvas2;
    QLabel* Label3;
    CenterPictCanvas* Canvas1;
    QLabel* Label2;
    QTimer* Timer1;
};
