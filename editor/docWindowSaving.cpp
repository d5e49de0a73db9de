// Saving a document window: Save, Save As, the question asked before a changed window closes, and the
// backup copy the window's timer rewrites.

#include "editor/docWindow.h"

#include "app/App.h"
#include "app/vorlLibrary.h"
#include "editor/BackupCopies.h"
#include "editor/BackupTexts.h"
#include "editor/BackupWriter.h"
#include "editor/ftcMarkdown.h"
#include "engine/document/FTDocument.h"
#include "engine/paragraph/FTParagraph.h"
#include "engine/undo/FTCUndoManager.h"
#include "platform/AtomicSave.h"
#include "platform/FileIO.h"
#include "platform/MessagePresenter.h"
#include "platform/PrivateFolder.h"
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimer>

#include <vector>

#include <cerrno>
#include <unistd.h>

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
        // Quit asks every changed window in turn: each question says which document it is about.
        request.message =
            QStringLiteral("Do you want to save changes to \"%1\" before closing?").arg(documentTitle());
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
    QString written;
    if (!writeTextTo(theFile, &written))
        return false;
    takeSavedState(written);
    return true;
}

bool docWindow::writeTextTo(const QString& file, QString* written) {
    const FTDocument* document = ftcArea->getDoc();
    if (!document)
        return false;
    // Without a folder for the journal, only a file that a new file can stand in for is saved.
    vorlLibrary::SaveOptions options;
    options.format = fileFormat;
    options.writing.copyFolder = savingCopyFolder();
    options.writing.inPlaceFault = inPlaceFault;
    const bool existed = QFileInfo::exists(file);
    // Built once: the same text then tells the file's watch what the file holds.
    *written = document->getText();
    QString reason;
    if (!vorlLibrary::writeText(file, *written, options, &reason)) {
        // The file on disk is as it was; the window keeps its text, its changed state and its backup.
        reportSaveFailure(file, reason, existed);
        return false;
    }
    return true;
}

void docWindow::takeSavedState(const QString& text) {
    // The saved text becomes a step of the history: what is typed next is undone without it.
    if (FTCUndoManager* history = ftcArea->getUndoManager())
        history->endCurrentStep();
    setContentsChanged(false);
    rememberFileOnDisk(text);
    removeBackup();
}

bool docWindow::saveAsTheFile() {
    App* app = App::instance();
    // A recovered window proposes its document's name, not the title that says it is recovered.
    const QString proposed = placeToPropose(!theFile.isEmpty()     ? theFile
                                            : showsRecoveredText() ? recoveredProposal()
                                                                   : documentTitle() + QStringLiteral(".md"));
    const QString chosen =
        app && app->services.chooseFileToSave ? app->services.chooseFileToSave(this, proposed) : QString();
    if (chosen.isEmpty() || !ftcArea->getDoc())
        return false;

    // The dialog has asked before naming a file that exists. The window takes the new file only once the
    // text is in it: while a failure is told, a backup or a crash still names the file the document has.
    const QString file = QFileInfo(chosen).absoluteFilePath();
    // The dialog takes a link another user put in a shared folder for a free name; the save refuses to
    // follow it, and the author chooses again.
    if (const QString refused = AtomicSave::refusedLink(file); !refused.isEmpty())
        return askSaveAsInstead(refused) && saveAsTheFile();
    QString written;
    if (!writeTextTo(file, &written))
        return false;
    theFile = file;
    setDocumentTitle(QFileInfo(theFile).fileName());
    takeSavedState(written);
    if (app)
        app->addRecentFile(theFile);
    if (windowMenuRef)
        windowMenuRef->setText(MenuBar1::captionShowing(documentTitle()));
    return true;
}

void docWindow::reportSaveFailure(const QString& file, const QString& reason, bool fileExisted) {
    const QFileInfo info(file);
    const QString folder = QDir::toNativeSeparators(info.absolutePath());
    const QString why = reason.isEmpty() ? vorlLibrary::lastErrorMessage() : reason;
    const auto says = [&](int error) { return why.startsWith(FileIO::systemReason(error)); };
    // The system's words say what refused; the author also needs to know what became of the file and what
    // she can do.
    QString happened;
    // A link another user put in a shared folder, which the save did not follow, is named as it is.
    const bool linkRefused = !AtomicSave::refusedLink(file).isEmpty();
    if (linkRefused) {
        happened = why;
    } else if (!fileExisted) {
        const bool folderRefuses = says(EACCES) || says(EPERM) || says(EROFS);
        happened =
            folderRefuses
                ? QStringLiteral("You may not make a file in the folder \"%1\" (%2). No file was made.")
                : QStringLiteral("No file could be made in the folder \"%1\" (%2).");
        happened = happened.arg(folder, why);
    } else if (why.contains(QStringLiteral("next start")) || !AtomicSave::notAFile(file).isEmpty()) {
        // A save into the file itself that could not even give the old content back says what it left; one
        // refused for a pipe or a device at the name says what stands there and that it stays.
        happened = why;
    } else {
        QString words = why;
        if (words.endsWith(u'.'))
            words.chop(1);
        happened = QStringLiteral("%1. The file on disk is unchanged.").arg(words);
    }
    QString remedy;
    if (says(ENOSPC) || says(EDQUOT))
        remedy =
            QStringLiteral("Make room on the disk that holds \"%1\" and save again, or save the document on "
                           "another disk with Save As.")
                .arg(folder);
    else if (!fileExisted && !linkRefused)
        remedy = QStringLiteral("Choose another folder with Save As.");
    else
        remedy = QStringLiteral("Save it under another name or in another folder with Save As.");

    MessageBoxRequest request;
    request.icon = MessageBoxRequest::Icon::Warning;
    request.message = QStringLiteral("The document \"%1\" could not be saved.").arg(info.fileName());
    request.explanation = happened + QStringLiteral("\n\nYour text is still in this window. ") + remedy;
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

namespace {

// Whether something stands at `path` that is not a regular file (a link, a folder, a pipe): no copy of
// ours, and nothing a copy may replace.
bool takenByOther(const QString& path) {
    const QFileInfo entry(path);
    return entry.isSymLink() || (entry.exists() && !entry.isFile());
}

bool isPlainFile(const QString& path) {
    const QFileInfo entry(path);
    return !path.isEmpty() && !entry.isSymLink() && entry.isFile();
}

} // namespace

void docWindow::TimerAutoBackup_Action() {
    saveBackup();
}

namespace {

// The support folder, made when missing and kept private to its owner.
QString supportFolder(QString* failureReason) {
    App* app = App::instance();
    QString reason;
    const QString support = app ? app->getSupportFolder(&reason) : QString();
    if (support.isEmpty() && failureReason)
        *failureReason = reason.isEmpty() ? QStringLiteral("There is no support folder.") : reason;
    return support;
}

} // namespace

QString docWindow::backupFolder(QString* failureReason) {
    const QString support = supportFolder(failureReason);
    if (support.isEmpty())
        return QString();
    const QString folder = QDir(support).filePath(QStringLiteral("Backups"));
    // The copies are the author's unsaved text: no other user of the machine may look in.
    QString reason;
    if (!PrivateFolder::make(folder, &reason)) {
        if (failureReason)
            *failureReason = QStringLiteral("\"%1\": %2").arg(folder, reason);
        return QString();
    }
    return folder;
}

QString docWindow::savingCopyFolder(QString* failureReason) {
    const QString support = supportFolder(failureReason);
    return support.isEmpty() ? QString() : QDir(support).filePath(QStringLiteral("Before Saving"));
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
        // (it waits to be offered to the author), nor one where anything else stands.
        const QString copy = BackupCopies::copyFile(folder, name);
        if (QFileInfo::exists(copy) || QFileInfo(copy).isSymLink())
            continue;
        backupClaim = BackupCopies::Claim::reserve(folder, name, this);
    }
    if (backupClaim)
        backupName = backupClaim->name();
}

QString docWindow::backupTarget(const QString& folder, QString* failureReason) {
    if (backupClaim) {
        const QString copy = backupClaim->copyFile();
        if (!takenByOther(copy))
            return copy;
        // Something that is no copy of the window's stands at its name (a link, a folder): it is left as it
        // is, and the copy goes under a fresh name.
        qWarning("The backup copy %s is in the way; the copy takes a new name", qUtf8Printable(copy));
        QFile::remove(BackupCopies::noteFile(copy));
        delete backupClaim;
        backupClaim = nullptr;
        backupName.clear();
        backupFile.clear();
        copiedRevision.reset();
    }
    claimBackupName(folder);
    if (!backupClaim) {
        // A lock that cannot be made says little; a folder that takes no new file says why.
        const QString why = ::access(QFile::encodeName(folder).constData(), W_OK) != 0
                                ? FileIO::systemReason(errno)
                                : QStringLiteral("No new backup copy can be made there.");
        *failureReason = QStringLiteral("\"%1\": %2").arg(folder, why);
        return QString();
    }
    return backupClaim->copyFile();
}

BackupCopies::Origin docWindow::backupOrigin() const {
    BackupCopies::Origin origin;
    origin.file = theFile;
    origin.name = showsRecoveredText() ? recoveredName
                  : theFile.isEmpty()  ? documentTitle()
                                       : QFileInfo(theFile).fileName();
    if (!theFile.isEmpty())
        origin.known = fileOnDisk->knownStamp();
    return origin;
}

void docWindow::saveBackup() {
    if (!ftcArea->getDoc() || !backupTexts)
        return;
    // Text that its file holds needs no copy, and a copy of changes since undone holds nothing to keep.
    if (!contentsChanged()) {
        if (copiedRevision)
            discardBackupCopy();
        return;
    }
    // One copy at a time: the next tick writes the text of its own moment.
    if (!backupWriter->busy())
        writeBackup();
}

void docWindow::backUpForTheEnd() {
    ending = true;
    TimerAutoBackup->stop();
    // The copy being written goes in first, whole: it may hold the text of this moment already, and the
    // copy of this moment must not be overtaken by it.
    backupWriter->wait();
    // Nothing is removed at the end: a copy the window has is left for the next start to judge.
    if (ftcArea->getDoc() && backupTexts && contentsChanged())
        writeBackup();
}

void docWindow::writeBackup() {
    if (copiedRevision == textRevision && isPlainFile(backupFile))
        return;
    QString reason;
    const QString folder = backupFolder(&reason);
    const QString target = folder.isEmpty() ? QString() : backupTarget(folder, &reason);
    if (target.isEmpty()) {
        qWarning("Couldn't back up %s: %s", qUtf8Printable(documentTitle()), qUtf8Printable(reason));
        reportBackupFailure(reason);
        return;
    }
    BackupWriter::Copy copy;
    copy.file = target;
    copy.lock = backupClaim->lockToTake();
    copy.note = BackupCopies::noteBytes(backupOrigin());
    copy.paragraphs = backupTexts->take();
    copy.revision = textRevision;
    backupWriter->write(std::move(copy));
}

void docWindow::waitForBackup() {
    backupWriter->wait();
}

void docWindow::backupFinished(const BackupResult& result) {
    switch (result.outcome) {
    case BackupResult::Outcome::Dropped:
        return;
    case BackupResult::Outcome::Failed:
        qWarning("Couldn't write the backup copy %s: %s", qUtf8Printable(result.file),
                 qUtf8Printable(result.reason));
        if (result.nameRefused && backupClaim && backupClaim->copyFile() == result.file) {
            // The next tick takes another name; a name that another program holds says nothing of the folder.
            delete backupClaim;
            backupClaim = nullptr;
            backupName.clear();
            if (result.nameHeldElsewhere)
                return;
        }
        reportBackupFailure(QStringLiteral("\"%1\": %2").arg(result.file, result.reason));
        return;
    case BackupResult::Outcome::Written:
        break;
    }
    if (backupClaim && backupClaim->copyFile() == result.file)
        backupClaim->taken();
    if (!backupFile.isEmpty() && backupFile != result.file)
        BackupCopies::remove(backupFile);
    backupFile = result.file;
    copiedRevision = result.revision;
    backupNotice->cleared(this);
}

void docWindow::reportBackupFailure(const QString& detail) {
    // At the end the author may be gone: a box would hold the end up until its bound; the failure is logged.
    if (ending || !backupNotice->failed(this))
        return;
    MessageBoxRequest request;
    request.icon = MessageBoxRequest::Icon::Warning;
    request.message = QStringLiteral("The unsaved text of \"%1\" could not be backed up.")
                          .arg(showsRecoveredText() ? recoveredName : documentTitle());
    request.explanation =
        detail +
        QStringLiteral("\n\nUntil backup copies can be written again, only saving keeps your changes "
                       "safe from a crash. You will not be told again while backups keep failing.");
    request.window = this;
    MessagePresenter::current().present(request);
}

void docWindow::shareBackupNotice(std::shared_ptr<BackupCopies::FailureNotice> notice) {
    if (!notice)
        return;
    backupNotice->cleared(this);
    backupNotice = std::move(notice);
}

void docWindow::discardBackupCopy() {
    // The name the copy being written will take, and the copy written last, should they differ.
    if (backupClaim)
        backupWriter->discard(backupClaim->copyFile());
    if (!backupFile.isEmpty() && (!backupClaim || backupFile != backupClaim->copyFile()))
        backupWriter->discard(backupFile);
    copiedRevision.reset();
}

QString docWindow::recoveredProposal() const {
    const QString name = recoveredName + QStringLiteral(".md");
    return recoveredFolder.isEmpty() ? name : QDir(recoveredFolder).filePath(name);
}

void docWindow::removeBackup() {
    discardBackupCopy();
    if (!showsRecoveredText())
        return;
    // Saved or discarded, the recovered text is the document's own again.
    recoveredName.clear();
    if (theFile.isEmpty())
        return;
    setDocumentTitle(QFileInfo(theFile).fileName());
    if (windowMenuRef)
        windowMenuRef->setText(MenuBar1::captionShowing(documentTitle()));
}

void docWindow::adoptBackup(BackupCopies::Claim* claim, const QString& documentName, const QString& title,
                            const QString& folder) {
    if (!claim)
        return;
    if (backupClaim) {
        discardBackupCopy();
        delete backupClaim;
    }
    claim->setParent(this);
    backupClaim = claim;
    backupName = claim->name();
    backupFile = claim->copyFile();
    // The copy holds the text the window shows.
    copiedRevision = textRevision;
    recoveredName = documentName;
    recoveredFolder = folder;
    setDocumentTitle(title.isEmpty() ? documentName + QStringLiteral(" (recovered)") : title);
    if (windowMenuRef)
        windowMenuRef->setText(MenuBar1::captionShowing(documentTitle()));
}
