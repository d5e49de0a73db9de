// Saving a document window: Save, Save As, the question asked before a changed window closes, and the
// backup copy the window's timer rewrites.

#include "editor/docWindow.h"

#include "app/App.h"
#include "app/vorlLibrary.h"
#include "editor/ftcMarkdown.h"
#include "engine/document/FTDocument.h"
#include "platform/MessagePresenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimer>

bool docWindow::FileSave() {
    if (theFile.isEmpty())
        saveAsTheFile();
    else
        saveTheFile();
    return true;
}

bool docWindow::FileSaveAs() {
    saveAsTheFile();
    return true;
}

docWindow::SaveAnswer docWindow::askToSave() {
    MessageBoxRequest request;
    request.icon = MessageBoxRequest::Icon::Warning;
    request.message = QStringLiteral("Do you want to save changes to this document before closing?");
    request.explanation = QStringLiteral("If you don't save, your changes will be lost. ");
    request.buttons = {QStringLiteral("Save"), QStringLiteral("Don't Save"), QStringLiteral("Cancel")};
    request.cancelButton = 2;
    // The question belongs over the window it is about, which need not be the one in front (Quit asks
    // every changed window in turn).
    request.window = this;
    raise();
    activateWindow();
    switch (MessagePresenter::current().present(request)) {
    case 0:
        return SaveAnswer::Save;
    case 1:
        return SaveAnswer::DontSave;
    default:
        return SaveAnswer::Cancel;
    }
}

bool docWindow::saveTheFile() {
    const FTDocument* document = ftcArea->getDoc();
    if (theFile.isEmpty() || !document)
        return false;
    QString reason;
    if (!vorlLibrary::writeText(theFile, document->getText(), nullptr, false, &reason)) {
        // The file on disk is as it was; the window keeps its text, its changed state and its backup.
        reportSaveFailure(theFile, reason);
        return false;
    }
    setContentsChanged(false);
    removeBackup();
    return true;
}

bool docWindow::saveAsTheFile() {
    App* app = App::instance();
    const QString proposedName = windowTitle() + QStringLiteral(".md");
    const QString proposed =
        theFile.isEmpty() ? proposedName : QFileInfo(theFile).dir().filePath(proposedName);
    const QString chosen =
        app && app->services.chooseFileToSave ? app->services.chooseFileToSave(this, proposed) : QString();
    if (chosen.isEmpty())
        return false;

    const QString previousFile = theFile;
    const QString previousTitle = windowTitle();
    theFile = QFileInfo(chosen).absoluteFilePath();
    setWindowTitle(QFileInfo(theFile).fileName());
    if (!saveTheFile()) {
        // Nothing was written there: the document keeps the file and the name it had.
        theFile = previousFile;
        setWindowTitle(previousTitle);
        return false;
    }
    if (app)
        app->addRecentFile(theFile);
    if (windowMenuRef)
        windowMenuRef->setText(MenuBar1::captionShowing(windowTitle()));
    return true;
}

void docWindow::reportSaveFailure(const QString& file, const QString& reason) {
    MessageBoxRequest request;
    request.icon = MessageBoxRequest::Icon::Warning;
    request.message =
        QStringLiteral("The document \"%1\" could not be saved.").arg(QFileInfo(file).fileName());
    request.explanation = reason.isEmpty() ? vorlLibrary::lastErrorMessage() : reason;
    request.window = this;
    MessagePresenter::current().present(request);
}

bool docWindow::mayClose() {
    if (!contentsChanged()) {
        removeBackup();
        return true;
    }
    switch (askToSave()) {
    case SaveAnswer::Cancel:
        return false;
    case SaveAnswer::DontSave:
        removeBackup();
        return true;
    case SaveAnswer::Save:
        break;
    }
    return theFile.isEmpty() ? saveAsTheFile() : saveTheFile();
}

// ---- Backup ----

void docWindow::TimerAutoBackup_Action() {
    saveBackup();
}

QString docWindow::backupFolder() {
    App* app = App::instance();
    const QString support = app ? app->getSupportFolder() : QString();
    if (support.isEmpty())
        return QString();
    const QString folder = QDir(support).filePath(QStringLiteral("Backups"));
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return QString();
    return folder;
}

QString docWindow::randomName() {
    QString name;
    name.reserve(20);
    QRandomGenerator* source = QRandomGenerator::system();
    for (int i = 0; i < 20; ++i)
        name.append(QChar(static_cast<char16_t>(source->bounded(u'a', u'z' + 1))));
    return name;
}

void docWindow::saveBackup() {
    const FTDocument* document = ftcArea->getDoc();
    const QString folder = backupFolder();
    if (folder.isEmpty() || !document)
        return;

    if (backupName.isEmpty()) {
        // A name no open window uses and no file of the folder carries, so that this window never writes
        // over another window's copy or one a crash left behind.
        QList<QString> taken;
        if (App* app = App::instance()) {
            for (const docWindow* window : app->documentWindows())
                taken.append(window->backupName);
        }
        QString name;
        do {
            name = randomName();
        } while (taken.contains(name) ||
                 QFileInfo::exists(QDir(folder).filePath(QStringLiteral(" 001.") + name)));
        backupName = name;
    }

    const QString target = vorlLibrary::returnBackupFile(folder, backupName, 1);
    if (target.isEmpty())
        return;
    // The copy is replaced whole or not at all, so a failed write leaves the last copy in place.
    if (!vorlLibrary::writeText(target, document->getText(), nullptr, false)) {
        qWarning("Couldn't write the backup copy %s", qUtf8Printable(target));
        return;
    }
    if (!backupFile.isEmpty() && backupFile != target)
        QFile::remove(backupFile);
    backupFile = target;
}

void docWindow::removeBackup() {
    if (!backupFile.isEmpty() && QFileInfo::exists(backupFile))
        QFile::remove(backupFile);
}
