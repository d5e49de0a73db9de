/*
 * Checks the splash screen and the about box: the version text they print, the pictures and
 * licence they hold, and the ways they close. Tests build a window from `content()`, which gives
 * one plain picture per logo, or from `nothingShipped()`, whose pictures are null and whose
 * licence function throws. A closed window destroys itself, so the tests watch it through a
 * QPointer and take a null pointer as proof that it is gone. `runSplash` queues the test's action
 * before it enters the modal event loop, because nothing after `exec()` runs until the splash has
 * closed.
 */
#include "dialogs/AboutBox.h"
#include "dialogs/AppVersion.h"
#include "dialogs/CenterPictCanvas.h"
#include "dialogs/SplashScreen.h"
#include "platform/IOFailure.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Beta, Development and Alpha add b, d and a to the number, while Final and the raw stage 7 add
// nothing. The parts are neither padded nor cut, so {1, 10, 123} prints as 1.10.123.
TEST(VersionText, NumbersStageAndBuildDate) {
    const QDate built(2024, 3, 7);
    const struct {
        AppVersion version;
        const char* splash;
    } cases[] = {
        {{2, 1, 0, AppVersion::Beta}, "Version 2.1.0b \u2014 2024-03-07"},
        {{2, 1, 0, AppVersion::Development}, "Version 2.1.0d \u2014 2024-03-07"},
        {{2, 1, 0, AppVersion::Alpha}, "Version 2.1.0a \u2014 2024-03-07"},
        {{2, 1, 0, AppVersion::Final}, "Version 2.1.0 \u2014 2024-03-07"},
        {{2, 1, 0, 7}, "Version 2.1.0 \u2014 2024-03-07"},
        {{1, 10, 123, AppVersion::Final}, "Version 1.10.123 \u2014 2024-03-07"},
    };
    // The dash takes several bytes in a narrow literal, so the expected text is decoded as UTF-8;
    // read as Latin-1 it would become several characters and never match.
    for (const auto& [version, splash] : cases)
        EXPECT_EQ(splashVersionText(version, built), QString::fromUtf8(splash));
    EXPECT_EQ(aboutVersionText({2, 1, 0, AppVersion::Beta}, built),
              QStringLiteral("Version 2.1.0b\n2024-03-07"));
    // The year is padded to four digits, so 987 prints as 0987.
    EXPECT_EQ(splashVersionText({2, 1, 0, AppVersion::Beta}, QDate(987, 12, 31)),
              QStringLiteral("Version 2.1.0b \u2014 0987-12-31"));
}

TEST(VersionText, TheRunningVersionIsTheBuildsOwn) {
    // These values change with each build, so only their bounds can be tested.
    const AppVersion running = AppVersion::running();
    EXPECT_GE(running.stage, 0);
    EXPECT_TRUE(buildDate().isValid());
    // Whole days are compared, so a build made earlier today passes.
    EXPECT_LE(buildDate().date(), QDate::currentDate());
    EXPECT_GE(buildDate().date(), QDate(2024, 1, 1));
}

QImage picture(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// The three pictures differ in size, so a size check on a canvas also shows that it got the right
// one: 400 by 200 for the magazine logo, 512 by 512 for the icon and 300 by 40 for the author's
// logo. Pictures and licence are functions, which lets a test put a failing one in their place.
InfoWindowContent content() {
    return {[] { return picture(400, 200, Qt::red); },  [] { return picture(512, 512, Qt::blue); },
            [] { return picture(300, 40, Qt::green); }, [] { return QStringLiteral("<p>Licence</p>"); },
            AppVersion{2, 1, 0, AppVersion::Beta},      QDate(2024, 3, 7)};
}

InfoWindowContent nothingShipped() {
    // Starting from the full content keeps the version and the date valid, so only the pictures
    // and the licence are missing.
    InfoWindowContent missing = content();
    missing.magazineLogo = missing.appIcon = missing.authorLogo = [] { return QImage(); };
    // The return type has to be written out: a lambda that only throws would be deduced as
    // returning void and could not stand in for one that gives a QString.
    missing.licence = []() -> QString { throw IOFailure(1, "unreadable"); };
    return missing;
}

// Shows the splash screen modally and does `act` once it is up; fails the test if it never closes.
QPointer<SplashScreen> runSplash(SplashScreen* splash, const std::function<void(SplashScreen*)>& act) {
    // The window is destroyed as it closes, so after `exec()` the raw pointer may dangle. Only
    // this guard may be used from then on, and callers test it for null.
    QPointer<SplashScreen> guard(splash);
    // The action waits in the queue until `exec()` starts the event loop, so it finds the window
    // up. With the splash as the timer's context, the action is dropped if the window goes first.
    QTimer::singleShot(0, splash, [splash, act] { act(splash); });
    QTimer failsafe;
    failsafe.setSingleShot(true);
    bool forced = false;
    // Capturing locals by reference works because `failsafe` is itself a local: its connection
    // ends with this function. Closing through `done(0)` lets `exec()` return, and `forced` then
    // turns the rescue into a test failure.
    QObject::connect(&failsafe, &QTimer::timeout, [&] {
        forced = true;
        if (guard)
            guard->done(0);
    });
    failsafe.start(10000);
    splash->exec();
    EXPECT_FALSE(forced) << "the splash screen did not close by itself";
    return guard;
}

TEST(SplashScreenWindow, ShowsTheVersionOnOneLineAndThePictures) {
    // A period of one hour cannot run out during the test, so only the queued `close()` can end
    // the dialog.
    auto* splash = new SplashScreen(content(), 1h);
    EXPECT_EQ(splash->versionLabel()->text(), QStringLiteral("Version 2.1.0b \u2014 2024-03-07"));
    EXPECT_EQ(splash->size(), QSize(600, 400));
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(splash->iconCanvas()->thePict.size(), QSize(512, 512));
    EXPECT_EQ(splash->authorLogoCanvas()->thePict.size(), QSize(300, 40));
    EXPECT_TRUE(runSplash(splash, [](SplashScreen* s) { s->close(); }).isNull());
}

TEST(SplashScreenWindow, ClosesAfterItsPeriodOnAKeyAndOnAClick) {
    // Each closing destroys the window with its timer, so no later tick can reach it.
    EXPECT_TRUE(runSplash(new SplashScreen(content(), 10ms), [](SplashScreen*) {}).isNull());
    // With the period at an hour, a closed window proves that the key did it and not the timer.
    EXPECT_TRUE(runSplash(new SplashScreen(content(), 1h), [](SplashScreen* s) {
                    QTest::keyClick(s, Qt::Key_A);
                }).isNull());
    EXPECT_TRUE(runSplash(new SplashScreen(content(), 1h), [](SplashScreen* s) {
                    QTest::keyClick(s, Qt::Key_Escape);
                }).isNull());
    // A click on a picture reaches the window.
    EXPECT_TRUE(runSplash(new SplashScreen(content(), 1h), [](SplashScreen* s) {
                    QTest::mouseClick(s->iconCanvas(), Qt::LeftButton);
                }).isNull());
    EXPECT_TRUE(runSplash(new SplashScreen(content(), 1h), [](SplashScreen* s) {
                    // The point (5, 395) lies near the lower left corner of the 600 by 400 window,
                    // and the right button has to close it just as the left one does.
                    QTest::mouseClick(s, Qt::RightButton, {}, QPoint(5, 395));
                }).isNull());
}

// At start-up the wait ends the same ways, a modifier alone still being no key, and the window stays on the
// screen to hold the keyboard until the start closes it.
TEST(SplashScreenWindow, AtTheStartItsWaitEndsWithTheWindowStillUp) {
    const struct {
        const char* what;
        std::chrono::milliseconds period;
        std::function<void(SplashScreen*)> act;
    } cases[] = {
        {"period", 10ms, [](SplashScreen*) {}},
        {"key", 1h, [](SplashScreen* s) { QTest::keyClick(s, Qt::Key_A); }},
        {"modifiers, then a key",
         1h,
         [](SplashScreen* s) {
             // The spy counts inside the action, while the wait is still running: the seven
             // modifiers must leave it at 0, and End with Control held must bring it to exactly 1.
             QSignalSpy ended(s, &SplashScreen::waitEnded);
             for (const Qt::Key modifier : {Qt::Key_Control, Qt::Key_Shift, Qt::Key_Alt, Qt::Key_Meta,
                                            Qt::Key_Super_L, Qt::Key_Hyper_L, Qt::Key_CapsLock}) {
                 // Press and release are sent apart because neither half may end the wait.
                 QTest::keyPress(s, modifier);
                 QTest::keyRelease(s, modifier);
             }
             EXPECT_EQ(ended.count(), 0);
             QTest::keyClick(s, Qt::Key_End, Qt::ControlModifier);
             EXPECT_EQ(ended.count(), 1);
         }},
        {"click", 1h, [](SplashScreen* s) { QTest::mouseClick(s->iconCanvas(), Qt::LeftButton); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QPointer<SplashScreen> splash = new SplashScreen(content(), c.period);
        // Both timers are queued before `waitAtStart` blocks in its wait. They have the splash as
        // context, so the raw pointer they capture is not used once the window is gone.
        QTimer::singleShot(0, splash, [s = splash.data(), act = c.act] { act(s); });
        // A wait that never ends must not hold the test for ever.
        QTimer::singleShot(10000, splash, [s = splash.data()] { s->close(); });
        EXPECT_EQ(SplashScreen::waitAtStart(splash), splash.data());
        // The lines below dereference the pointer, so the test stops here if the window was
        // destroyed.
        ASSERT_FALSE(splash.isNull());
        EXPECT_TRUE(splash->isVisible());
        // Keys typed after the wait, and the period running out, leave it up.
        QTest::keyClick(splash, Qt::Key_B);
        // Runs the event loop for a while, so that a close or deletion still in the queue would
        // take effect before the next check.
        QTest::qWait(30);
        EXPECT_TRUE(splash->isVisible());
        splash->close();
        // No event loop is running at this point, so a deletion deferred by `close()` would stay
        // queued; sending it by hand lets the pointer become null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(splash.isNull());
    }
}

TEST(SplashScreenWindow, OpensWithNothingShipped) {
    // The action passed below is empty, so the 10 ms period must close the window even though it
    // has no pictures.
    auto* splash = new SplashScreen(nothingShipped(), 10ms);
    EXPECT_TRUE(splash->iconCanvas()->thePict.isNull());
    EXPECT_TRUE(splash->authorLogoCanvas()->thePict.isNull());
    EXPECT_TRUE(runSplash(splash, [](SplashScreen*) {}).isNull());
}

TEST(SplashScreenWindow, TheStartUpsSplashIsOneWindowUntilItCloses) {
    QPointer<SplashScreen> shown;
    // Queued first because `showModal()` blocks until the splash closes. The lambda runs inside
    // that call, so its reference to `shown` is still valid.
    QTimer::singleShot(0, [&] {
        shown = SplashScreen::instance();
        EXPECT_TRUE(shown->isVisible());
        EXPECT_EQ(SplashScreen::instance(), shown.data());
        // The start-up splash shows the real build's version, so the expected text is computed and
        // not written out.
        EXPECT_EQ(shown->versionLabel()->text(), splashVersionText(AppVersion::running(), buildDate().date()));
        QTest::keyClick(shown, Qt::Key_Space);
    });
    SplashScreen::showModal();
    EXPECT_TRUE(shown.isNull());
}

TEST(AboutBoxWindow, ShowsTheVersionOnTwoLinesThePicturesAndTheLicence) {
    QPointer<AboutBox> about = new AboutBox(content());
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About Quorvel Vezuvi"));
    EXPECT_EQ(about->size(), QSize(400, 522));
    EXPECT_EQ(about->versionLabel()->text(), QStringLiteral("Version 2.1.0b\n2024-03-07"));
    EXPECT_EQ(about->magazineLogoCanvas()->thePict.size(), QSize(400, 200));
    EXPECT_EQ(about->iconCanvas()->thePict.size(), QSize(512, 512));
    EXPECT_EQ(about->authorLogoCanvas()->thePict.size(), QSize(300, 40));
    EXPECT_EQ(about->licenceHtml(), QStringLiteral("<p>Licence</p>"));
    about->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    // A press anywhere in the window closes and destroys it.
    QTest::mouseClick(about->iconCanvas(), Qt::LeftButton);
    // The box is not modal, so the event loop has to run for its deletion to happen; the wait ends
    // as soon as the pointer is null and gives up after 5 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return about.isNull(); }, 5000));
}

TEST(AboutBoxWindow, OpensAndClosesWithNothingShipped) {
    QPointer<AboutBox> about = new AboutBox(nothingShipped());
    EXPECT_TRUE(about->magazineLogoCanvas()->thePict.isNull());
    EXPECT_TRUE(about->iconCanvas()->thePict.isNull());
    EXPECT_TRUE(about->authorLogoCanvas()->thePict.isNull());
    // The licence function throws an IOFailure, yet the constructor completes and the text stays
    // empty.
    EXPECT_TRUE(about->licenceHtml().isEmpty());
    about->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    EXPECT_TRUE(about->close());
    EXPECT_TRUE(QTest::qWaitFor([&] { return about.isNull(); }, 5000));
}

TEST(AboutBoxWindow, EscapeAndCtrlWCloseIt) {
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"Escape", Qt::Key_Escape, Qt::NoModifier}, {"Ctrl+W", Qt::Key_W, Qt::ControlModifier}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        // The window itself, or the licence view after a click in it.
        for (const bool inView : {false, true}) {
            SCOPED_TRACE(inView ? "in the licence" : "in the window");
            QPointer<AboutBox> about = new AboutBox(nothingShipped());
            about->show();
            about->activateWindow();
            // Only an active window has a focus widget, which the key event below relies on.
            ASSERT_TRUE(QTest::qWaitForWindowActive(about));
            if (inView)
                about->licenceView()->setFocus();
            QWidget* focus = QApplication::focusWidget();
            // The focus may sit on a widget inside the licence view, so the key goes to whatever
            // holds it in this box. With no focus, or with the focus in another window, the box
            // itself gets the key.
            QTest::keyClick(focus && focus->window() == about ? focus : about.data(), k.key, k.modifiers);
            EXPECT_TRUE(QTest::qWaitFor([&] { return about.isNull(); }, 5000));
            // Does nothing after a pass, as the pointer is null by then. After a failure it
            // removes the box, so that the next of the four rounds starts without it.
            delete about.data();
        }
    }
}

TEST(AboutBoxWindow, ASecondAboutCommandBringsTheSameBoxToTheFront) {
    AboutBox::showAbout();
    QPointer<AboutBox> first = AboutBox::instance();
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first->isVisible());
    AboutBox::showAbout();
    EXPECT_EQ(AboutBox::instance(), first.data());
    first->close();
    // The first box must be gone before `instance()` is asked again, or it could hand back the old
    // one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 5000));
    // Once closed, the next command builds a new one.
    QPointer<AboutBox> second = AboutBox::instance();
    EXPECT_FALSE(second.isNull());
    // This box was never shown or closed, so nothing else would destroy it.
    delete second.data();
}

} // namespace
