/*
 * Shows the start-up picture window and ends its wait once, through endWait, whether the timer, a
 * key or a mouse press comes first. What follows depends on standsAfterWait: set by waitAtStart,
 * it makes endWait emit waitEnded and leave the window up; otherwise the window closes and, by its
 * attribute, deletes itself.
 */
#include "dialogs/SplashScreen.h"

#include "dialogs/CenterPictCanvas.h"
#include "platform/KeyState.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

SplashScreen::SplashScreen(InfoWindowContent content, std::chrono::milliseconds period, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    InfoWindowStyle::paintWhite(this);
    setFixedSize(600, 400);

    Label1 = new QLabel(splashVersionText(content.version, content.built), this);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setFont(InfoWindowStyle::small(font()));

    Canvas2 = new CenterPictCanvas(this);
    Canvas2->setFixedSize(360, 50);
    // Calling an empty std::function throws, so content without a picture function gives an empty
    // image.
    Canvas2->thePict = content.authorLogo ? content.authorLogo() : QImage();

    Label3 = new QLabel(tr("A basic Markdown editor for Quorvel Magazine authors"), this);
    Label3->setWordWrap(true);
    QFont bold = font();
    bold.setBold(true);
    Label3->setFont(bold);

    Canvas1 = new CenterPictCanvas(this);
    Canvas1->setFixedSize(560, 260);
    Canvas1->thePict = content.appIcon ? content.appIcon() : QImage();

    Label2 = new QLabel(tr("Copyright \u00a9 %1 Quorvel Magazine").arg(content.built.year()), this);
    Label2->setFont(InfoWindowStyle::small(font()));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 12, 20, 8);
    layout->setSpacing(4);
    layout->addWidget(Label1);
    layout->addWidget(Canvas2, 0, Qt::AlignHCenter);
    layout->addWidget(Label3);
    layout->addWidget(Canvas1, 0, Qt::AlignHCenter);
    layout->addStretch();
    layout->addWidget(Label2);

    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(period);
    connect(Timer1, &QTimer::timeout, this, &SplashScreen::endWait);
    Timer1->start();
}

namespace {
// Turns null when the window deletes itself, so that instance() then makes a new one.
QPointer<SplashScreen> openSplash;
}

SplashScreen* SplashScreen::instance() {
    if (!openSplash)
        openSplash = new SplashScreen();
    return openSplash;
}

void SplashScreen::showModal() {
    // exec() deletes the window on its way out, because it deletes itself on closing.
    instance()->exec();
}

SplashScreen* SplashScreen::waitAtStart(SplashScreen* shown) {
    const QPointer<SplashScreen> splash = shown ? shown : instance();
    // Set before the window is shown, since endWait reads it to choose between signalling and
    // closing.
    splash->standsAfterWait = true;
    QEventLoop wait;
    connect(splash, &SplashScreen::waitEnded, &wait, &QEventLoop::quit);
    // A window closed during the wait never emits waitEnded; its destruction ends the loop
    // instead, and the guarded pointer returned is then null.
    connect(splash, &QObject::destroyed, &wait, &QEventLoop::quit);
    splash->show();
    // The timer runs from construction, so the wait may be over already; the loop would then miss
    // its signal.
    if (splash && splash->waiting)
        wait.exec();
    return splash;
}

void SplashScreen::endWait() {
    if (!waiting)
        return;
    waiting = false;
    Timer1->stop();
    if (standsAfterWait)
        emit waitEnded();
    else
        close();
}

void SplashScreen::keyPressEvent(QKeyEvent* event) {
    // A modifier alone is no key yet: Ctrl+End ends the wait at End, which then goes on with its Ctrl.
    if (!isModifierAlone(event->key()))
        endWait();
    // QDialog's own handler is not called, so Escape ends the wait like another key and does not
    // reject the dialog.
    event->ignore();
}

void SplashScreen::mousePressEvent(QMouseEvent* event) {
    endWait();
    event->ignore();
}
