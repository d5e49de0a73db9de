// Saving a document window: Save, Save As, the question asked before a changed window closes, and the
// backup copy the window's timer rewrites.

#include "editor/docWindow.h"

#include "app/App.h"
#include "app/vorlLibrary.h"
#include "editor/BackupCopies.h"
#include "editor/ftcMarkdown.h"
#include "engine/document/FTDocument.h"
#include "engine/undo/FTCUndoManager.h"
#include "platform/MessagePresenter.h"
#include "platform/PrivateFolder.h"
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimer>

namespace {

// Where the Save As dialog starts for `file` (a path, or the bare name of a document without one): the file
// itself while its folder is there; else the same name in the nearest folder above it that is still there,
// or in the Documents folder. The dialog takes a bare name, or one in a folder that has gone, in the
// program's working directory, a folder the author never chose, where a second Return would save the
// article.
QString placeToPropose(const QString& file) {
    const QFileInfo info(file);
    if (info.isAbsolute()) {
        for (QString folder = info.absolutePath();;) {
            if (QFileInfo(folder).isDir())
                return folder == info.absolutePath() ? file : QDir(folder).filePath(info.fileName());
            const QString parent = QFileInfo(folder).absolutePath();
            if (parent == folder)
                break;
            folder = parent;
        }
    }
    QString documents = SpecialFolders::documents();
    if (documents.isEmpty() || !QFileInfo(documents).isDir())
        documents = SpecialFolders::home();
    return QDir(documents).filePath(info.fileName());
}

} // namespace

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
    if (fileGone) {
        request.message = QStringLiteral("The file \"%1\" has been deleted or moved by another program. Do "
                                         "you want to save the document before closing?")
                              .arg(QFileInfo(theFile).fileName());
        request.explanation = QStringLiteral("If you don't save, its text will be lost. ");
    } else {
        request.message = QStringLiteral("Do you want to save changes to this document before closing?");
        request.explanation = QStringLiteral("If you don't save, your changes will be lost. ");
    }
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

bool docWindow::saveTheFile(bool fileJustChosen) {
    const FTDocument* document = ftcArea->getDoc();
    if (theFile.isEmpty() || !document)
        return false;
    switch (fileJustChosen ? DiskAnswer::Write : askAboutFileOnDisk()) {
    case DiskAnswer::Write:
        break;
    case DiskAnswer::SaveAs:
        return saveAsTheFile();
    case DiskAnswer::Cancel:
        return false;
    }
    QString reason;
    if (!vorlLibrary::writeText(theFile, document->getText(), fileFormat, &reason)) {
        // The file on disk is as it was; the window keeps its text, its changed state and its backup.
        reportSaveFailure(theFile, reason);
        return false;
    }
    // The saved text becomes a step of the history: what is typed next is undone without it.
    if (FTCUndoManager* history = ftcArea->getUndoManager())
        history->endCurrentStep();
    setContentsChanged(false);
    rememberFileOnDisk();
    removeBackup();
    return true;
}

bool docWindow::saveAsTheFile() {
    App* app = App::instance();
    // A recovered window proposes its document's name, not the title that says it is recovered.
    const QString proposed = placeToPropose(!theFile.isEmpty()     ? theFile
                                            : showsRecoveredText() ? recoveredName + QStringLiteral(".md")
                                                                   : windowTitle() + QStringLiteral(".md"));
    const QString chosen =
        app && app->services.chooseFileToSave ? app->services.chooseFileToSave(this, proposed) : QString();
    if (chosen.isEmpty())
        return false;

    const QString previousFile = theFile;
    const QString previousTitle = windowTitle();
    theFile = QFileInfo(chosen).absoluteFilePath();
    setWindowTitle(QFileInfo(theFile).fileName());
    // The dialog has asked before naming a file that exists.
    if (!saveTheFile(true)) {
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
    // The file may have gone a moment ago, before its watch reported it.
    followFileOnDisk();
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
    if (theFile.isEmpty())
        return saveAsTheFile();
    // The question has said that the file is gone: Save writes it again without asking once more.
    return saveTheFile(fileGone && fileOnDisk->change() == FileOnDisk::Change::Deleted);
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
    // The copies are the author's unsaved text: no other user of the machine may look in.
    if (!PrivateFolder::make(folder))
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

void docWindow::claimBackupName(const QString& folder) {
    // Twenty random letters meet no other copy in practice; a name refused again and again means that the
    // folder takes no lock now, and the next tick tries anew.
    for (int attempt = 0; attempt < 8 && !backupClaim; ++attempt) {
        const QString name = randomName();
        // Never the name of a copy that another window writes (its lock is held) or that a crash left behind
        // (it waits to be offered to the author).
        if (QFileInfo::exists(BackupCopies::copyFile(folder, name)))
            continue;
        backupClaim = BackupCopies::Claim::take(folder, name, this);
    }
    if (backupClaim)
        backupName = backupClaim->name();
}

void docWindow::saveBackup() {
    const FTDocument* document = ftcArea->getDoc();
    const QString folder = backupFolder();
    if (folder.isEmpty() || !document)
        return;
    if (!backupClaim)
        claimBackupName(folder);
    if (!backupClaim) {
        qWarning("Couldn't lock a backup copy in %s", qUtf8Printable(folder));
        return;
    }

    const QString target = vorlLibrary::returnBackupFile(folder, backupName, 1);
    if (target.isEmpty())
        return;
    // The note goes first, so that a copy never stands without the name of its document.
    BackupCopies::Origin origin;
    origin.file = theFile;
    origin.name = showsRecoveredText() ? recoveredName
                  : theFile.isEmpty()  ? windowTitle()
                                       : QFileInfo(theFile).fileName();
    if (!theFile.isEmpty())
        origin.known = fileOnDisk->knownStamp();
    if (!BackupCopies::writeNote(target, origin))
        qWarning("Couldn't write the note of the backup copy %s", qUtf8Printable(target));
    // The copy is replaced whole or not at all, so a failed write leaves the last copy in place. It is the
    // author's unsaved text: hers alone.
    QString reason;
    if (!vorlLibrary::writePrivateText(target, document->getText(), &reason)) {
        qWarning("Couldn't write the backup copy %s: %s", qUtf8Printable(target), qUtf8Printable(reason));
        return;
    }
    if (!backupFile.isEmpty() && backupFile != target)
        BackupCopies::remove(backupFile);
    backupFile = target;
}

void docWindow::removeBackup() {
    BackupCopies::remove(backupFile);
    if (!showsRecoveredText())
        return;
    // Saved or discarded, the recovered text is the document's own again.
    recoveredName.clear();
    if (theFile.isEmpty())
        return;
    setWindowTitle(QFileInfo(theFile).fileName());
    if (windowMenuRef)
        windowMenuRef->setText(MenuBar1::captionShowing(windowTitle()));
}

void docWindow::adoptBackup(BackupCopies::Claim* claim, const QString& documentName) {
    if (!claim)
        return;
    if (backupClaim) {
        BackupCopies::remove(backupFile);
        delete backupClaim;
    }
    claim->setParent(this);
    backupClaim = claim;
    backupName = claim->name();
    backupFile = claim->copyFile();
    recoveredName = documentName;
    setWindowTitle(documentName + QStringLiteral(" (recovered)"));
    if (windowMenuRef)
        windowMenuRef->setText(MenuBar1::captionShowing(windowTitle()));
}
