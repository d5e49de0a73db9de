#pragma once

// Document windows inside a test application: temporary user folders, message boxes answered by the test,
// the Save As dialog answered by the test.

#include "support/AppTestSupport.h"
#include "support/TestFiles.h"

#include "editor/docWindow.h"
#include "editor/ftcMarkdown.h"
#include "engine/document/FTDocument.h"
#include "engine/paragraph/FTParagraph.h"

#include <QAction>
#include <QDir>
#include <QPointer>
#include <QRegularExpression>

#include <deque>

namespace window_test {

using app_test::AnsweringPresenter;

class WindowTest : public app_test::AppTest {
protected:
    WindowTest() {
        makeApp();
        app->services.chooseFileToSave = [this](QWidget*, const QString& proposed) {
            proposedFiles.append(proposed);
            return fileToSave;
        };
        // The desktop's Documents folder is the test's own.
        QFile userFolders(QDir(configHome).filePath(QStringLiteral("user-dirs.dirs")));
        if (userFolders.open(QIODevice::WriteOnly))
            userFolders.write("XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(documentsFolder()) + "\"\n");
        userFolders.close();
        // Without a document window the application quits; this one stays open throughout.
        keeper = openFile(QStringLiteral("keeper.md"), QByteArray());
    }

    // A window of a new file holding `bytes`, as the Open command makes it.
    docWindow* openFile(const QString& name, const QByteArray& bytes) {
        return app->OpenDocument(makeDocument(name, bytes));
    }
    static FTDocument& doc(docWindow* window) { return *window->ftcArea->getDoc(); }
    // What typing does to the document and the window: the text goes in at the caret and the editor
    // reports the change.
    static void type(docWindow* window, const QString& text) {
        doc(window).insertString(text, nullptr);
        window->ftcArea->callTextChanged();
    }
    static QStringList paragraphs(docWindow* window) {
        QStringList texts;
        for (int i = 0; i < doc(window).getParagraphCount(); ++i)
            texts << doc(window).getParagraph(i)->getText(true);
        return texts;
    }

    // Chooses the Edit menu's item for as long as the menus enable it; how many times it was chosen.
    int chooseWhileEnabled(const char* name) {
        int times = 0;
        QAction* const chosen = app->menus().item(QString::fromLatin1(name));
        for (app->runEnablingPass(); chosen->isEnabled(); app->runEnablingPass()) {
            chosen->trigger();
            ++times;
        }
        return times;
    }

    QString backupsFolder() const { return QDir(dataHome).filePath(QStringLiteral("Vezuvi Folder/Backups")); }
    // The backup copies, without the notes and locks beside them.
    QStringList backups() const {
        return QDir(backupsFolder())
            .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)
            .filter(QRegularExpression(QStringLiteral("^ 001\\.[^.]+$")));
    }

    AnsweringPresenter answering;
    docWindow* keeper = nullptr;
    // What the Save As dialog answers; the empty text is Cancel.
    QString fileToSave;
    QStringList proposedFiles;
};

} // namespace window_test
