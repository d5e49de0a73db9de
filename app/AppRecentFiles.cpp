/*
 * Keeps the list of recently used files and the menu items that show it. The list holds stored
 * text forms, newest first, and vorlLibrary turns an entry back into a path when it is compared or
 * shown. addRecentFile() and the menu command change the list first, then rebuild the menu, then
 * call keepDocumentLists(); dropUnopenableRecentFiles() changes the list alone.
 */
#include "app/App.h"

#include "app/vorlLibrary.h"
#include "editor/docWindow.h"
#include "platform/MessagePresenter.h"

#include <QFileInfo>

void App::addRecentFile(const QString& file) {
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    const QString stored = vorlLibrary::asString(file);
    // Taking out the old entry first moves a file that is opened again to the top instead of
    // listing it twice.
    removeExistingFile(stored);
    recentFiles.prepend(stored);
    while (recentFiles.size() > maxRecentFiles)
        recentFiles.removeLast();
    updateRecentFilesMenu();
    // A file was opened or saved under a new name: the lists on disk follow at once.
    keepDocumentLists();
}

void App::removeExistingFile(const QString& storedFile) {
    const QString file = vorlLibrary::fromString(storedFile);
    if (file.isEmpty())
        return;
    // Going from the end keeps the indexes still to be visited valid after a removal. An entry
    // that gives no path matches nothing here and stays.
    for (qsizetype i = recentFiles.size() - 1; i >= 0; --i) {
        const QString entry = vorlLibrary::fromString(recentFiles.at(i));
        if (!entry.isEmpty() && sameFile(entry, file))
            recentFiles.removeAt(i);
    }
}

void App::updateRecentFilesMenu() {
    const QList<QAction*> members = menuBar->groupMembers(QStringLiteral("RecentFileItem"));
    for (QAction* member : members) {
        // The member with index 0 outlives the rebuild.
        if (MenuBar1::index(member) > 0)
            menuBar->removeGroupMember(member);
    }
    for (const QString& entry : std::as_const(recentFiles)) {
        const QString file = vorlLibrary::fromString(entry);
        // A missing file is skipped but stays in the list, so an item's place in the menu can
        // differ from its entry's place in the list. That is why the item carries its path as
        // data.
        if (file.isEmpty() || !QFileInfo(file).isFile())
            continue;
        auto* item = new RecentFileItem(*menuBar);
        item->setText(MenuBar1::captionShowing(QFileInfo(file).fileName()));
        item->setData(file);
    }
}

bool App::fileIsOpen(const QString& file) {
    docWindow* open = file.isEmpty() ? nullptr : windowOf(file);
    if (!open)
        return false;
    bringToFront(open);
    return true;
}

void App::dropUnopenableRecentFiles() {
    recentFiles.removeIf([](const QString& entry) {
        const QFileInfo info(vorlLibrary::fromString(entry));
        // A missing file may come back (a disk that is not mounted now); a folder, a pipe or a device never
        // opens as a document.
        return info.exists() && !info.isFile();
    });
}

bool App::_RecentFileItem_Action(qint32 index) {
    const QAction* item = menuBar->item(QStringLiteral("RecentFileItem"), index);
    // The path is copied out, since the rebuild of the menu below can remove this item.
    const QString file = item ? item->data().toString() : QString();
    if (file.isEmpty() || fileIsOpen(file))
        return true;
    const QFileInfo info(file);
    if (info.isFile()) {
        openForCommand([&file] { return file; });
        return true;
    }
    // An item that can never open again is no help in the menu.
    for (qsizetype i = recentFiles.size() - 1; i >= 0; --i) {
        if (sameFile(vorlLibrary::fromString(recentFiles.at(i)), file))
            recentFiles.removeAt(i);
    }
    updateRecentFilesMenu();
    keepDocumentLists();
    MessageBoxRequest request;
    request.icon = MessageBoxRequest::Icon::Warning;
    request.message = QStringLiteral("The document \"%1\" could not be opened.").arg(info.fileName());
    request.explanation = info.exists()
                              ? QStringLiteral("It is no longer a file that can be opened as a document.")
                              : QStringLiteral("It was moved, renamed or deleted.");
    request.explanation += QStringLiteral(" It is taken out of the recent files.");
    MessagePresenter::current().present(request);
    return true;
}
