#include "app/App.h"

#include "app/AppPrefs.h"
#include "app/CutOffSaves.h"
#include "app/OpeningNotes.h"
#include "app/TypeAhead.h"
#include "app/vorlLibrary.h"
#include "control/FTClipboardWatch.h"
#include "dialogs/AppVersion.h"
#include "dialogs/PrefsWindow.h"
#include "editor/BackupCopies.h"
#include "editor/FileOnDisk.h"
#include "editor/docWindow.h"
#include "editor/windowRefClass.h"
#include "engine/foundation/QtPrivateFence.h"
#include "platform/AtomicSave.h"
#include "platform/IOFailure.h"
#include "platform/KeyboardHandOver.h"
#include "platform/MessagePresenter.h"
#include "prefs/prefsClass.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScreen>
#include <QWindow>
#include <QtGui/private/qtx11extras_p.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <system_error>
#include <utility>

#include <sys/stat.h>
#include <xcb/xcb.h>

namespace {

App* s_app = nullptr;

constexpr char prefsFileName[] = "quorvelauthorprefs.xml";

// Why a file could not be read, in words for the author: what stands in the way and what she can do.
QString readFailureReason(const QString& path, const FileOnDisk::Reading& reading) {
    const QFileInfo info(path);
    const QString folder = QDir::toNativeSeparators(info.absolutePath());
    const auto noPermission = [&](bool forTheFolder) {
        if (forTheFolder)
            return QStringLiteral("You have no permission to open the folder \"%1\", which holds it. Ask the "
                                  "folder's owner for access, or change the folder's permissions (its "
                                  "Properties in the file manager), then open the file again.")
                .arg(folder);
        return QStringLiteral(
                   "You have no permission to read it (it is in the folder \"%1\"). Ask the "
                   "file's owner for access, or change its permissions (its Properties in the file "
                   "manager), then open it again.")
            .arg(folder);
    };
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        if (errno == EACCES)
            return noPermission(true);
        // Names are taken as UTF-8; a name in another encoding reaches the program with its stray bytes
        // already replaced, and so names no file.
        if (path.contains(QChar(QChar::ReplacementCharacter)))
            return QStringLiteral(
                "Its name is not UTF-8 text, and this program can only open files whose names "
                "are. Rename the file, then open it again.");
        return QStringLiteral("There is no such file.");
    }
    if (S_ISDIR(status.st_mode))
        return QStringLiteral("It is a folder, not a file.");
    if (!S_ISREG(status.st_mode))
        return QStringLiteral("It is not a regular file.");
    if (reading.error == EACCES || reading.error == EPERM)
        return noPermission(false);
    if (reading.tooLarge)
        return QStringLiteral("It grew while it was being opened. Open it again to read it as it is now.");
    if (!reading.failure.isEmpty())
        return QStringLiteral("Reading it failed (%1). Nothing was changed; open it again, or copy it to "
                              "another disk first if it is on a damaged or removed one.")
            .arg(reading.failure);
    return QStringLiteral("Its contents could not be read.");
}

// Keeps a window within the screen's free area once the window manager has put its frame around it: the
// frame's size is known only then. A window placed below the top with the screen's whole height, or placed by
// a window manager that found no free room for it, would run off the edge, its lower edge and status out of
// reach.
class FitToScreen : public QObject {
public:
    FitToScreen(QWidget* window, const QRect& area) : QObject(window), window(window), area(area) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window || (event->type() != QEvent::Move && event->type() != QEvent::Resize &&
                                  event->type() != QEvent::Show))
            return false;
        const QRect frame = window->frameGeometry();
        const QRect inside = window->geometry();
        // Until the frame is there, there is nothing to fit.
        if (!window->isVisible() || frame == inside)
            return false;
        window->removeEventFilter(this);
        deleteLater();
        if (area.contains(frame))
            return false;
        const QSize margins = frame.size() - inside.size();
        window->resize(inside.size().boundedTo(area.size() - margins));
        // As little as it takes: what was within the area stays where it was.
        const QSize whole = window->size() + margins;
        window->move(QPoint(qBound(area.left(), frame.left(), area.right() + 1 - whole.width()),
                            qBound(area.top(), frame.top(), area.bottom() + 1 - whole.height())));
        return false;
    }

private:
    QWidget* window;
    QRect area;
};

// A box is placed over its window, where the window is at that moment. A window just shown is placed by the
// window manager a moment later (it stands at the screen's corner until then): a box about it waits for
// that, briefly, so that it comes up over the window rather than away from it.
void waitUntilPlaced(QWidget* window) {
    QWindow* shown = window->windowHandle();
    const QDeadlineTimer deadline(1000);
    while (shown && window->isVisible() && !shown->isExposed() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
}

// Takes a window manager's request to close a window of the program as the author's act that it answers (a
// click on the window's close button, a key of the window manager's), stamped with that act's time: Qt keeps
// as the author's latest act (its user time) only the keys and clicks that reach the program's windows. A
// window manager may give the window the keyboard again at the press on its close button, later than the
// author's last key in it; the keyboard handed on as the window closes goes as of the click, or the X server
// would refuse it.
class CloseRequestsAsActs final : public QAbstractNativeEventFilter {
public:
    explicit CloseRequestsAsActs(xcb_connection_t* connection)
        : protocols(atom(connection, "WM_PROTOCOLS")), deleteWindow(atom(connection, "WM_DELETE_WINDOW")) {
        qApp->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & ~0x80) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* request = reinterpret_cast<const xcb_client_message_event_t*>(event);
        // A request that names no time (a program's, not the author's) changes nothing; Qt keeps the latest.
        if (request->format == 32 && protocols != XCB_ATOM_NONE && request->type == protocols &&
            request->data.data32[0] == deleteWindow && request->data.data32[1] != XCB_CURRENT_TIME &&
            windowOfTheProgram(request->window))
            QX11Info::setAppUserTime(request->data.data32[1]);
        return false;
    }

private:
    static xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, false, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    const xcb_atom_t protocols;
    const xcb_atom_t deleteWindow;
};

// Over `over` (none: the active window).
void tellNotOpened(const QString& path, const QString& reason, QWidget* over) {
    MessageBoxRequest request;
    request.window = over;
    request.message =
        QStringLiteral("The document \"%1\" could not be opened.").arg(QFileInfo(path).fileName());
    request.explanation = reason;
    request.icon = MessageBoxRequest::Icon::Warning;
    MessagePresenter::current().present(request);
}

} // namespace

App::App(AppServices appServices)
    : prefs(std::make_unique<prefsClass>(QString::fromLatin1(prefsFileName))),
      services(std::move(appServices)), menuBar(std::make_unique<MenuBar1>()),
      clipboardWatch(std::make_unique<FTClipboardWatch>()),
      backupNotice(std::make_shared<BackupCopies::FailureNotice>()) {
    Q_ASSERT_X(!s_app, "App", "the program has one application object");
    s_app = this;
    connect(menuBar.get(), &MenuBar1::itemChosen, this, &App::routeMenuCommand);
    connect(menuBar.get(), &MenuBar1::aboutToShowMenu, this, &App::runEnablingPass);
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        application->installEventFilter(this);
        goneWindowKeys = std::make_unique<GoneWindowKeys>([this]() -> QWindow* {
            for (docWindow* window : documentWindows()) {
                if (window->isVisible())
                    return window->windowHandle();
            }
            return nullptr;
        });
        if (QX11Info::isPlatformX11())
            closeRequestsAsActs = std::make_unique<CloseRequestsAsActs>(QX11Info::connection());
        connect(application, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
            if (qobject_cast<QMenuBar*>(now) && old && !qobject_cast<QMenuBar*>(old) &&
                !qobject_cast<QMenu*>(old))
                focusBeforeMenuBar = old;
            runEnablingPass();
        });
        // A quit that does not come through the Quit command (the session ending) still stores the lists
        // and writes the preferences.
        connect(application, &QCoreApplication::aboutToQuit, this, [this] {
            if (!closed) {
                _FileQuit_Action();
                Close();
            }
        });
    }
    _ApplicationAddMenuHandlers();
}

App::~App() {
    quitting = true;
    delete prefsWindow.data();
    const QList<QPointer<docWindow>> open = windows;
    for (const QPointer<docWindow>& window : open)
        delete window.data();
    s_app = nullptr;
}

bool App::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride &&
        (static_cast<QKeyEvent*>(event)->modifiers() &
         (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        runEnablingPass();
    return QObject::eventFilter(watched, event);
}

App* App::instance() {
    return s_app;
}

// The About box and the splash screen show this moment, so there is one build date in the program.
QDateTime App::BuildDate() {
    return buildDate();
}

QString App::unhandledExceptionMessage(qint64 number, const QString& message) {
    return QStringLiteral("Error! Unhandled exception. (") + QString::number(number) + QStringLiteral(") ") +
           message;
}

void App::reportException(std::exception_ptr error) {
    qint64 number = 0;
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const IOFailure& failure) {
        number = failure.errorCode();
        message = QString::fromUtf8(failure.what());
    } catch (const std::system_error& failure) {
        number = failure.code().value();
        message = QString::fromUtf8(failure.what());
    } catch (const std::exception& failure) {
        message = QString::fromUtf8(failure.what());
    } catch (...) {
        message = QStringLiteral("Unknown exception");
    }
    const QString text = unhandledExceptionMessage(number, message);
    qCritical("%s", qUtf8Printable(text));
    MessageBoxRequest request;
    request.message = text;
    request.icon = MessageBoxRequest::Icon::Critical;
    MessagePresenter::current().present(request);
}

bool App::UnhandledException(std::exception_ptr error) {
    reportException(error);
    return true;
}

// ---- Start-up ----

void App::Open(const QStringList& filesToOpen) {
    // From the splash screen on, until the start has opened its windows and the one it leaves in front has
    // the keyboard, what the author types is kept for that window.
    TypeAhead* typeAhead = keepKeys(this);
    KeysForTheWindow keys(typeAhead, [this] { return getFrontmostWindow(); });
    QScopedValueRollback<bool> together(openingWindowsTogether, true);
    if (services.waitAtStartSplash) {
        startSplash = services.waitAtStartSplash();
        if (typeAhead)
            typeAhead->holdKeyboardWith(startSplash);
        else
            delete startSplash.data();
        // Its wait may end before the window manager has placed it, on a busy machine: the start's boxes come
        // up over it where it stands.
        if (startSplash)
            waitUntilPlaced(startSplash);
    }
    launching = true;
    if (QAction* windowTemplate = menuBar->item(QStringLiteral("WindowMenuItem"), 0))
        windowTemplate->setVisible(false);
    if (QAction* recentTemplate = menuBar->item(QStringLiteral("RecentFileItem"), 0))
        recentTemplate->setVisible(false);

    prefs = std::make_unique<prefsClass>(QString::fromLatin1(prefsFileName));
    // Saves of the preferences that were cut off (a crash, a kill) left their temporary files beside it;
    // those of another running copy of the program that is saving now are left alone.
    AtomicSave::removeLeftTemporaries(prefs->prefsFilePath());
    loadPrefs();

    const PrefTextArray storedRecent =
        prefs->getArray(AppPrefs::name(AppPrefs::recentFiles), std::make_shared<QStringList>(recentFiles));
    recentFiles = *storedRecent;
    dropUnopenableRecentFiles();
    // A list written by hand may be longer than the menu keeps; adding files would never shrink it.
    if (recentFiles.size() > maxRecentFiles)
        recentFiles.resize(maxRecentFiles);
    updateRecentFilesMenu();

    // Before any window reads a file: a save that a crash cut off is finished, and the author told. The texts
    // it kept that the author asks to see open in windows without a file, so that Save never puts them over
    // the document by mistake.
    QString noJournal;
    QList<CutOffSaves::KeptText> keptTexts;
    CutOffSaves::repairAndTell(docWindow::savingCopyFolder(&noJournal), noJournal, &keptTexts,
                               startBoxOwner());
    // That box has said that no backup copy can be kept this session either: saying it again at the first
    // backup would only interrupt the author's typing.
    if (!noJournal.isEmpty())
        backupNotice->toldBeforehand();
    for (const CutOffSaves::KeptText& kept : std::as_const(keptTexts)) {
        docWindow* window = makeWindow(kept.title);
        window->setDocumentText(vorlLibrary::decodeText(kept.bytes));
        window->setContentsChanged(false);
        bringToFront(window);
    }
    // Before the documents reopen: a document whose text is recovered gets the recovered window, not a
    // second one of the older text on disk.
    offerRecovery();

    const PrefTextArray reopen =
        prefs->getArray(AppPrefs::name(AppPrefs::openFileList), std::make_shared<QStringList>());
    if (!reopen->isEmpty()) {
        reopening = true;
        docWindow* formerFront = nullptr;
        for (const QString& entry : std::as_const(*reopen)) {
            const QString file = vorlLibrary::fromString(entry);
            if (file.isEmpty() || !QFileInfo::exists(file))
                continue;
            docWindow* window = OpenDocument(file);
            if (!formerFront)
                formerFront = window;
        }
        reopening = false;
        // The list is frontmost first: the window that was in front at the quit is in front again.
        bringToFront(formerFront);
    }

    openGivenFiles(filesToOpen);

    if (documentWindows().isEmpty())
        NewDocument();
    launching = false;

    // Without a document window there is no menu to act on: offer a file to open, or quit.
    if (documentWindows().isEmpty()) {
        if (services.chooseFileToOpen)
            OpenDocument(services.chooseFileToOpen());
        if (documentWindows().isEmpty()) {
            openingWindowsTogether = false;
            keys.handOverTo(nullptr);
            quit();
            return;
        }
    }

    keepDocumentLists();

    if (AppPrefs::read(*prefs, AppPrefs::checkForUpdatesOnLaunch) && services.runUpdateCheck)
        services.runUpdateCheck(true);
    runEnablingPass();

    started = true;
    const QList<QStringList> waiting = std::exchange(handedOverWhileStarting, {});
    for (const QStringList& files : waiting)
        openHandedOverFiles(files);

    // The window brought to the front last is the one the start leaves in front (the last file given, else
    // the front one of those reopened); a window activated before it may have taken the focus late.
    docWindow* front = broughtForward ? broughtForward.data() : getFrontmostWindow();
    openingWindowsTogether = false;
    bringToFront(front);
    keysWaiting = keys.handOverTo(front);
}

void App::openGivenFiles(const QStringList& files) {
    for (const QString& file : files)
        OpenDocument(QFileInfo(file).absoluteFilePath());
}

void App::openHandedOverFiles(const QStringList& files) {
    if (!started) {
        handedOverWhileStarting.append(files);
        return;
    }
    // The program is ending: a window opened now would close with it, unseen. The files wait until the quit
    // is decided; should the program go on after all, they open then.
    if (quitting || closed) {
        handedOverWhileQuitting.append(files);
        return;
    }
    if (files.isEmpty()) {
        bringToFront(getFrontmostWindow());
        return;
    }
    // What the author types from the moment the files come, while they are read and their windows come up,
    // is for the window left in front: neither the one in front until then nor the first of two files gets
    // any of it.
    KeysForTheWindow keys(keepKeys(this), [this] { return getFrontmostWindow(); });
    {
        const QScopedValueRollback<bool> together(openingWindowsTogether, true);
        broughtForward = nullptr;
        openGivenFiles(files);
    }
    docWindow* front = broughtForward ? broughtForward.data() : getFrontmostWindow();
    bringToFront(front);
    if (TypeAhead* handing = keys.handOverTo(front))
        keysWaiting = handing;
}

// ---- Documents ----

docWindow* App::makeWindow(const QString& title) {
    auto* item = new WindowMenuItem(*menuBar);
    item->setText(MenuBar1::captionShowing(title));
    item->setVisible(true);
    QSize size = AppPrefs::read(*prefs, AppPrefs::defaultWindowSize);
    // A size from a larger screen or typed into the file by hand: a window larger than the screen only
    // costs memory (its pictures are of its size) and can never be seen whole.
    QRect area;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    const bool bounded = area.isValid() && (size.width() > area.width() || size.height() > area.height());
    if (area.isValid())
        size = size.boundedTo(area.size());
    auto* window = new docWindow(clipboardWatch.get());
    if (bounded) {
        // Where the whole of it fits: at the top of the free area, frame included once there is one.
        window->move(area.topLeft());
    } else if (startSplash && startSplash->isVisible()) {
        // The splash screen stands until the start's windows are open, and a window manager would place them
        // around it, off to a corner of the screen or past its edge.
        window->move(startPlace(size, area));
    }
    if (area.isValid())
        new FitToScreen(window, area);
    item->setWindow(window);
    window->windowMenuRef = item;
    window->shareBackupNotice(backupNotice);
    window->setDocumentTitle(title);
    window->resize(size);
    return window;
}

QPoint App::startPlace(const QSize& size, const QRect& area) const {
    // The frame that the window manager puts around a window, as it did around the one before.
    QMargins frame;
    if (broughtForward) {
        const QRect outside = broughtForward->frameGeometry();
        const QRect inside = broughtForward->geometry();
        frame = QMargins(inside.left() - outside.left(), inside.top() - outside.top(),
                         outside.right() - inside.right(), outside.bottom() - inside.bottom());
    }
    // A step of a title bar for each window the start has made before: each title stays in sight. Counted,
    // not taken from where the window before stands, which the window manager may not have told yet.
    const int step = qMax(frame.top(), 24);
    const int before = int(documentWindows().size()) - 1;
    QRect placed(QPoint(), size);
    placed.moveCenter(startSplash->geometry().center() + QPoint(step, step) * before);
    if (area.isValid()) {
        const QRect room = area - frame;
        placed.moveRight(qMin(placed.right(), room.right()));
        placed.moveBottom(qMin(placed.bottom(), room.bottom()));
        placed.moveLeft(qMax(placed.left(), room.left()));
        placed.moveTop(qMax(placed.top(), room.top()));
    }
    // A top-level window is moved by its frame's corner.
    return placed.topLeft() - QPoint(frame.left(), frame.top());
}

QWidget* App::startBoxOwner() const {
    return started ? nullptr : startSplash.data();
}

void App::openForCommand(const std::function<QString()>& chooseFile) {
    // What the author types as the Open dialog comes up is the dialog's (it takes the keys kept until then);
    // what she types as it closes, while the file is read and its window comes up, is for that window, not
    // the one behind that the keyboard goes back to meanwhile.
    KeysForTheWindow keys(keepKeys(this), [this] { return getFrontmostWindow(); });
    docWindow* window = OpenDocument(chooseFile());
    if (TypeAhead* handing = keys.handOverTo(window ? window : getFrontmostWindow()))
        keysWaiting = handing;
}

docWindow* App::NewDocument() {
    if (launching) {
        launching = false;
        if (!AppPrefs::read(*prefs, AppPrefs::openBlankDocumentOnLaunch))
            return nullptr;
    }
    ++untitledCount;
    docWindow* window = makeWindow(QStringLiteral("Untitled ") + QString::number(untitledCount));
    bringToFront(window);
    return window;
}

docWindow* App::OpenDocument(const QString& file) {
    if (file.isEmpty())
        return nullptr;
    const QString path = QFileInfo(file).absoluteFilePath();
    if (docWindow* open = windowOf(path)) {
        bringToFront(open);
        return open;
    }
    const QString name = QFileInfo(path).fileName();

    // Before anything is read whole: a pipe or a device is never read, and a file that is large or looks
    // like no text is read only when the author wants it.
    const vorlLibrary::FileGlance glance = vorlLibrary::glanceAt(path);
    if (!glance.regular) {
        tellNotOpened(path, readFailureReason(path, FileOnDisk::Reading()), startBoxOwner());
        return nullptr;
    }
    bool askedAboutText = false;
    if (!OpeningNotes::mayRead(name, glance, startBoxOwner(), &askedAboutText))
        return nullptr;

    // Read before anything is made: a file that cannot be read must not become an empty document bound
    // to it, which a save would then wipe.
    // At most what the author agreed to: a file that grew past it since the look is not read.
    const FileOnDisk::Reading reading = FileOnDisk::read(path, qMax(FileOnDisk::largestUnasked, glance.size));
    if (!reading.ok) {
        tellNotOpened(path, readFailureReason(path, reading), startBoxOwner());
        return nullptr;
    }

    const OpeningNotes notes = OpeningNotes::of(reading.text, reading.decoding);
    if (!askedAboutText && !notes.mayOpen(name, startBoxOwner()))
        return nullptr;

    docWindow* window = makeWindow(name);
    window->theFile = path;
    window->setDocumentText(reading.text);
    // Loading is no edit, unless what the editor holds is no longer what the file holds.
    window->setContentsChanged(notes.changeTheFile());
    window->rememberFileOnDisk(reading);
    bringToFront(window);
    // With the window open, so that the lists written then hold it.
    if (!reopening)
        addRecentFile(path);
    if (notes.changeTheFile())
        waitUntilPlaced(window);
    notes.tell(name, window);
    return window;
}

void App::offerRecovery() {
    QString unusable;
    const QString folder = docWindow::backupFolder(&unusable);
    QStringList leftAlone;
    // A support folder that cannot be used was told of with the cut-off saves.
    if (folder.isEmpty() && !unusable.isEmpty() && !getSupportFolder().isEmpty())
        leftAlone.append(unusable);
    const QList<BackupCopies::LeftCopy> left = folder.isEmpty()
                                                   ? QList<BackupCopies::LeftCopy>()
                                                   : BackupCopies::takeLeftCopies(folder, this, &leftAlone);
    if (!leftAlone.isEmpty()) {
        MessageBoxRequest request = BackupCopies::leftAloneMessage(leftAlone);
        request.window = startBoxOwner();
        MessagePresenter::current().present(request);
    }
    if (left.isEmpty())
        return;

    // Each file has one window that saves into it: the one of its newest copy (the copies come newest
    // first). An older copy of the same file (two crashes) opens without a file, under a name of its own,
    // so that Save goes through Save As instead of putting the older text over the newer.
    struct Recovered {
        bool keepsFile = false;
        QString name;
        QString title;
    };
    QList<Recovered> recovered;
    QStringList names;
    for (qsizetype i = 0; i < left.size(); ++i) {
        const BackupCopies::Origin& origin = left.at(i).origin;
        Recovered window{!origin.file.isEmpty(), origin.name, origin.name + QStringLiteral(" (recovered)")};
        qsizetype newer = 0;
        qsizetype older = 0;
        for (qsizetype j = 0; j < left.size(); ++j) {
            if (j == i || origin.file.isEmpty() || left.at(j).origin.file.isEmpty() ||
                !sameFile(left.at(j).origin.file, origin.file))
                continue;
            (j < i ? newer : older)++;
        }
        if (newer > 0) {
            const QString number =
                newer + older > 1 ? QStringLiteral(" ") + QString::number(newer) : QString();
            window.keepsFile = false;
            window.name =
                QFileInfo(origin.name).completeBaseName() + QStringLiteral(" (older copy") + number + u')';
            window.title = origin.name + QStringLiteral(" (recovered, older copy") + number + u')';
            names.append(origin.name + QStringLiteral(" (older copy") + number + u')');
        } else {
            names.append(origin.name);
        }
        recovered.append(window);
    }
    MessageBoxRequest request;
    request.icon = MessageBoxRequest::Icon::Question;
    const QString afterwards = QStringLiteral(
        " opens in a window of its own, unsaved: save it, or close it without saving. Not Now keeps the text "
        "for the next start.");
    if (left.size() == 1) {
        request.message =
            QStringLiteral("Do you want to recover the unsaved text of \"%1\"?").arg(names.first());
        request.explanation = QStringLiteral("The program ended before the text was saved. It") + afterwards;
    } else {
        request.message = QStringLiteral("Do you want to recover the unsaved text of these documents?");
        request.explanation = names.join(u'\n') +
                              QStringLiteral("\n\nThe program ended before their text was saved. Each") +
                              afterwards;
    }
    request.buttons = {QStringLiteral("Recover"), QStringLiteral("Not Now")};
    request.cancelButton = 1;
    request.window = startBoxOwner();
    if (MessagePresenter::current().present(request) != 0) {
        for (const BackupCopies::LeftCopy& copy : left)
            delete copy.claim;
        return;
    }

    // The newest copy comes to the front last.
    for (qsizetype i = left.size() - 1; i >= 0; --i) {
        const BackupCopies::LeftCopy& copy = left.at(i);
        const Recovered& how = recovered.at(i);
        docWindow* window = makeWindow(how.title);
        // Save puts the text back into the document's file.
        if (how.keepsFile && !windowOf(copy.origin.file))
            window->theFile = copy.origin.file;
        window->rememberRecoveredFile(copy.origin);
        window->setDocumentText(copy.text);
        window->setContentsChanged(true);
        // An older copy is proposed beside the document it belongs to.
        const bool olderCopy = !how.keepsFile && !copy.origin.file.isEmpty();
        window->adoptBackup(copy.claim, how.name, how.title,
                            olderCopy ? QFileInfo(copy.origin.file).absolutePath() : QString());
        bringToFront(window);
    }
}

void App::Close() {
    if (closed)
        return;
    closed = true;
    savePrefs();
}

// ---- Quitting ----

QStringList App::openFileList() const {
    QStringList open;
    for (docWindow* window : documentWindows()) {
        if (window->theFile.isEmpty())
            continue;
        const QString stored = vorlLibrary::asString(window->theFile);
        if (!stored.isEmpty())
            open.append(stored);
    }
    return open;
}

bool App::_FileQuit_Action() {
    // The list true now, empty included: an older list would reopen documents closed since.
    prefs->setArray(AppPrefs::name(AppPrefs::openFileList), std::make_shared<QStringList>(openFileList()));
    prefs->setArray(AppPrefs::name(AppPrefs::recentFiles), std::make_shared<QStringList>(recentFiles));
    return false;
}

void App::keepDocumentLists() {
    if (launching || quitting || closed)
        return;
    const QString openName = AppPrefs::name(AppPrefs::openFileList);
    const QString recentName = AppPrefs::name(AppPrefs::recentFiles);
    const QStringList open = openFileList();
    const PrefTextArray storedOpen = prefs->getArray(openName, std::make_shared<QStringList>());
    const PrefTextArray storedRecent = prefs->getArray(recentName, std::make_shared<QStringList>());
    if (*storedOpen == open && *storedRecent == recentFiles)
        return;
    prefs->setArray(openName, std::make_shared<QStringList>(open));
    prefs->setArray(recentName, std::make_shared<QStringList>(recentFiles));
    savePrefs();
}

void App::quit() {
    if (quitting)
        return;
    _FileQuit_Action();
    closeAndExit();
}

void App::closeAndExit() {
    if (quitting)
        return;
    quitting = true;
    for (docWindow* window : documentWindows()) {
        if (!window->close()) {
            // The author kept a window open: the program goes on.
            quitting = false;
            runEnablingPass();
            for (const QStringList& files : std::exchange(handedOverWhileQuitting, {}))
                openHandedOverFiles(files);
            emit quitCancelled();
            return;
        }
    }
    Close();
    if (services.exitEventLoop)
        services.exitEventLoop();
}

void App::backUpForTheEnd() {
    const QList<docWindow*> open = documentWindows();
    // Each window writes on a thread of its own: the copies are written side by side.
    for (docWindow* window : open)
        window->backUpForTheEnd();
    for (docWindow* window : open)
        window->waitForBackup();
}

// ---- Windows ----

QList<docWindow*> App::documentWindows() const {
    QList<docWindow*> open;
    for (const QPointer<docWindow>& window : windows) {
        if (window)
            open.append(window.data());
    }
    return open;
}

docWindow* App::getFrontmostWindow() const {
    const QList<docWindow*> open = documentWindows();
    return open.isEmpty() ? nullptr : open.first();
}

void App::bringToFront(docWindow* window) {
    if (!window)
        return;
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    // A window manager that answers an earlier window's request for the keyboard late, on a busy machine,
    // would give that window the keyboard after the keys typed meanwhile went to the one in front.
    if (!openingWindowsTogether)
        window->activateWindow();
    broughtForward = window;
    if (keysWaiting)
        keysWaiting->handOverTo(window);
    windowActivated(window);
}

void App::windowCreated(docWindow* window) {
    windows.prepend(window);
}

void App::windowActivated(docWindow* window) {
    const qsizetype at = windows.indexOf(window);
    if (at > 0)
        windows.move(at, 0);
    runEnablingPass();
}

void App::forgetWindow(docWindow* window) {
    windows.removeAll(window);
    windows.removeAll(nullptr);
    if (window->windowMenuRef) {
        menuBar->removeGroupMember(window->windowMenuRef);
        window->windowMenuRef = nullptr;
    }
}

void App::windowClosed(docWindow* window) {
    forgetWindow(window);
    if (quitting)
        return;
    // Without a document window there is no menu bar on this platform: the program saves and quits.
    if (documentWindows().isEmpty()) {
        quit();
        return;
    }
    // What the author types on goes to the window then in front. The act that closed the window is the
    // author's latest (a key, a click, a click on the window's close button), whose time Qt keeps as the
    // program's user time.
    if (docWindow* front = getFrontmostWindow())
        handKeyboardOver(window->windowHandle(), front->windowHandle(), QX11Info::appUserTime());
    keepDocumentLists();
    runEnablingPass();
}

docWindow* App::windowOf(const QString& file) const {
    for (docWindow* window : documentWindows()) {
        if (!window->theFile.isEmpty() && sameFile(window->theFile, file))
            return window;
    }
    return nullptr;
}

// One file, however it is named: the file system decides. Two names of one file (a hard link, a name that
// differs only in letter case where the file system ignores it) are one file; names that it tells apart are
// two. A file that is not there is known by its path alone.
bool App::sameFile(const QString& a, const QString& b) {
    struct stat firstFile {};
    struct stat secondFile {};
    if (!a.isEmpty() && !b.isEmpty() && ::stat(QFile::encodeName(a).constData(), &firstFile) == 0 &&
        ::stat(QFile::encodeName(b).constData(), &secondFile) == 0)
        return firstFile.st_dev == secondFile.st_dev && firstFile.st_ino == secondFile.st_ino;
    const QFileInfo first(a);
    const QFileInfo second(b);
    const QString firstPath =
        first.exists() ? first.canonicalFilePath() : QDir::cleanPath(first.absoluteFilePath());
    const QString secondPath =
        second.exists() ? second.canonicalFilePath() : QDir::cleanPath(second.absoluteFilePath());
    return firstPath == secondPath;
}
