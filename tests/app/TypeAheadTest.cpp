#include "support/AppTestSupport.h"

#include "app/TypeAhead.h"
#include "dialogs/SplashScreen.h"
#include "editor/docWindow.h"
#include "engine/foundation/QtPrivateFence.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <qpa/qwindowsysteminterface.h>

#include <xcb/xcb.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

using namespace app_test;
using namespace std::chrono_literals;

namespace {

// Letters as the window system hands them to the program, each into `window`: the window that has the
// keyboard as the author types them. They wait in the window system's queue until the event loop runs.
void typeInto(QWindow* window, const QString& letters) {
    for (const QChar letter : letters) {
        const int key = Qt::Key_A + (letter.toLower().unicode() - u'a');
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
                window, type, key, Qt::NoModifier, QString(letter));
    }
}

// A key with a modifier (a command's shortcut), pressed and let go into `window` as the window system hands
// it to the program; X gives Ctrl with a letter the control character as its text.
void pressInto(QWindow* window, int key, Qt::KeyboardModifiers modifiers, const QString& text = QString()) {
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
            window, type, key, modifiers, text);
}

// Shows each box for real, modal over its window, as the program does; the author types into the window
// that still has the keyboard as the box comes up, and the box is answered with its first button.
class ModalPresenter : public MessagePresenter {
public:
    ModalPresenter() { install(this); }
    ~ModalPresenter() override { uninstall(this); }
    int present(const MessageBoxRequest& request) override {
        shown.append(request);
        QMessageBox box(QMessageBox::Warning, QString(), request.message, QMessageBox::Ok, request.window);
        box.setWindowModality(Qt::ApplicationModal);
        box.show();
        if (whileShown)
            whileShown();
        QTest::qWait(50);
        return 0;
    }
    QList<MessageBoxRequest> shown;
    std::function<void()> whileShown;
};

class KeysTypedAhead : public AppTest {
protected:
    // Runs the event loop until the document holds `text`, for a second at most.
    static ::testing::AssertionResult holds(docWindow* window, const QString& text) {
        if (QTest::qWaitFor([&] { return window->documentText() == text; }, 1000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "it holds \"" << window->documentText().toStdString() << '"';
    }
    // The windows have settled and the start's keys are handed over.
    void settle(docWindow* front) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == front->windowHandle(); }));
        QTest::qWait(20);
    }
};

TEST_F(KeysTypedAhead, KeysTypedAsTheStartOpensItsWindowsReachOnlyTheWindowItLeavesInFront) {
    const QString one = makeDocument(QStringLiteral("one.md"), "One.\n");
    const QString two = makeDocument(QStringLiteral("two.md"), "Two.\n");
    // A home used before: one.md was open at the last quit, and the program starts on two.md.
    startApp();
    app->OpenDocument(one);
    quitAndEnd();

    startApp({two});
    docWindow* first = app->windowOf(one);
    docWindow* last = app->windowOf(two);
    ASSERT_TRUE(first && last);
    // Typed while the reopened window had the keyboard, before the given file's window took it.
    typeInto(first->windowHandle(), QStringLiteral("abc"));

    EXPECT_TRUE(holds(last, QStringLiteral("abcTwo.\n")));
    EXPECT_EQ(first->documentText(), QStringLiteral("One.\n"));
    EXPECT_FALSE(first->contentsChanged());
    EXPECT_EQ(app->getFrontmostWindow(), last);
}

TEST_F(KeysTypedAhead, KeysTypedAsABoxOfTheStartComesUpOverTheSplashScreenReachTheDocument) {
    ModalPresenter boxes;
    const QString two = makeDocument(QStringLiteral("two.md"), "Two.\n");
    // The support folder cannot be used: the start says that cut-off saves were not looked for.
    QFile blocking(QDir(dataHome).filePath(QStringLiteral("Vezuvi Folder")));
    ASSERT_TRUE(blocking.open(QIODevice::WriteOnly));
    blocking.close();
    QPointer<SplashScreen> splash;
    AppServices starting = services();
    starting.waitAtStartSplash = [&splash]() -> QWidget* {
        InfoWindowContent content;
        content.built = QDate(2026, 1, 1);
        splash = SplashScreen::waitAtStart(new SplashScreen(content, 1ms));
        return splash;
    };
    // The splash screen still has the keyboard as the box comes up over it.
    boxes.whileShown = [&splash] { typeInto(splash->windowHandle(), QStringLiteral("abc")); };
    app = std::make_unique<App>(starting);
    app->Open({two});

    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown.first().message, QStringLiteral("Saves that were cut off were not looked for."));
    EXPECT_EQ(boxes.shown.first().window, splash.data());
    docWindow* document = app->windowOf(two);
    ASSERT_TRUE(document);
    EXPECT_TRUE(holds(document, QStringLiteral("abcTwo.\n")));
}

TEST_F(KeysTypedAhead, KeysTypedAfterTheOpenCommandReachTheOpenedWindowNotTheOneBehind) {
    const QString one = makeDocument(QStringLiteral("one.md"), "One.\n");
    const QString two = makeDocument(QStringLiteral("two.md"), "Two.\n");
    docWindow* behind = nullptr;
    AppServices services = this->services();
    // The author goes on typing as the Open dialog closes: the keyboard goes back to the window behind it
    // while the file is read.
    services.chooseFileToOpen = [&behind, two] {
        typeInto(behind->windowHandle(), QStringLiteral("abc"));
        return two;
    };
    app = std::make_unique<App>(services);
    app->Open({one});
    behind = app->windowOf(one);
    ASSERT_TRUE(behind);
    settle(behind);

    app->menus().item(QStringLiteral("FileOpen"))->trigger();
    docWindow* opened = app->windowOf(two);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(holds(opened, QStringLiteral("abcTwo.\n")));
    EXPECT_EQ(behind->documentText(), QStringLiteral("One.\n"));
    EXPECT_FALSE(behind->contentsChanged());
}

// The author types on as the Open dialog closes, while a large file is read: a command's shortcut among the
// keys acts when they are handed over to the opened window, and the keys after it go where they would have
// gone typed then.
TEST_F(KeysTypedAhead, AKeptKeyThatClosesItsWindowLeavesTheKeysAfterItToTheWindowInFrontAfterIt) {
    const QString one = makeDocument(QStringLiteral("one.md"), "One.\n");
    const QString two = makeDocument(QStringLiteral("two.md"), "Two.\n");
    docWindow* behind = nullptr;
    AppServices services = this->services();
    services.chooseFileToOpen = [&behind, two] {
        pressInto(behind->windowHandle(), Qt::Key_W, Qt::ControlModifier, QString(QChar(0x17)));
        typeInto(behind->windowHandle(), QStringLiteral("abc"));
        return two;
    };
    app = std::make_unique<App>(services);
    app->Open({one});
    behind = app->windowOf(one);
    ASSERT_TRUE(behind);
    settle(behind);

    app->menus().item(QStringLiteral("FileOpen"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->windowOf(two); }, 2000)) << "Ctrl+W closed no window";
    // The window manager gives the keyboard to the window in front.
    behind->activateWindow();
    EXPECT_TRUE(holds(behind, QStringLiteral("abcOne.\n")));
    EXPECT_EQ(TypeAhead::keeping(), nullptr);
}

// Ctrl+O among the keys typed as a large file was read: its dialog comes up as they are handed over, and the
// name typed after it goes into the dialog's name field, not into the window behind it once it closes.
TEST_F(KeysTypedAhead, AKeptKeyThatOpensADialogGivesItTheKeysAfterIt) {
    const QString one = makeDocument(QStringLiteral("one.md"), "One.\n");
    const QString two = makeDocument(QStringLiteral("two.md"), "Two.\n");
    docWindow* behind = nullptr;
    QString typedIntoTheDialog;
    int dialogs = 0;
    AppServices services = this->services();
    const std::function<QString()> openDialog = AppServices::platformDefaults().chooseFileToOpen;
    services.chooseFileToOpen = [&]() -> QString {
        if (++dialogs == 1) {
            pressInto(behind->windowHandle(), Qt::Key_O, Qt::ControlModifier, QString(QChar(0x0f)));
            typeInto(behind->windowHandle(), QStringLiteral("notes"));
            return two;
        }
        // The real dialog: what its name field holds once the keys have had time to arrive, then Cancel.
        QTimer look;
        QElapsedTimer since;
        since.start();
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
            if (!name || (name->text() != QStringLiteral("notes") && since.elapsed() < 2000))
                return;
            typedIntoTheDialog = name->text();
            dialog->reject();
        });
        look.start(10);
        return openDialog();
    };
    app = std::make_unique<App>(services);
    app->Open({one});
    behind = app->windowOf(one);
    ASSERT_TRUE(behind);
    settle(behind);

    app->menus().item(QStringLiteral("FileOpen"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs == 2 && !QApplication::activeModalWidget(); }, 5000))
        << "the kept Ctrl+O opened no dialog";
    EXPECT_EQ(typedIntoTheDialog, QStringLiteral("notes"));
    docWindow* opened = app->windowOf(two);
    ASSERT_TRUE(opened);
    // The window manager gives the keyboard back to the window in front.
    opened->activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([] { return TypeAhead::keeping() == nullptr; }, 2000));
    EXPECT_EQ(opened->documentText(), QStringLiteral("Two.\n"));
    EXPECT_EQ(behind->documentText(), QStringLiteral("One.\n"));
}

TEST_F(KeysTypedAhead, AFailureInTheOpenCommandEndsTheKeeping) {
    const QString one = makeDocument(QStringLiteral("one.md"), "One.\n");
    AppServices services = this->services();
    services.chooseFileToOpen = []() -> QString { throw std::runtime_error("the disk went away"); };
    app = std::make_unique<App>(services);
    app->Open({one});
    docWindow* window = app->windowOf(one);
    ASSERT_TRUE(window);
    settle(window);

    app->menus().item(QStringLiteral("FileOpen"))->trigger();
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_TRUE(messages.shown.last().message.contains(QStringLiteral("the disk went away")));
    // What the author types next reaches the window, as every key does once no window comes up.
    typeInto(window->windowHandle(), QStringLiteral("abc"));
    EXPECT_TRUE(holds(window, QStringLiteral("abcOne.\n")));
    EXPECT_EQ(TypeAhead::keeping(), nullptr);
}

// A window that writes down what is typed into it, as a document window does.
class Page : public QWidget {
public:
    QString typed;

protected:
    void keyPressEvent(QKeyEvent* event) override { typed += event->text(); }
};

class KeysKeptForAWindow : public ::testing::Test {
protected:
    KeysKeptForAWindow() {
        page.setWindowTitle(QStringLiteral("page"));
        page.resize(200, 100);
        page.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
    }
    ~KeysKeptForAWindow() override {
        delete keeper.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A press of the mouse on `window`, as the window system hands it over.
    static void clickOn(QWindow* window) {
        const QPointF middle(window->width() / 2.0, window->height() / 2.0);
        QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
            window, middle, window->mapToGlobal(middle), Qt::LeftButton, Qt::LeftButton,
            QEvent::MouseButtonPress);
        QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
            window, middle, window->mapToGlobal(middle), Qt::NoButton, Qt::LeftButton,
            QEvent::MouseButtonRelease);
    }

    Page page;
    QPointer<TypeAhead> keeper;
};

// The window the keys are for comes up with a notice over it (a file that cannot be read whole, a cut-off
// save): the keys typed before wait while the author reads it, clicks it or takes long over it, and reach
// the window once it is answered.
TEST_F(KeysKeptForAWindow, KeysWaitWhileABoxBlocksTheirWindow) {
    enum class WhileTheBoxStands { Clicked, ReadPastTheWait };
    for (const WhileTheBoxStands meanwhile :
         {WhileTheBoxStands::Clicked, WhileTheBoxStands::ReadPastTheWait}) {
        SCOPED_TRACE(meanwhile == WhileTheBoxStands::Clicked ? "a click on the box" : "read past the wait");
        page.typed.clear();
        keeper = new TypeAhead(nullptr, 100ms);
        typeInto(page.windowHandle(), QStringLiteral("abc"));
        QMessageBox box(QMessageBox::Warning, QString(), QStringLiteral("A notice."), QMessageBox::Ok, &page);
        box.setWindowModality(Qt::ApplicationModal);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        keeper->handOverTo(&page);
        if (meanwhile == WhileTheBoxStands::Clicked)
            clickOn(box.windowHandle());
        QTest::qWait(300);
        EXPECT_EQ(page.typed, QString());
        EXPECT_EQ(TypeAhead::keeping(), keeper.data());

        box.accept();
        EXPECT_TRUE(QTest::qWaitFor([&] { return page.typed == QStringLiteral("abc"); }, 2000))
            << "the page got \"" << page.typed.toStdString() << '"';
        EXPECT_EQ(TypeAhead::keeping(), nullptr);
    }
}

// A window manager that never gives the window the keyboard (another window keeps it): the keys reach it
// after the wait all the same, and not before.
TEST_F(KeysKeptForAWindow, KeysReachTheirWindowAfterTheWaitWithoutTheKeyboard) {
    QDialog other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    keeper = new TypeAhead(nullptr, 300ms);
    typeInto(page.windowHandle(), QStringLiteral("abc"));
    keeper->handOverTo(&page);
    QTest::qWait(100);
    EXPECT_EQ(page.typed, QString());
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.typed == QStringLiteral("abc"); }, 2000))
        << "the page got \"" << page.typed.toStdString() << '"';
    EXPECT_EQ(QGuiApplication::focusWindow(), other.windowHandle());
}

// The window the keys are for closes before it has the keyboard (a question's window closing once its save
// is done): they reach the window that has the keyboard after it, not a dialog that has it meanwhile.
TEST_F(KeysKeptForAWindow, KeysForAWindowThatClosesReachTheOneWithTheKeyboardAfterIt) {
    auto closing = std::make_unique<Page>();
    closing->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(closing.get()));
    QDialog dialog;
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    keeper = new TypeAhead(nullptr);
    typeInto(closing->windowHandle(), QStringLiteral("abc"));
    keeper->handOverTo(closing.get());
    QTest::qWait(50);
    closing.reset();
    QTest::qWait(50);
    EXPECT_EQ(TypeAhead::keeping(), keeper.data());

    dialog.close();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.typed == QStringLiteral("abc"); }, 2000))
        << "the page got \"" << page.typed.toStdString() << '"';
}

// The window system gives a key to a window of the program that has just been hidden: a dialog's completer
// list the author typed past, a box answered. While keys are kept for a window behind, the dialog the author
// types into still takes its key; with a box in front, the key goes to the window the keys are kept for.
TEST_F(KeysKeptForAWindow, AKeyForAHiddenWindowGoesToTheDialogTheAuthorTypesIn) {
    QWidget list(nullptr, Qt::Popup);
    list.resize(50, 50);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const WId hidden = list.winId();
    list.hide();
    QDialog dialog;
    QMessageBox box(QMessageBox::Question, QString(), QStringLiteral("A question."), QMessageBox::Ok);
    GoneWindowKeys gone([] { return nullptr; });
    // The page never has the keyboard meanwhile: its keys stay kept.
    for (QWidget* front : {static_cast<QWidget*>(&dialog), static_cast<QWidget*>(&box)}) {
        SCOPED_TRACE(front == &dialog ? "a dialog" : "a box");
        front->show();
        front->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(front));
        if (!keeper) {
            keeper = new TypeAhead(nullptr);
            keeper->handOverTo(&page);
            QTest::qWait(20);
        }
        ASSERT_EQ(TypeAhead::keeping(), keeper.data());
        xcb_key_press_event_t key{};
        key.response_type = XCB_KEY_PRESS;
        key.event = xcb_window_t(hidden);
        gone.nativeEventFilter("xcb_generic_event_t", &key, nullptr);
        EXPECT_EQ(WId(key.event), front == &dialog ? dialog.winId() : page.winId());
    }
}

// The list of a dialog's name field hides as the author types on (no name fits, the folder's names are still
// being read), and the window system gives the keys typed meanwhile to the hidden list: they are the
// dialog's, also while keys are kept for a window behind it, never that window's.
TEST_F(KeysKeptForAWindow, AKeyForTheHiddenListOfADialogReachesTheDialog) {
    QDialog dialog;
    auto* name = new QLineEdit(&dialog);
    name->setCompleter(new QCompleter(QStringList{QStringLiteral("docs"), QStringLiteral("drafts")}, name));
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    name->setFocus();
    keeper = new TypeAhead(nullptr, 200ms);
    keeper->handOverTo(&page);
    QAbstractItemView* list = name->completer()->popup();
    name->completer()->complete();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    // Typed while it showed, handed to the program once it has hidden.
    typeInto(list->windowHandle(), QStringLiteral("doc"));
    list->hide();
    QTest::qWait(50);
    EXPECT_EQ(name->text(), QStringLiteral("doc"));

    // The dialog closes: the window the keys were kept for gets none of them.
    dialog.close();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    EXPECT_TRUE(QTest::qWaitFor([&] { return TypeAhead::keeping() == nullptr; }, 2000));
    EXPECT_EQ(page.typed, QString());
}

} // namespace
