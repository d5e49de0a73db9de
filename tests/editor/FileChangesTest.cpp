// A document window and the bytes of its file: what opening had to change is told once and leaves the
// window changed; another program's change or removal of the file is asked about at Save, and offered as a
// reload when the window comes to the front with nothing unsaved.

#include "WindowTestSupport.h"

#include "app/OpeningNotes.h"
#include "app/vorlLibrary.h"
#include "editor/FileOnDisk.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using namespace window_test;

namespace {

class FileChanges : public WindowTest {
protected:
    // Another program writes the file; its time is set apart from the moment the window read it, as a
    // change within the same millisecond and of the same size would otherwise pass unseen.
    static void otherProgramWrites(const QString& path, const QByteArray& bytes) {
        putBytes(path, bytes);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    // Another program saves as careful programs do: a new file renamed over the old one.
    static void otherProgramReplaces(const QString& path, const QByteArray& bytes) {
        const QString fresh = path + QStringLiteral(".new");
        otherProgramWrites(fresh, bytes);
        ASSERT_EQ(std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()), 0);
    }
    static void bringForward(QWidget* window) {
        window->show();
        window->raise();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    QStringList messages() const {
        QStringList texts;
        for (const MessageBoxRequest& request : answering.shown)
            texts << request.message;
        return texts;
    }
};

TEST_F(FileChanges, WhatOpeningChangesIsToldOnceAndTheWindowCountsAsChanged) {
    const QString charactersChanged = QStringLiteral("Opening \"file.md\" changed some of its characters.");
    const QString writtenOtherwise =
        QStringLiteral("Saving \"file.md\" will change how the file is written.");
    const struct {
        const char* name;
        QByteArray bytes;
        QString text;
        QString told; // a piece of the explanation; empty: nothing is told
        QByteArray saved;
        QString headline{};
    } cases[] = {
        {"UTF-8", "caf\xc3\xa9\nnext", QStringLiteral("caf\u00e9\nnext"), QString(), "caf\xc3\xa9\nnext"},
        {"one stray byte", "caf\xc3\xa9 and one stray \xe9 byte",
         QStringLiteral("caf\u00e9 and one stray \u00e9 byte"),
         QStringLiteral("One byte is not UTF-8 text; it was read as a Windows Latin 1 character."),
         "caf\xc3\xa9 and one stray \xc3\xa9 byte"},
        {"Windows Latin 1", "na\xefve caf\xe9", QStringLiteral("na\u00efve caf\u00e9"),
         QStringLiteral("2 bytes are not UTF-8 text; they were read as Windows Latin 1 characters."),
         "na\xc3\xafve caf\xc3\xa9"},
        {"control characters", "page one\fpage two\f\x1b[1mbold", QStringLiteral("page onepage two[1mbold"),
         QStringLiteral("2 form feeds (page breaks) and 1 escape character (ESC)."),
         "page onepage two[1mbold"},
        // Line ends and a byte-order mark are kept as they were: nothing to tell.
        {"CR LF and a mark",
         "\xef\xbb\xbf"
         "caf\xc3\xa9\r\nnext\r\n",
         QStringLiteral("caf\u00e9\nnext\n"), QString(),
         "\xef\xbb\xbf"
         "caf\xc3\xa9\r\nnext\r\n"},
        {"stray bytes and CR LF", "Caf\xc3\xa9\r\n\x93quoted\x94\r\n",
         QStringLiteral("Caf\u00e9\n\u201cquoted\u201d\n"),
         QStringLiteral("2 bytes are not UTF-8 text; they were read as Windows Latin 1 characters."),
         "Caf\xc3\xa9\r\n\xe2\x80\x9cquoted\xe2\x80\x9d\r\n"},
        {"UTF-16",
         QByteArray("\xff\xfe"
                    "c\0\xe9\0\r\0\n\0x\0",
                    12),
         QStringLiteral("c\u00e9\nx"),
         QStringLiteral(
             "It is in UTF-16, which this program does not write: saving writes the text in UTF-8"),
         "\xef\xbb\xbf"
         "c\xc3\xa9\r\nx",
         writtenOtherwise},
        // A lone half of a surrogate pair and a last byte short of a unit: each is a replacement character,
        // as the editor shows it and a save writes it.
        {"damaged UTF-16",
         QByteArray("\xff\xfe"
                    "a\0\x00\xd8"
                    "b\0c",
                    9),
         QStringLiteral("a\uFFFDb\uFFFD"),
         QStringLiteral("2 pieces are not UTF-16 text; they were read as replacement characters (\uFFFD)."),
         "\xef\xbb\xbf"
         "a\xef\xbf\xbd"
         "b\xef\xbf\xbd"},
        {"lines that end in more than one way", "one\r\ntwo\nthree\r\n", QStringLiteral("one\ntwo\nthree\n"),
         QStringLiteral(
             "saving ends the one line that ends otherwise as most of them end (Windows style, CR LF)."),
         "one\r\ntwo\r\nthree\r\n", writtenOtherwise},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answering.shown.clear();
        docWindow* window = openFile(QStringLiteral("file.md"), c.bytes);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->documentText(), c.text);
        EXPECT_EQ(window->contentsChanged(), !c.told.isEmpty());
        if (c.told.isEmpty()) {
            EXPECT_TRUE(answering.shown.isEmpty());
        } else {
            ASSERT_EQ(answering.shown.size(), 1);
            const MessageBoxRequest& box = answering.shown.first();
            EXPECT_EQ(box.message, c.headline.isEmpty() ? charactersChanged : c.headline);
            EXPECT_TRUE(box.explanation.contains(c.told)) << box.explanation.toStdString();
            EXPECT_EQ(box.window, window);
        }
        // A save writes the text as shown: UTF-8, nothing encoded twice, and nothing asked.
        window->FileSave();
        EXPECT_EQ(bytesOf(window->theFile), c.saved);
        EXPECT_FALSE(window->contentsChanged());
        EXPECT_EQ(answering.shown.size(), c.told.isEmpty() ? 0 : 1);
        window->close();
        flushDeletions();
    }
}

TEST_F(FileChanges, AFileWithNulBytesOpensOnlyWhenTheAuthorSaysSo) {
    const QByteArray binary("\x7f"
                            "ELF\x02\x01\x01\x00\x00\x00 text\x1b",
                            16);
    const QString path = makeDocument(QStringLiteral("program"), binary);
    const qsizetype windows = app->documentWindows().size();

    answering.answers = {1};
    EXPECT_EQ(app->OpenDocument(path), nullptr);
    ASSERT_EQ(answering.shown.size(), 1);
    const MessageBoxRequest& question = answering.shown.first();
    EXPECT_EQ(question.message,
              QStringLiteral("\"program\" does not look like a text file. Open it anyway?"));
    EXPECT_TRUE(question.explanation.contains(
        QStringLiteral("3 null characters (NUL), 1 escape character (ESC) and 3 other control characters.")))
        << question.explanation.toStdString();
    EXPECT_EQ(question.buttons, (QStringList{QStringLiteral("Open"), QStringLiteral("Cancel")}));
    EXPECT_EQ(question.cancelButton, 1);
    EXPECT_EQ(app->documentWindows().size(), windows);
    EXPECT_TRUE(app->recentFiles.isEmpty() || vorlLibrary::fromString(app->recentFiles.first()) != path);

    answering.answers = {0};
    docWindow* window = app->OpenDocument(path);
    ASSERT_NE(window, nullptr);
    // Asked once: the question already said what opening removes.
    EXPECT_EQ(answering.shown.size(), 2);
    EXPECT_TRUE(window->contentsChanged());
    EXPECT_EQ(window->documentText(), QStringLiteral("\u007f"
                                                     "ELF text"));
    EXPECT_EQ(bytesOf(path), binary);
}

TEST_F(FileChanges, ALargeFileOrOneThatLooksLikeNoTextIsAskedAboutBeforeItIsRead) {
    // Sparse files: their size costs no disk. A text head of 64 KB has no NUL in the bytes looked at.
    const auto sparse = [&](const QString& name, const QByteArray& head, qint64 size) {
        const QString path = makeDocument(name, head);
        EXPECT_TRUE(QFile::resize(path, size));
        return path;
    };
    const QByteArray textHead = QByteArray("# notes\n").repeated(8 * 1024);
    const QString large =
        QLocale::system().formattedDataSize(OpeningNotes::largeFile, 1, QLocale::DataSizeTraditionalFormat);
    const struct {
        const char* name;
        QString path;
        QString message;
        QString explanation; // a piece of it
    } cases[] = {
        {"a large text", sparse(QStringLiteral("large.md"), textHead, OpeningNotes::largeFile),
         QStringLiteral("\"large.md\" is %1. Open it anyway?").arg(large),
         QStringLiteral("takes several times its size in memory")},
        {"a large file of NUL bytes",
         sparse(QStringLiteral("disk.img"), QByteArray(), OpeningNotes::largeFile),
         QStringLiteral("\"disk.img\" does not look like a text file. Open it anyway?"),
         QStringLiteral("It is %1.").arg(large)},
        {"NUL bytes first, past a cheap read",
         sparse(QStringLiteral("core"),
                QByteArray("\x7f"
                           "ELF\x02",
                           5),
                OpeningNotes::cheapFile + 1),
         QStringLiteral("\"core\" does not look like a text file. Open it anyway?"),
         QStringLiteral("Its first bytes hold null characters (NUL)")},
    };
    const qsizetype windows = app->documentWindows().size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answering.shown.clear();
        answering.answers = {1};
        EXPECT_EQ(app->OpenDocument(c.path), nullptr);
        ASSERT_EQ(answering.shown.size(), 1);
        EXPECT_EQ(answering.shown.first().message, c.message);
        EXPECT_TRUE(answering.shown.first().explanation.contains(c.explanation))
            << answering.shown.first().explanation.toStdString();
        EXPECT_EQ(answering.shown.first().buttons,
                  (QStringList{QStringLiteral("Open"), QStringLiteral("Cancel")}));
        EXPECT_EQ(answering.shown.first().cancelButton, 1);
        EXPECT_EQ(app->documentWindows().size(), windows);
    }

    // Agreed to, a file that looks like no text is read and opens without a second question.
    answering.shown.clear();
    answering.answers = {0};
    docWindow* window = app->OpenDocument(cases[2].path);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(answering.shown.size(), 1);
    EXPECT_EQ(window->documentText(), QStringLiteral("\u007f"
                                                     "ELF"));
    EXPECT_TRUE(window->contentsChanged());
}

TEST_F(FileChanges, ASaveOverAnotherProgramsChangeAsksFirst) {
    const struct {
        const char* name;
        QByteArray theirs; // empty: the file was deleted
        int answer;
        QByteArray fileAfter;
        bool savedElsewhere;
    } cases[] = {
        {"changed, Cancel", "theirs", 2, "theirs", false},
        {"changed, Overwrite", "theirs", 1, "mine old", false},
        {"changed, Save As", "theirs", 0, "theirs", true},
        {"same size, Overwrite", "OLD", 1, "mine old", false},
        {"deleted, Cancel", "", 2, "<unreadable>", false},
        {"deleted, Save", "", 1, "mine old", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        docWindow* window = openFile(QStringLiteral("doc.md"), "old");
        const QString path = window->theFile;
        type(window, QStringLiteral("mine "));
        if (c.theirs.isEmpty())
            ASSERT_TRUE(QFile::remove(path));
        else
            otherProgramWrites(path, c.theirs);

        answering.shown.clear();
        answering.answers = {c.answer};
        fileToSave = QDir(documentsFolder()).filePath(QStringLiteral("elsewhere.md"));
        QFile::remove(fileToSave);
        window->FileSave();
        ASSERT_EQ(answering.shown.size(), 1);
        const MessageBoxRequest& question = answering.shown.first();
        EXPECT_EQ(question.message,
                  c.theirs.isEmpty()
                      ? QStringLiteral("The file \"doc.md\" has been deleted or moved by another program.")
                      : QStringLiteral("The file \"doc.md\" has been changed by another program."));
        EXPECT_EQ(question.buttons,
                  (QStringList{QStringLiteral("Save As..."),
                               c.theirs.isEmpty() ? QStringLiteral("Save") : QStringLiteral("Overwrite"),
                               QStringLiteral("Cancel")}));
        EXPECT_EQ(question.cancelButton, 2);
        EXPECT_EQ(bytesOf(path), c.fileAfter);
        EXPECT_EQ(bytesOf(fileToSave),
                  c.savedElsewhere ? QByteArray("mine old") : QByteArray("<unreadable>"));
        EXPECT_EQ(window->theFile, c.savedElsewhere ? fileToSave : path);
        const bool saved = c.answer != 2;
        EXPECT_EQ(window->contentsChanged(), !saved);

        // The window's own saves are never asked about.
        if (saved) {
            type(window, QStringLiteral("more "));
            window->FileSave();
            EXPECT_EQ(answering.shown.size(), 1);
            EXPECT_EQ(bytesOf(window->theFile), QByteArray("mine more old"));
        }
        answering.answers = {1};
        window->close();
        flushDeletions();
    }
}

TEST_F(FileChanges, TheCloseQuestionsSaveAsksAboutAnotherProgramsChangeToo) {
    docWindow* window = openFile(QStringLiteral("doc.md"), "old");
    type(window, QStringLiteral("mine "));
    otherProgramWrites(window->theFile, "theirs");
    QPointer<docWindow> guard(window);
    answering.answers = {0, 2}; // Save, then Cancel when told of the other program's change
    EXPECT_FALSE(window->close());
    flushDeletions();
    ASSERT_TRUE(guard);
    EXPECT_EQ(messages(),
              (QStringList{QStringLiteral("Do you want to save changes to \"doc.md\" before closing?"),
                           QStringLiteral("The file \"doc.md\" has been changed by another program.")}));
    EXPECT_EQ(bytesOf(window->theFile), QByteArray("theirs"));
    EXPECT_TRUE(window->contentsChanged());
}

TEST_F(FileChanges, AWindowComingToTheFrontOffersToReloadItsChangedFile) {
    const struct {
        const char* name;
        bool unsavedChanges;
        QByteArray theirs;
        int answer;
        bool offered;
        QString textAfter;
    } cases[] = {
        {"Reload", false, "theirs\nnow", 0, true, QStringLiteral("theirs\nnow")},
        {"Don't Reload", false, "theirs\nnow", 1, true, QStringLiteral("old")},
        // Reloading would throw the author's changes away: they are asked about at the next save.
        {"unsaved changes", true, "theirs\nnow", 0, false, QStringLiteral("mine old")},
        // Written again with the very text the window shows.
        {"the same text", false, "old", 0, false, QStringLiteral("old")},
    };
    bringForward(keeper);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        docWindow* window = openFile(QStringLiteral("doc.md"), "old");
        bringForward(window);
        if (c.unsavedChanges)
            type(window, QStringLiteral("mine "));
        bringForward(keeper);
        otherProgramWrites(window->theFile, c.theirs);

        answering.shown.clear();
        answering.answers = {c.answer};
        bringForward(window);
        ASSERT_EQ(answering.shown.size(), c.offered ? 1 : 0);
        if (c.offered) {
            const MessageBoxRequest& offer = answering.shown.first();
            EXPECT_EQ(offer.message,
                      QStringLiteral("The file \"doc.md\" has been changed by another program."));
            EXPECT_EQ(offer.buttons, (QStringList{QStringLiteral("Reload"), QStringLiteral("Don't Reload")}));
            EXPECT_EQ(offer.window, window);
        }
        EXPECT_EQ(window->documentText(), c.textAfter);
        EXPECT_EQ(window->contentsChanged(), c.unsavedChanges);

        // One offer for one change, however often the window comes back to the front.
        bringForward(keeper);
        bringForward(window);
        EXPECT_EQ(answering.shown.size(), c.offered ? 1 : 0);

        // A save asks only when it would write over what the window does not show.
        answering.answers = {2};
        window->FileSave();
        const bool overDifferentText = c.unsavedChanges || (c.offered && c.answer == 1);
        EXPECT_EQ(answering.shown.size(), (c.offered ? 1 : 0) + (overDifferentText ? 1 : 0));
        answering.answers = {1};
        window->close();
        flushDeletions();
    }
}

TEST_F(FileChanges, AChangeWhileTheWindowIsInFrontIsOfferedAsItHappensReplacementsIncluded) {
    docWindow* window = openFile(QStringLiteral("doc.md"), "old");
    bringForward(window);
    // The window's own save replaces the file as well, and is no news.
    type(window, QStringLiteral("mine "));
    window->FileSave();
    QCoreApplication::processEvents();
    EXPECT_TRUE(answering.shown.isEmpty());

    answering.answers = {1, 0};
    otherProgramReplaces(window->theFile, "first");
    ASSERT_TRUE(QTest::qWaitFor([&] { return answering.shown.size() == 1; }));
    EXPECT_EQ(window->documentText(), QStringLiteral("mine old"));
    otherProgramReplaces(window->theFile, "second");
    ASSERT_TRUE(QTest::qWaitFor([&] { return answering.shown.size() == 2; }));
    EXPECT_EQ(window->documentText(), QStringLiteral("second"));
    EXPECT_FALSE(window->contentsChanged());
}

// ---- A file that goes ----

const QString goneNotice =
    QStringLiteral("The file \"del.md\" has been deleted or moved by another program.");
const QString goneCloseQuestion = QStringLiteral("The file \"del.md\" has been deleted or moved by another "
                                                 "program. Do you want to save the document before "
                                                 "closing?");

TEST_F(FileChanges, AWindowWhoseFileIsDeletedCountsAsChangedSaysSoOnceAndAsksBeforeItCloses) {
    const struct {
        const char* name;
        int answer; // to the close question
        bool closes;
        QByteArray fileAfter;
    } cases[] = {
        {"Save", 0, true, "the only copy\n"},
        {"Don't Save", 1, true, "<unreadable>"},
        {"Cancel", 2, false, "<unreadable>"},
    };
    bringForward(keeper);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answering.shown.clear();
        docWindow* window = openFile(QStringLiteral("del.md"), "the only copy\n");
        const QString path = window->theFile;
        // Opened in front; then behind another window.
        bringForward(window);
        bringForward(keeper);
        ASSERT_FALSE(window->isWindowModified());
        ASSERT_TRUE(QFile::remove(path));
        // The title marks it as soon as the removal is reported, though the window is not in front.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->isWindowModified(); }));
        EXPECT_TRUE(window->contentsChanged());
        EXPECT_TRUE(answering.shown.isEmpty()) << messages().join(u'|').toStdString();

        // Told when it comes to the front, once.
        bringForward(window);
        EXPECT_EQ(messages(), QStringList{goneNotice});
        EXPECT_EQ(answering.shown.first().window, window);
        bringForward(keeper);
        bringForward(window);
        EXPECT_EQ(answering.shown.size(), 1);

        answering.shown.clear();
        answering.answers = {c.answer};
        QPointer<docWindow> guard(window);
        EXPECT_EQ(window->close(), c.closes);
        flushDeletions();
        // One question: Save writes the file again without a second one.
        EXPECT_EQ(messages(), QStringList{goneCloseQuestion});
        EXPECT_EQ(bool(guard), !c.closes);
        EXPECT_EQ(bytesOf(path), c.fileAfter);
        if (guard) {
            EXPECT_TRUE(window->isWindowModified());
            answering.answers = {1};
            window->close();
            flushDeletions();
        }
        QFile::remove(path);
    }
}

TEST_F(FileChanges, AFileDeletedJustBeforeCloseOrQuitIsAskedAbout) {
    // Closed before the removal is reported: the close itself looks.
    docWindow* window = openFile(QStringLiteral("del.md"), "text");
    ASSERT_TRUE(QFile::remove(window->theFile));
    QPointer<docWindow> guard(window);
    answering.answers = {2};
    EXPECT_FALSE(window->close());
    EXPECT_EQ(messages(), QStringList{goneCloseQuestion});
    ASSERT_TRUE(guard);

    // Quit asks too, and Cancel keeps the program.
    answering.shown.clear();
    answering.answers = {2};
    app->quit();
    flushDeletions();
    EXPECT_EQ(messages(), QStringList{goneCloseQuestion});
    EXPECT_TRUE(guard);
    EXPECT_EQ(calls.exits, 0);
}

TEST_F(FileChanges, ACommandGivenAsTheDeletionNoticeComesUpIsCarriedOut) {
    const struct {
        const char* name;
        Qt::Key key;
        int answer; // to the question the command asks
        bool closes;
    } cases[] = {
        {"Ctrl+W, Don't Save", Qt::Key_W, 1, true},
        {"Ctrl+W, Cancel", Qt::Key_W, 2, false},
        {"Ctrl+Q, Cancel", Qt::Key_Q, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answering.shown.clear();
        docWindow* window = openFile(QStringLiteral("del.md"), "the only copy\n");
        const QString path = window->theFile;
        bringForward(window);
        QPointer<docWindow> guard(window);

        // The notice is a real box, which gets the key as the keyboard gives it; the question after it is
        // answered by the test.
        MessagePresenter::uninstall(&answering);
        QString notice;
        bool swallowed = false;
        QTimer lookForBox;
        lookForBox.setInterval(10);
        QObject::connect(&lookForBox, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The key goes to the box once it is the window in front, as the desktop gives it keys.
            if (!box || QApplication::activeWindow() != box)
                return;
            lookForBox.stop();
            notice = box->text();
            MessagePresenter::install(&answering);
            answering.answers = {c.answer};
            QTest::keyClick(box, c.key, Qt::ControlModifier);
            // A box that took the key and stayed is closed here, so that the test goes on.
            QTimer::singleShot(300, box, [box, &swallowed] {
                swallowed = true;
                box->reject();
            });
        });
        lookForBox.start();
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !answering.shown.isEmpty() || swallowed; }));
        MessagePresenter::install(&answering);
        flushDeletions();

        EXPECT_EQ(notice, goneNotice);
        EXPECT_FALSE(swallowed);
        EXPECT_EQ(messages(), QStringList{goneCloseQuestion});
        EXPECT_EQ(bool(guard), !c.closes);
        EXPECT_EQ(calls.exits, 0);
        EXPECT_FALSE(QFile::exists(path));
        if (guard) {
            EXPECT_TRUE(window->isWindowModified());
            answering.answers = {1};
            window->close();
            flushDeletions();
        }
    }
}

TEST_F(FileChanges, AFileThatComesBackAsItWasIsTheWindowsAgainAndOneThatComesBackChangedIsAChange) {
    const struct {
        const char* name;
        bool ownEdits;
        QByteArray back; // what the file comes back with
        bool markAfter;
        bool reloadOffered; // when the window comes to the front
        bool saveAsks;
    } cases[] = {
        {"as it was", false, "text\r\n", false, false, false},
        {"as it was, under edits", true, "text\r\n", true, false, false},
        // The same characters with other line ends is no longer the file the window read.
        {"as it was but for its line ends", true, "text\n", true, false, true},
        {"changed", false, "their text\r\n", false, true, true},
        {"changed, under edits", true, "their text\r\n", true, false, true},
    };
    bringForward(keeper);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        docWindow* window = openFile(QStringLiteral("del.md"), "text\r\n");
        const QString path = window->theFile;
        // Opened in front; then behind another window.
        bringForward(window);
        bringForward(keeper);
        if (c.ownEdits)
            type(window, QStringLiteral("mine "));
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->isWindowModified(); }));
        otherProgramWrites(path, c.back);
        // Its return is seen while the window is behind: the mark follows the author's own edits again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->isWindowModified() == c.markAfter; }));
        EXPECT_EQ(window->contentsChanged(), c.markAfter);

        answering.shown.clear();
        answering.answers = {1}; // Don't Reload
        bringForward(window);
        EXPECT_EQ(messages(), c.reloadOffered
                                  ? QStringList{QStringLiteral(
                                        "The file \"del.md\" has been changed by another program.")}
                                  : QStringList());

        answering.shown.clear();
        answering.answers = {2}; // Cancel, if asked
        window->FileSave();
        EXPECT_EQ(answering.shown.size(), c.saveAsks ? 1 : 0);
        if (!c.saveAsks && c.ownEdits) {
            EXPECT_EQ(bytesOf(path), QByteArray("mine text\r\n"));
        }

        // Gone again: told again.
        bringForward(keeper);
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->isWindowModified(); }));
        answering.shown.clear();
        bringForward(window);
        EXPECT_EQ(messages(), QStringList{goneNotice});

        answering.answers = {1};
        window->close();
        flushDeletions();
        bringForward(keeper);
    }
}

// ---- A file written while it is read ----

TEST_F(FileChanges, AFileIsReadOnceAndAWriteDuringTheReadCountsAsAChange) {
    const QString path = makeDocument(QStringLiteral("busy.md"), "first");
    // Another program writes the file while it is read: the text is taken as read, with the file as it was
    // before the read, so that the window holding it sees the change and Save asks before writing over it.
    int writes = 0;
    const FileOnDisk::Reading reading = FileOnDisk::read(path, FileOnDisk::largestUnasked, [&] {
        ++writes;
        otherProgramWrites(path, "second, longer");
    });
    ASSERT_TRUE(reading.ok);
    EXPECT_EQ(writes, 1);
    EXPECT_NE(reading.stamp, FileOnDisk::stampOf(path));

    docWindow* window = openFile(QStringLiteral("held.md"), "held");
    window->theFile = path;
    window->setDocumentText(reading.text);
    window->rememberFileOnDisk(reading);
    type(window, QStringLiteral("mine "));
    answering.answers = {2};
    window->FileSave();
    EXPECT_EQ(messages(),
              QStringList{QStringLiteral("The file \"busy.md\" has been changed by another program.")});
    answering.answers = {1};
    window->close();
    flushDeletions();
}

// ---- A file that another program makes into something else ----

TEST_F(FileChanges, AFileGrownPastTheLimitTruncatedOrMadeAPipeIsLookedAtBeforeItIsRead) {
    const qint64 pastTheLimit = OpeningNotes::largeFile + 36 * 1024 * 1024;
    const struct {
        const char* name;
        std::function<void(const QString&)> make;
        bool unsavedChanges;
        int answer;
        QString message;
        QString explanationHas;
        QString textAfter;
    } cases[] = {
        // Sparse: the disk holds none of it, and only a read would take its size in memory.
        {"grown past the limit, kept",
         [&](const QString& path) { ASSERT_TRUE(QFile::resize(path, pastTheLimit)); }, false, 1,
         QStringLiteral("The file \"doc.md\" has been changed by another program."),
         QStringLiteral("It is now 100.0 MB. Reading a file this large"), QStringLiteral("old")},
        {"grown past the limit, with unsaved changes",
         [&](const QString& path) { ASSERT_TRUE(QFile::resize(path, pastTheLimit)); }, true, 0, QString(),
         QString(), QStringLiteral("mine old")},
        {"truncated", [](const QString& path) { ASSERT_TRUE(QFile::resize(path, 0)); }, false, 0,
         QStringLiteral("The file \"doc.md\" has been changed by another program."),
         QStringLiteral("This window has no unsaved changes."), QString()},
        // Opening a pipe for reading waits for a writer, for good: the window must never do it.
        {"made a pipe",
         [](const QString& path) {
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
         },
         false, 0, QStringLiteral("The file \"doc.md\" has been replaced by something that is not a file."),
         QStringLiteral("Save As puts it into a file of your choice."), QStringLiteral("old")},
        {"made a pipe, with unsaved changes",
         [](const QString& path) {
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
         },
         true, 0, QString(), QString(), QStringLiteral("mine old")},
    };
    bringForward(keeper);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(QDir(documentsFolder()).filePath(QStringLiteral("doc.md")));
        docWindow* window = openFile(QStringLiteral("doc.md"), "old");
        ASSERT_TRUE(window);
        bringForward(window);
        if (c.unsavedChanges)
            type(window, QStringLiteral("mine "));
        bringForward(keeper);
        c.make(window->theFile);

        answering.shown.clear();
        answering.answers = {c.answer};
        QElapsedTimer looked;
        looked.start();
        bringForward(window);
        // Coming to the front read nothing of the size the author was not asked about.
        EXPECT_LT(looked.elapsed(), 2000);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(answering.shown.isEmpty()) << messages().join(u'\n').toStdString();
        } else {
            ASSERT_EQ(answering.shown.size(), 1);
            EXPECT_EQ(answering.shown.first().message, c.message);
            EXPECT_TRUE(answering.shown.first().explanation.contains(c.explanationHas))
                << answering.shown.first().explanation.toStdString();
            EXPECT_EQ(answering.shown.first().window, window);
        }
        EXPECT_EQ(window->documentText(), c.textAfter);
        EXPECT_EQ(window->contentsChanged(), c.unsavedChanges);

        // Told once, however often the window comes back to the front.
        bringForward(keeper);
        bringForward(window);
        EXPECT_EQ(answering.shown.size(), c.message.isEmpty() ? 0 : 1);

        answering.answers = {1};
        window->close();
        flushDeletions();
    }
    QFile::remove(QDir(documentsFolder()).filePath(QStringLiteral("doc.md")));
}

// What stands at `path` itself, a link not followed: its kind and inode.
std::string entryAt(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return "nothing";
    return "type " + std::to_string(info.st_mode & S_IFMT) + ", inode " + std::to_string(info.st_ino);
}

// Another program puts a pipe, a device node, a socket or a folder at the name of a window's file, or at the
// end of a link it puts there. Save tells the author what stands there and offers Save As or Cancel, never
// Overwrite; Save As onto that same name is refused with the same words; nothing at the name changes, and
// the window stays changed until Save As puts the text into a file.
TEST_F(FileChanges, SaveOffersOnlySaveAsWhereSomethingThatIsNoFileStandsAtTheName) {
    const struct {
        const char* words;
        std::function<int(const QByteArray&)> make;
    } nodes[] = {
        {"a pipe", [](const QByteArray& path) { return ::mkfifo(path.constData(), 0600); }},
        // A copy of the zero device: only root may make one.
        {"a device",
         [](const QByteArray& path) { return ::mknod(path.constData(), S_IFCHR | 0600, makedev(1, 5)); }},
        {"a socket",
         [](const QByteArray& path) {
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             if (size_t(path.size()) >= sizeof address.sun_path)
                 return -1;
             std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
             const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
             const int bound =
                 socket < 0 ? -1
                            : ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
             if (socket >= 0)
                 ::close(socket);
             return bound;
         }},
        {"a folder", [](const QByteArray& path) { return ::mkdir(path.constData(), 0700); }},
    };
    const QString folder = documentsFolder();
    const QString standing = QDir(folder).filePath(QStringLiteral("standing"));
    const QString elsewhere = QDir(folder).filePath(QStringLiteral("elsewhere.md"));
    for (const auto& node : nodes) {
        for (const bool linked : {false, true}) {
            SCOPED_TRACE(std::string(node.words) + (linked ? " behind a link" : ""));
            docWindow* window = openFile(QStringLiteral("doc.md"), "old");
            const QString path = window->theFile;
            type(window, QStringLiteral("mine "));
            const QString at = linked ? standing : path;
            ASSERT_TRUE(QFile::remove(path));
            if (node.make(QFile::encodeName(at)) != 0) {
                std::cout << "[  SKIPPED ] " << node.words << ": cannot be made here ("
                          << std::strerror(errno) << ")\n";
                window->setContentsChanged(false);
                window->close();
                flushDeletions();
                continue;
            }
            if (linked) {
                ASSERT_TRUE(QFile::link(standing, path));
            }
            const std::string before = entryAt(at);
            const QString what =
                QString::fromLatin1(linked ? "a link to " : "") + QString::fromLatin1(node.words);

            // Cancel.
            answering.shown.clear();
            answering.answers = {1};
            window->FileSave();
            ASSERT_EQ(answering.shown.size(), 1);
            EXPECT_EQ(answering.shown[0].message,
                      QStringLiteral("\"doc.md\" is now %1, not a file.").arg(what));
            EXPECT_EQ(answering.shown[0].buttons,
                      (QStringList{QStringLiteral("Save As..."), QStringLiteral("Cancel")}));
            EXPECT_EQ(answering.shown[0].cancelButton, 1);
            EXPECT_EQ(entryAt(at), before);
            EXPECT_TRUE(window->contentsChanged());
            EXPECT_TRUE(window->isWindowModified());

            // Save As onto the same name: the save itself refuses and says what stands there.
            answering.shown.clear();
            answering.answers = {0, 0};
            fileToSave = path;
            window->FileSave();
            ASSERT_EQ(answering.shown.size(), 2);
            EXPECT_EQ(answering.shown[1].message,
                      QStringLiteral("The document \"doc.md\" could not be saved."));
            EXPECT_TRUE(answering.shown[1].explanation.startsWith(
                QStringLiteral("\"doc.md\" is %1, not a file.").arg(what)))
                << answering.shown[1].explanation.toStdString();
            EXPECT_FALSE(answering.shown[1].explanation.contains(QStringLiteral("unchanged")));
            EXPECT_EQ(entryAt(at), before);
            EXPECT_EQ(window->theFile, path);
            EXPECT_TRUE(window->isWindowModified());

            // Save As into a file.
            answering.shown.clear();
            answering.answers = {0};
            fileToSave = elsewhere;
            window->FileSave();
            EXPECT_EQ(answering.shown.size(), 1);
            EXPECT_EQ(bytesOf(elsewhere), QByteArray("mine old"));
            EXPECT_EQ(window->theFile, elsewhere);
            EXPECT_FALSE(window->isWindowModified());
            EXPECT_EQ(entryAt(at), before);

            window->close();
            flushDeletions();
            ASSERT_TRUE(QFile::remove(elsewhere));
            QFile::remove(path);
            if (QFileInfo(at).isDir())
                QDir().rmdir(at);
            else
                QFile::remove(at);
        }
    }
}

} // namespace
