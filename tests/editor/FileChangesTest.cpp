// A document window and the bytes of its file: what opening had to change is told once and leaves the
// window changed.

#include "WindowTestSupport.h"

#include "app/vorlLibrary.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>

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
    const struct {
        const char* name;
        QByteArray bytes;
        QString text;
        QString told; // a piece of the explanation; empty: nothing is told
        QByteArray saved;
    } cases[] = {
        {"UTF-8", "caf\xc3\xa9\nnext", QStringLiteral("caf\u00e9\nnext"), QString(), "caf\xc3\xa9\nnext"},
        {"one stray byte", "caf\xc3\xa9 and one stray \xe9 byte",
         QStringLiteral("caf\u00e9 and one stray \u00e9 byte"),
         QStringLiteral("One byte is not UTF-8 text; it was read as a Windows Latin 1 character."),
         "caf\xc3\xa9 and one stray \xc3\xa9 byte"},
        {"Windows Latin 1", "na\xefve caf\xe9", QStringLiteral("na\u00efve caf\u00e9"),
         QStringLiteral("read as Windows Latin 1 (Western European)"), "na\xc3\xafve caf\xc3\xa9"},
        {"control characters", "page one\fpage two\f\x1b[1mbold", QStringLiteral("page onepage two[1mbold"),
         QStringLiteral("2 form feeds (page breaks) and 1 escape character (ESC)."),
         "page onepage two[1mbold"},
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
            EXPECT_EQ(box.message, QStringLiteral("Opening \"file.md\" changed some of its characters."));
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

} // namespace
