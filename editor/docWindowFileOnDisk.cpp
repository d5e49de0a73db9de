// A document window and its file on disk: another program may change or remove the file while the window
// shows it, and the author decides what happens then, never a silent save or reload.

#include "editor/docWindow.h"

#include "app/OpeningNotes.h"
#include "app/vorlLibrary.h"
#include "editor/BackupCopies.h"
#include "editor/FileOnDisk.h"
#include "platform/IOFailure.h"
#include "platform/MessagePresenter.h"

#include <QFileInfo>
#include <QScopedValueRollback>

void docWindow::setUpFileOnDisk() {
    fileOnDisk = new FileOnDisk(this);
    connect(fileOnDisk, &FileOnDisk::changedOnDisk, this, [this] {
        if (isActiveWindow())
            offerToReload();
    });
}

void docWindow::rememberFileOnDisk() {
    if (theFile.isEmpty())
        fileOnDisk->forget();
    else
        fileOnDisk->remember(theFile);
}

void docWindow::rememberRecoveredFile(const BackupCopies::Origin& origin) {
    if (theFile.isEmpty())
        return;
    if (origin.known)
        fileOnDisk->rememberAs(theFile, *origin.known);
    else
        rememberFileOnDisk();
}

docWindow::DiskAnswer docWindow::askAboutFileOnDisk() {
    const FileOnDisk::Change change = fileOnDisk->change();
    if (change == FileOnDisk::Change::None)
        return DiskAnswer::Write;
    const QString name = QFileInfo(theFile).fileName();
    MessageBoxRequest request;
    request.icon = MessageBoxRequest::Icon::Warning;
    request.cancelButton = 2;
    request.window = this;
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
    switch (MessagePresenter::current().present(request)) {
    case 0:
        return DiskAnswer::SaveAs;
    case 1:
        return DiskAnswer::Write;
    default:
        return DiskAnswer::Cancel;
    }
}

namespace {

bool readDocument(const QString& file, QString& text, vorlLibrary::TextDecoding& decoding) {
    bool readable = false;
    try {
        text = vorlLibrary::readText(file, nullptr, &readable, &decoding);
    } catch (const IOFailure&) {
        readable = false;
    }
    return readable;
}

} // namespace

void docWindow::offerToReload() {
    // With unsaved changes, reloading would throw them away: the question comes at the next save.
    if (offeringReload || unsavedChanges || fileOnDisk->change() != FileOnDisk::Change::Changed ||
        fileOnDisk->toldOfCurrentChange())
        return;
    const QScopedValueRollback<bool> offering(offeringReload, true);
    QString text;
    vorlLibrary::TextDecoding decoding;
    if (!readDocument(theFile, text, decoding))
        return;
    if (text == documentText()) {
        // Touched, or written with the same text: nothing to offer.
        rememberFileOnDisk();
        return;
    }

    const QString name = QFileInfo(theFile).fileName();
    MessageBoxRequest request;
    request.icon = MessageBoxRequest::Icon::Question;
    request.message = QStringLiteral("The file \"%1\" has been changed by another program.").arg(name);
    request.explanation = QStringLiteral("This window has no unsaved changes. Show the file as it is now?");
    request.buttons = {QStringLiteral("Reload"), QStringLiteral("Don't Reload")};
    request.cancelButton = 1;
    request.window = this;
    const bool reload = MessagePresenter::current().present(request) == 0;
    // Asked once about one change (whatever more steps of it came while the question showed), however
    // often the window comes to the front.
    fileOnDisk->markCurrentChangeTold();
    // The file as it is now, which may have changed again while the question showed.
    if (!reload || !readDocument(theFile, text, decoding))
        return;
    const OpeningNotes notes = OpeningNotes::of(text, decoding);
    if (!notes.mayOpen(name, this))
        return;
    rememberFileOnDisk();
    setDocumentText(text);
    setContentsChanged(notes.changeTheFile());
    notes.tell(name, this);
}
