// A document window and its file on disk: another program may change or remove the file while the window
// shows it, and the author decides what happens then, never a silent save or reload.

#include "editor/docWindow.h"

#include "app/OpeningNotes.h"
#include "app/TypeAhead.h"
#include "app/vorlLibrary.h"
#include "editor/BackupCopies.h"
#include "editor/FileOnDisk.h"
#include "platform/AtomicSave.h"
#include "platform/MessagePresenter.h"

#include <QApplication>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScopedValueRollback>

#include <memory>
#include <optional>

namespace {

// Every command item of the window's menus, submenus included.
QList<QAction*> menuCommands(const QMenuBar* bar) {
    QList<QAction*> commands;
    if (!bar)
        return commands;
    QList<QAction*> pending = bar->actions();
    while (!pending.isEmpty()) {
        QAction* item = pending.takeFirst();
        if (QMenu* menu = item->menu())
            pending.append(menu->actions());
        else if (!item->isSeparator())
            commands.append(item);
    }
    return commands;
}

} // namespace

void docWindow::setUpFileOnDisk() {
    fileOnDisk = new FileOnDisk(this);
    connect(fileOnDisk, &FileOnDisk::changedOnDisk, this, [this] {
        followFileOnDisk();
        if (isActiveWindow())
            answerFileOnDisk();
    });
}

void docWindow::rememberFileOnDisk(const QString& text) {
    if (theFile.isEmpty())
        fileOnDisk->forget();
    else
        fileOnDisk->remember(theFile, text);
    setFileGone(false);
}

void docWindow::rememberFileOnDisk(const FileOnDisk::Reading& reading) {
    fileFormat = reading.decoding.format;
    fileOnDisk->rememberAs(theFile, reading.stamp, reading.text);
    setFileGone(false);
}

void docWindow::rememberRecoveredFile(const BackupCopies::Origin& origin) {
    if (theFile.isEmpty())
        return;
    // A copy holds the text alone, with the program's own line ends: its file tells how it is written.
    const FileOnDisk::Reading reading = FileOnDisk::read(theFile);
    fileFormat = reading.ok ? reading.decoding.format : vorlLibrary::TextFormat();
    if (origin.known)
        fileOnDisk->rememberAs(theFile, *origin.known);
    else if (reading.ok)
        fileOnDisk->rememberAs(theFile, reading.stamp, reading.text);
    else
        fileOnDisk->rememberAs(theFile, reading.stamp);
}

void docWindow::setFileGone(bool gone) {
    fileGone = gone;
    showMark();
}

docWindow::DiskAnswer docWindow::askAboutFileOnDisk() {
    followFileOnDisk();
    const QString name = QFileInfo(theFile).fileName();
    MessageBoxRequest request;
    request.icon = MessageBoxRequest::Icon::Warning;
    request.cancelButton = 2;
    request.window = this;
    // Overwriting would put a new file in the place of a pipe or a device (or feed it the text): the save
    // refuses that, so the author is only offered another file.
    const QString standing = AtomicSave::notAFile(theFile);
    if (!standing.isEmpty()) {
        request.message = QStringLiteral("\"%1\" is now %2, not a file.").arg(name, standing);
        request.explanation =
            QStringLiteral("Another program put it at the name of this window's file. Saving never replaces "
                           "it nor writes into it. The text is still in this window, unsaved: Save As puts "
                           "it into a file of your choice.");
        request.buttons = {QStringLiteral("Save As..."), QStringLiteral("Cancel")};
        request.cancelButton = 1;
        fileOnDisk->markCurrentChangeTold();
        return askKeepingKeys(request, false) == 0 ? DiskAnswer::SaveAs : DiskAnswer::Cancel;
    }
    // A link another user put at the name in a shared folder would send the text wherever its owner chose.
    if (const QString refused = AtomicSave::refusedLink(theFile); !refused.isEmpty())
        return askSaveAsInstead(refused) ? DiskAnswer::SaveAs : DiskAnswer::Cancel;
    const FileOnDisk::Change change = fileOnDisk->change();
    if (change == FileOnDisk::Change::None)
        return DiskAnswer::Write;
    if (change == FileOnDisk::Change::Deleted) {
        request.message =
            QStringLiteral("The file \"%1\" has been deleted or moved by another program.").arg(name);
        request.explanation = QStringLiteral("Saving creates it again with the text of this window.");
        request.buttons = {QStringLiteral("Save As..."), QStringLiteral("Save"), QStringLiteral("Cancel")};
    } else {
        request.message = QStringLiteral("The file \"%1\" has been changed by another program.").arg(name);
        request.explanation =
            QStringLiteral("Overwriting replaces those changes with the text of this window.");
        request.buttons = {QStringLiteral("Save As..."), QStringLiteral("Overwrite"),
                           QStringLiteral("Cancel")};
    }
    fileOnDisk->markCurrentChangeTold();
    switch (askKeepingKeys(request, false)) {
    case 0:
        return DiskAnswer::SaveAs;
    case 1:
        return DiskAnswer::Write;
    default:
        return DiskAnswer::Cancel;
    }
}

bool docWindow::askSaveAsInstead(const QString& refusal) {
    MessageBoxRequest request;
    request.icon = MessageBoxRequest::Icon::Warning;
    request.message = QStringLiteral("The document \"%1\" cannot be saved there.").arg(documentTitle());
    request.explanation =
        refusal +
        QStringLiteral("\n\nYour text is still in this window, unsaved: Save As puts it into a file "
                       "of your choice.");
    request.buttons = {QStringLiteral("Save As..."), QStringLiteral("Cancel")};
    request.cancelButton = 1;
    request.window = this;
    return askKeepingKeys(request, false) == 0;
}

int docWindow::askKeepingKeys(MessageBoxRequest request, bool unasked, bool* typedThrough) {
    // A keeping that runs already (a window coming up) keeps the keys for its own window.
    TypeAhead* keeper = TypeAhead::keeping();
    // Not the window's own: should the window close before the keys arrive (a close that saves), they go to
    // the window in front after it.
    TypeAhead* ours = keeper || !qobject_cast<QApplication*>(QCoreApplication::instance())
                          ? nullptr
                          : new TypeAhead(QCoreApplication::instance());
    if (ours)
        keeper = ours;
    const auto typed = std::make_shared<bool>(false);
    if (keeper && unasked) {
        request.dismissedBy = [keeper = QPointer<TypeAhead>(keeper),
                               typed](const std::function<void()>& dismiss) {
            if (keeper)
                keeper->whenTypedOn([typed, dismiss] {
                    *typed = true;
                    dismiss();
                });
        };
    }
    const int answer = MessagePresenter::current().present(request);
    if (ours)
        ours->handOverTo(this);
    if (typedThrough)
        *typedThrough = *typed;
    return answer;
}

void docWindow::followFileOnDisk() {
    const FileOnDisk::Change change = fileOnDisk->change();
    if (change == FileOnDisk::Change::Deleted) {
        if (!fileGone)
            setFileGone(true);
        return;
    }
    if (fileGone)
        setFileGone(false);
    if (change == FileOnDisk::Change::None)
        return;
    // Written with the very text the window last read or wrote, in the same form (a checkout that restores
    // a deleted file, a move undone, a touch): nothing of another program's is in it, so it is taken as it
    // is now. Any other change is offered as a reload, or asked about at the next save. Only a file of the
    // size the window knows can hold that text, and one the author would be asked about first is not read
    // here at all: the look costs no more than the file the window already holds.
    const qint64 known = qMin(fileOnDisk->knownStamp().size, FileOnDisk::largestUnasked);
    const FileOnDisk::Reading reading = FileOnDisk::read(theFile, known);
    if (reading.ok && reading.stamp.size == known && fileOnDisk->heldText(reading.text) &&
        reading.decoding.format == fileFormat)
        fileOnDisk->rememberAs(theFile, reading.stamp, reading.text);
}

void docWindow::answerFileOnDisk() {
    followFileOnDisk();
    if (!fileGone) {
        offerToReload();
        return;
    }
    // Once for each time the file goes, however often the window comes to the front.
    if (offeringReload || fileOnDisk->toldOfCurrentChange())
        return;
    const QScopedValueRollback<bool> offering(offeringReload, true);
    fileOnDisk->markCurrentChangeTold();
    MessageBoxRequest request;
    request.icon = MessageBoxRequest::Icon::Warning;
    request.message = QStringLiteral("The file \"%1\" has been deleted or moved by another program.")
                          .arg(QFileInfo(theFile).fileName());
    request.explanation = QStringLiteral(
        "Its text is still in this window, which now counts as changed. Save writes the file again; Save "
        "As puts it somewhere else. Closing the window asks first.");
    request.window = this;
    // The file may go the moment the author presses Ctrl+W or Ctrl+Q: the key reaches the notice, and the
    // command is still carried out (asking about the deleted file).
    request.commandsLetThrough = menuCommands(menuBar());
    askKeepingKeys(request, true);
}

void docWindow::offerToReload() {
    // With unsaved changes, reloading would throw them away: the question comes at the next save. Keys kept
    // for a window (typed as an offer came up, or as the window came up) may be such changes: the offer waits
    // until they have arrived.
    if (offeringReload || unsavedChanges || fileOnDisk->change() != FileOnDisk::Change::Changed ||
        fileOnDisk->toldOfCurrentChange() || TypeAhead::keeping())
        return;
    const QScopedValueRollback<bool> offering(offeringReload, true);
    const QString name = QFileInfo(theFile).fileName();
    MessageBoxRequest request;
    request.window = this;

    // The look that opening takes, before anything is read whole: what stands at the name, its size and
    // its first bytes.
    const vorlLibrary::FileGlance glance = vorlLibrary::glanceAt(theFile);
    if (!glance.regular) {
        fileOnDisk->markCurrentChangeTold();
        const QString standing = AtomicSave::notAFile(theFile);
        request.icon = MessageBoxRequest::Icon::Warning;
        request.message =
            QStringLiteral("The file \"%1\" has been replaced by something that is not a file.").arg(name);
        request.explanation =
            QStringLiteral(
                "Another program put %1 at its name, which this window does not read nor save into. "
                "The text is still in this window: Save As puts it into a file of your choice.")
                .arg(standing.isEmpty() ? QStringLiteral("a folder, a pipe or a device") : standing);
        askKeepingKeys(request, true);
        return;
    }
    const bool large = glance.size > FileOnDisk::largestUnasked;
    const bool noText = glance.nulBytes && glance.size > OpeningNotes::cheapFile;

    // A file that costs little is read once, before the question: one written with the window's own text
    // is no change to offer, and the same reading is shown should the author reload.
    std::optional<FileOnDisk::Reading> readBefore;
    if (!large && !noText) {
        FileOnDisk::Reading reading = FileOnDisk::read(theFile);
        // Changed again since the look (grown, replaced) or unreadable: a later change is looked at anew.
        if (!reading.ok)
            return;
        if (reading.text == documentText()) {
            // Touched, or written with the same text: nothing to offer.
            rememberFileOnDisk(reading);
            return;
        }
        readBefore = std::move(reading);
    }

    request.icon = MessageBoxRequest::Icon::Question;
    request.message = QStringLiteral("The file \"%1\" has been changed by another program.").arg(name);
    QString explanation;
    if (noText)
        explanation = QStringLiteral("Its first bytes now hold null characters (NUL), which no text has; the "
                                     "editor would leave them out. ");
    if (large)
        explanation +=
            QStringLiteral("It is now %1. Reading a file this large takes several times its size "
                           "in memory, and the program may not respond for a while. ")
                .arg(QLocale::system().formattedDataSize(glance.size, 1, QLocale::DataSizeTraditionalFormat));
    request.explanation =
        explanation + QStringLiteral("This window has no unsaved changes. Show the file as it is now?");
    request.buttons = {QStringLiteral("Reload"), QStringLiteral("Don't Reload")};
    request.cancelButton = 1;
    bool typedThrough = false;
    const bool reload = askKeepingKeys(request, true, &typedThrough) == 0;
    // The author typed on: her keys make the window's text its own, and the change is asked about at its next
    // save, as for any window with unsaved changes.
    if (typedThrough)
        return;
    // Asked once about one change (whatever more steps of it came while the question showed), however
    // often the window comes to the front.
    fileOnDisk->markCurrentChangeTold();
    if (!reload)
        return;

    // The file as it is now, which may have changed again while the question showed: read again only then,
    // and never more than the author agreed to (a file that grew further is asked about at its next look).
    FileOnDisk::Reading reading;
    if (readBefore && FileOnDisk::stampOf(theFile) == readBefore->stamp)
        reading = std::move(*readBefore);
    else
        reading = FileOnDisk::read(theFile, qMax(FileOnDisk::largestUnasked, glance.size));
    if (!reading.ok)
        return;
    const OpeningNotes notes = OpeningNotes::of(reading.text, reading.decoding);
    if (!noText && !notes.mayOpen(name, this))
        return;
    rememberFileOnDisk(reading);
    setDocumentText(reading.text);
    setContentsChanged(notes.changeTheFile());
    notes.tell(name, this);
}
