#pragma once

#include "dialogs/InfoWindowContent.h"

#include <QDialog>

#include <chrono>

class CenterPictCanvas;
class QLabel;
class QTimer;

// The borderless window shown first at start-up (and by the About command with Alt held): version, build
// date, author logo and application icon. Its wait ends when its period has run out, or at the first key (a
// modifier alone is none) or mouse press. Shown by the About command it then closes, and is destroyed with its
// timer. At start-up it stays on the screen after its wait, holding the keyboard, until whoever started it
// closes it: the window manager gives the focus back to another program's window when the last window of
// this one goes, and what the author typed on would land there until the document window came up.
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
    // Shows `splash` (none: the open splash screen, or a new one) and returns once its wait has ended,
    // leaving it on the screen for the caller to close; none when it was closed meanwhile.
    static SplashScreen* waitAtStart(SplashScreen* splash = nullptr);

    QLabel* versionLabel() const { return Label1; }
    CenterPictCanvas* authorLogoCanvas() const { return Canvas2; }
    CenterPictCanvas* iconCanvas() const { return Canvas1; }

signals:
    void waitEnded();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void endWait();

    bool standsAfterWait = false;
    bool waiting = true;
    QLabel* Label1;
    CenterPictCanvas* Canvas2;
    QLabel* Label3;
    CenterPictCanvas* Canvas1;
    QLabel* Label2;
    QTimer* Timer1;
};
