// A start finishes the saves a crash cut off from the journal in "Before Saving", and reads only what is the
// author's alone there: whatever someone else put in the journal's place or in it is left as it is and named,
// and no file is written for it.

#include "support/AppTestSupport.h"
#include "support/FaultInjection.h"
#include "support/SavedFileContents.h"

#include "app/CutOffSaves.h"
#include "editor/docWindow.h"
#include "editor/ftcMarkdown.h"
#include "engine/document/FTDocument.h"
#include "platform/AtomicSave.h"
#include "platform/SaveJournal.h"

#include <QDirIterator>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace app_test;
using namespace saved_files;

namespace {

constexpr uid_t nobody = 65534;
constexpr qsizetype piece = 64 * 1024;

bool handOver(const QString& path) {
    return ::lchown(QFile::encodeName(path).constData(), nobody, nobody) == 0;
}

// `folder` and everything in it.
bool handOverAll(const QString& folder) {
    bool handed = handOver(folder);
    QDirIterator all(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                     QDirIterator::Subdirectories);
    while (all.hasNext())
        handed = handOver(all.next()) && handed;
    return handed;
}

class CutOffSavesAtStart : public AppTest {
protected:
    QString supportFolder() const { return QDir(dataHome).filePath(QStringLiteral("Vezuvi Folder")); }
    QString journal() const { return QDir(supportFolder()).filePath(QStringLiteral("Before Saving")); }

    // A document with a second name, so that a save writes into it, and that save cut off before the piece
    // that begins at `cutAt` (after its first piece went in, unless told), its journal in `folder`.
    void cutOffSave(const QString& folder, qsizetype cutAt = piece) {
        article = makeDocument(QStringLiteral("article.md"), old);
        published = QDir(documentsFolder()).filePath(QStringLiteral("published.md"));
        ASSERT_EQ(::link(QFile::encodeName(article).constData(), QFile::encodeName(published).constData()),
                  0);
        AtomicSave::SaveOptions options;
        options.copyFolder = folder;
        options.inPlaceFault = [cutAt](qint64 written) { return written == cutAt ? AtomicSave::cutOff : 0; };
        EXPECT_FALSE(AtomicSave::writeFile(article, replacement, nullptr, options));
        torn = bytesOf(article);
        ASSERT_EQ(torn == old, cutAt == 0);
        ASSERT_NE(torn, replacement);
        // The texts, the note, and the name the entry keeps for the file while it is written.
        ASSERT_EQ(filesIn(folder).size(), 4);
    }
    // The part of the entry in `folder` that ends in `ending`.
    static QString part(const QString& folder, const char* ending) {
        for (const QString& file : filesIn(folder)) {
            if (file.endsWith(QLatin1String(ending)))
                return QDir(folder).filePath(file);
        }
        return QString();
    }
    QString everythingShown() const {
        QString all;
        for (const MessageBoxRequest& box : answering.shown)
            all += box.message + u'\n' + box.explanation + QStringLiteral("\n\n");
        return all;
    }

    QByteArray old = content(2 * piece + 5, 31);
    QByteArray replacement = content(3 * piece + 9, 32);
    QByteArray torn;
    QString article;
    QString published;
    AnsweringPresenter answering;
};

} // namespace

// What can stand at "Before Saving" or in it that the author did not make, against a start: the file the
// entry names is never written, and the box names what was left alone.
TEST_F(CutOffSavesAtStart, WhatIsNotTheAuthorsAloneIsLeftAsItIsAndNamed) {
    enum class Planted {
        LinkAtTheJournal,
        JournalOfAnother,
        SupportFolderOfAnother,
        NoteOfAnother,
        TextOfAnother,
        NoteWithASecondName,
        NoteIsALink,
        FileTheAuthorMayNotWrite,
    };
    const struct {
        const char* name;
        Planted planted;
        bool needsRoot;
    } cases[] = {
        {"a link in the journal's place", Planted::LinkAtTheJournal, false},
        {"a journal of another user's", Planted::JournalOfAnother, true},
        {"a support folder of another user's", Planted::SupportFolderOfAnother, true},
        {"a note of another user's in the author's journal", Planted::NoteOfAnother, true},
        {"a text of another user's beside the author's note", Planted::TextOfAnother, true},
        {"a note with a second name", Planted::NoteWithASecondName, false},
        {"a link in a note's place", Planted::NoteIsALink, false},
        {"a note naming a file the author may not write", Planted::FileTheAuthorMayNotWrite, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) {
            std::cout << "[  SKIPPED ] " << c.name << ": only root can give files to another user\n";
            continue;
        }
        ASSERT_TRUE(QDir(dataHome).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(supportFolder()));
        ASSERT_TRUE(QDir(documentsFolder()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(documentsFolder()));
        const QString elsewhere = QDir(documentsFolder()).filePath(QStringLiteral("elsewhere"));
        cutOffSave(c.planted == Planted::LinkAtTheJournal ? elsewhere : journal());
        // What is left alone, as the box must name it.
        QString named;
        switch (c.planted) {
        case Planted::LinkAtTheJournal:
            ASSERT_TRUE(QFile::link(elsewhere, journal()));
            named = journal();
            break;
        case Planted::JournalOfAnother:
            ASSERT_TRUE(handOverAll(journal()));
            named = journal();
            break;
        case Planted::SupportFolderOfAnother:
            ASSERT_TRUE(handOverAll(supportFolder()));
            named = supportFolder();
            break;
        case Planted::NoteOfAnother:
            named = part(journal(), ".note");
            ASSERT_TRUE(handOver(named));
            break;
        case Planted::TextOfAnother:
            named = part(journal(), ".new");
            ASSERT_TRUE(handOver(named));
            break;
        case Planted::NoteWithASecondName:
            named = part(journal(), ".note");
            ASSERT_EQ(
                ::link(QFile::encodeName(named).constData(),
                       QFile::encodeName(QDir(documentsFolder()).filePath(QStringLiteral("n"))).constData()),
                0);
            break;
        case Planted::NoteIsALink: {
            named = part(journal(), ".note");
            const QString moved = QDir(documentsFolder()).filePath(QStringLiteral("note"));
            ASSERT_TRUE(QFile::rename(named, moved));
            ASSERT_TRUE(QFile::link(moved, named));
            break;
        }
        case Planted::FileTheAuthorMayNotWrite:
            // Root may write any file; a file of another user's that grants others no writing is not its to
            // write all the same.
            if (::geteuid() == 0) {
                ASSERT_TRUE(handOver(article));
                ASSERT_EQ(::chmod(QFile::encodeName(article).constData(), 0644), 0);
            } else {
                ASSERT_EQ(::chmod(QFile::encodeName(article).constData(), 0444), 0);
            }
            named = article;
            break;
        }
        const QStringList journalBefore = filesIn(journal());
        const QStringList elsewhereBefore = filesIn(elsewhere);

        answering.shown.clear();
        startApp();
        EXPECT_EQ(bytesOf(article), torn);
        EXPECT_EQ(bytesOf(published), torn);
        EXPECT_TRUE(everythingShown().contains(u'"' + QDir::toNativeSeparators(named) + u'"'))
            << everythingShown().toStdString();
        EXPECT_FALSE(everythingShown().contains(QStringLiteral("has been finished")))
            << everythingShown().toStdString();
        // Nothing of what was planted is read into a window, changed or removed.
        EXPECT_EQ(app->documentWindows().size(), 1);
        EXPECT_EQ(filesIn(journal()), journalBefore);
        EXPECT_EQ(filesIn(elsewhere), elsewhereBefore);
        app.reset();
        flushDeletions();
    }
}

// Run as root with another user's data folder (as sudo -E leaves XDG_DATA_HOME), the start makes her support
// folder hers, not its own, and then cannot use it: it says so once, naming its owner, and that backups are
// off for the session too, and the first backup that fails says nothing more.
TEST_F(CutOffSavesAtStart, InAnotherUsersDataFolderTheStartSaysOnceThatNoCopyIsKept) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root runs with another user's folders";
    ASSERT_TRUE(QDir(supportFolder()).removeRecursively());
    ASSERT_TRUE(handOver(dataHome));
    answering.shown.clear();
    startApp();
    ASSERT_EQ(answering.shown.size(), 1) << everythingShown().toStdString();
    EXPECT_TRUE(
        everythingShown().contains(QStringLiteral("It belongs to another user (nobody), not to you.")))
        << everythingShown().toStdString();
    EXPECT_TRUE(
        everythingShown().contains(QStringLiteral("No backup copy of unsaved text can be kept there")))
        << everythingShown().toStdString();
    struct stat support {};
    ASSERT_EQ(::lstat(QFile::encodeName(supportFolder()).constData(), &support), 0);
    EXPECT_EQ(support.st_uid, nobody);
    EXPECT_EQ(support.st_mode & 07777, 0700u);
    EXPECT_EQ(QDir(supportFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());

    docWindow* window = app->OpenDocument(makeDocument(QStringLiteral("doc.md"), "text"));
    ASSERT_TRUE(window);
    window->ftcArea->getDoc()->insertString(QStringLiteral("unsaved "), nullptr);
    window->ftcArea->callTextChanged();
    window->saveBackup();
    window->waitForBackup();
    EXPECT_EQ(answering.shown.size(), 1) << everythingShown().toStdString();
    EXPECT_TRUE(window->backupFile.isEmpty());
}

// Each box that tells of a cut-off save offers the texts it kept, which open in windows of their own, without
// a file, so that no Save puts them over the document by mistake; the box says how long the copies are kept.
TEST_F(CutOffSavesAtStart, TheKeptTextsOpenInWindowsWithoutAFile) {
    enum class Then { Finished, PutBackTorn, CutOffWhileTheEntryWasMade };
    const struct {
        const char* name;
        Then then;
        // The button the author chooses, and the windows that open then, each with the text it shows.
        QString button;
        QStringList titles;
    } cases[] = {
        {"finished",
         Then::Finished,
         QStringLiteral("Open Earlier Text"),
         {QStringLiteral("article.md (before the cut-off save)")}},
        {"a torn copy put back at the name",
         Then::PutBackTorn,
         QStringLiteral("Open Both Texts"),
         {QStringLiteral("article.md (before the cut-off save)"),
          QStringLiteral("article.md (the cut-off save)")}},
        {"cut off while the entry was made",
         Then::CutOffWhileTheEntryWasMade,
         QStringLiteral("Open Unsaved Text"),
         {QStringLiteral("article.md (the cut-off save)")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(dataHome).removeRecursively());
        ASSERT_TRUE(QDir(documentsFolder()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(documentsFolder()));
        cutOffSave(journal());
        if (c.then == Then::PutBackTorn) {
            ASSERT_TRUE(QFile::rename(article, QDir(documentsFolder()).filePath(QStringLiteral("aside.md"))));
            ASSERT_TRUE(putBytes(article, torn));
        } else if (c.then == Then::CutOffWhileTheEntryWasMade) {
            // The file as before the save, and the note without its closing line.
            ASSERT_TRUE(putBytes(article, old));
            const QByteArray note = bytesOf(part(journal(), ".note"));
            ASSERT_TRUE(putBytes(part(journal(), ".note"), note.chopped(4)));
        }
        const QByteArray before = bytesOf(article);

        answering.shown.clear();
        answering.whileShown = [&](const MessageBoxRequest& box) {
            if (box.buttons.contains(c.button))
                answering.answers = {int(box.buttons.indexOf(c.button))};
        };
        startApp();
        answering.whileShown = nullptr;
        ASSERT_EQ(answering.shown.size(), 1) << everythingShown().toStdString();
        EXPECT_TRUE(answering.shown.first().explanation.contains(
            QStringLiteral("for %1 days").arg(SaveJournal::keptDays)))
            << everythingShown().toStdString();
        if (c.then != Then::Finished) {
            EXPECT_EQ(bytesOf(article), before);
        }
        for (const QString& title : c.titles) {
            docWindow* shown = nullptr;
            for (docWindow* window : app->documentWindows()) {
                if (window->documentTitle() == title)
                    shown = window;
            }
            ASSERT_NE(shown, nullptr) << title.toStdString();
            EXPECT_TRUE(shown->theFile.isEmpty());
            EXPECT_EQ(shown->documentText().toUtf8(),
                      title.endsWith(QStringLiteral("(before the cut-off save)")) ? old : replacement);
        }
        app.reset();
        flushDeletions();
    }
}

// A save into a new file beside the document, cut off by a kill before the rename: the start says that the
// document is as the save found it and where the text the save was writing is kept, opens that text in a
// window without a file when asked, and leaves nothing of the save beside the document.
TEST_F(CutOffSavesAtStart, TheTextOfANewFileAKillLeftBesideTheDocumentIsKeptAndOpens) {
    article = makeDocument(QStringLiteral("article.md"), old);
    const pid_t child = ::fork();
    if (child == 0) {
        AtomicSave::SaveOptions options;
        options.copyFolder = journal();
        options.beforeSync = [] { ::raise(SIGKILL); };
        (void)AtomicSave::writeFile(article, replacement, nullptr, options);
        ::_exit(0);
    }
    const int status = faults::waitForChild(child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    ASSERT_EQ(filesIn(documentsFolder()).size(), 2) << filesIn(documentsFolder()).join(u' ').toStdString();

    answering.whileShown = [&](const MessageBoxRequest& box) {
        answering.answers = {int(box.buttons.indexOf(QStringLiteral("Open Unsaved Text")))};
    };
    startApp();
    answering.whileShown = nullptr;
    ASSERT_EQ(answering.shown.size(), 1) << everythingShown().toStdString();
    EXPECT_EQ(answering.shown.first().message,
              QStringLiteral("A save of \"article.md\" was cut off before its text took the file's place."));
    EXPECT_TRUE(answering.shown.first().explanation.contains(
        QStringLiteral("for %1 days").arg(SaveJournal::keptDays)))
        << everythingShown().toStdString();
    docWindow* shown = nullptr;
    for (docWindow* window : app->documentWindows()) {
        if (window->documentTitle() == QStringLiteral("article.md (the cut-off save)"))
            shown = window;
    }
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->theFile.isEmpty());
    EXPECT_EQ(shown->documentText().toUtf8(), replacement);
    EXPECT_EQ(filesIn(documentsFolder()), QStringList{QStringLiteral("article.md")});
    EXPECT_EQ(bytesOf(article), old);
}

// The box of a cut-off save says what the file holds. A file the program may not write keeps its save for
// the next start, which asks again, until the author chooses Stop Trying: then the file stays as it is, both
// texts stay in the folder as kept copies, and no later start asks. A file put back at the name with the
// removed file's inode number is left as it is, and the box names it.
TEST_F(CutOffSavesAtStart, TheBoxSaysWhatTheFileHoldsAndMayBePutAwayForGood) {
    enum class Then { MayNotWrite, PutBackOldAtItsInode };
    const struct {
        const char* name;
        qsizetype cutAt;
        Then then;
        QString answer;
        // What the box says, and what it must not say.
        QStringList says;
        QString saysNot;
        bool askedAgain;
    } cases[] = {
        {"the file may not be written and holds its old text, OK",
         0,
         Then::MayNotWrite,
         QStringLiteral("OK"),
         {QStringLiteral("was cut off before it changed the file"),
          QStringLiteral("The file holds the text it held before that save, whole")},
         QStringLiteral("part of the new one"),
         true},
        {"the file may not be written and holds its old text, Stop Trying",
         0,
         Then::MayNotWrite,
         QStringLiteral("Stop Trying"),
         {QStringLiteral("The file holds the text it held before that save, whole")},
         QStringLiteral("part of the new one"),
         false},
        {"the file may not be written and is torn, Stop Trying",
         piece,
         Then::MayNotWrite,
         QStringLiteral("Stop Trying"),
         {QStringLiteral("The file holds part of the old text and part of the new one")},
         QStringLiteral("may hold"),
         false},
        {"a copy of the old text put back with the file's inode",
         piece,
         Then::PutBackOldAtItsInode,
         QStringLiteral("OK"),
         {QStringLiteral("A new file was made at its name since"),
          QStringLiteral("the file holds the text from before it")},
         QStringLiteral("has been finished"),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(dataHome).removeRecursively());
        ASSERT_TRUE(QDir(documentsFolder()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(documentsFolder()));
        cutOffSave(journal(), c.cutAt);
        if (c.then == Then::MayNotWrite) {
            ASSERT_EQ(::chmod(QFile::encodeName(article).constData(), 0444), 0);
        } else {
            // As where the volume gave the removed file's inode number to the file made anew at its name.
            ASSERT_TRUE(QFile::remove(published));
            ASSERT_TRUE(QFile::remove(article));
            ASSERT_TRUE(putBytes(article, old));
            struct stat made {};
            ASSERT_EQ(::stat(QFile::encodeName(article).constData(), &made), 0);
            const QString note = part(journal(), ".note");
            QList<QByteArray> lines = bytesOf(note).split('\n');
            ASSERT_TRUE(lines.at(2).startsWith("inode "));
            lines[2] = "inode " + QByteArray::number(quint64(made.st_ino));
            ASSERT_TRUE(putBytes(note, lines.join('\n')));
        }
        const QByteArray before = bytesOf(article);

        answering.shown.clear();
        answering.whileShown = [&](const MessageBoxRequest& box) {
            if (box.buttons.contains(c.answer))
                answering.answers = {int(box.buttons.indexOf(c.answer))};
        };
        startApp();
        answering.whileShown = nullptr;
        ASSERT_EQ(answering.shown.size(), 1) << everythingShown().toStdString();
        const MessageBoxRequest box = answering.shown.first();
        EXPECT_TRUE(box.buttons.contains(c.answer)) << box.buttons.join(u' ').toStdString();
        for (const QString& said : c.says)
            EXPECT_TRUE(everythingShown().contains(said)) << said.toStdString() << "\n"
                                                          << everythingShown().toStdString();
        EXPECT_FALSE(everythingShown().contains(c.saysNot)) << everythingShown().toStdString();
        EXPECT_TRUE(box.explanation.contains(u'"' + QDir::toNativeSeparators(article) + u'"'));
        EXPECT_EQ(bytesOf(article), before);
        app.reset();
        flushDeletions();

        answering.shown.clear();
        startApp();
        EXPECT_EQ(answering.shown.size(), c.askedAgain ? 1 : 0) << everythingShown().toStdString();
        EXPECT_EQ(bytesOf(article), before);
        if (!c.askedAgain) {
            // Both texts stay in the folder, under the names that say what they are.
            QStringList kept = filesIn(journal());
            ASSERT_EQ(kept.size(), 2) << kept.join(u'\n').toStdString();
            std::sort(kept.begin(), kept.end());
            EXPECT_TRUE(kept.at(0).endsWith(QStringLiteral(" (before the cut-off save).md")));
            EXPECT_EQ(bytesOf(QDir(journal()).filePath(kept.at(0))), old);
            EXPECT_TRUE(kept.at(1).endsWith(QStringLiteral(" (the cut-off save).md")));
            EXPECT_EQ(bytesOf(QDir(journal()).filePath(kept.at(1))), replacement);
        }
        app.reset();
        flushDeletions();
    }
}

// A document with a second name whose save was cut off, and whose name another file took before the next
// start (a checkout): the start finishes the file the save was writing under its second name and its box
// names that name, says the file at the document's name was left as it is, and where both texts are kept.
// Where the start cannot reach the file under its other names (the journal on another volume, which keeps
// only the names the file had beside it), the box says plainly that it lives on there and may be torn.
TEST_F(CutOffSavesAtStart, TheBoxNamesWhereTheFileLivesOnWhenItsNameHoldsAnother) {
    enum class Then { Replaced, ReplacedAndUnwritable, ReplacedAndUnreachable };
    const struct {
        const char* name;
        Then then;
        QStringList says;
        QString saysNot;
    } cases[] = {
        {"a new file renamed onto the name",
         Then::Replaced,
         {QStringLiteral("has been finished under its other name"),
          QStringLiteral("holds the whole text you saved now")},
         QStringLiteral("could not reach it")},
        {"the second name may not be written",
         Then::ReplacedAndUnwritable,
         {QStringLiteral("and was left as it is there"), QStringLiteral("Permission denied"),
          QStringLiteral("It holds part of the old text and part of the new one")},
         QStringLiteral("has been finished")},
        {"the second name moved where the start cannot find it",
         Then::ReplacedAndUnreachable,
         {QStringLiteral("had other names"), QStringLiteral("could not reach it under any of them"),
          QStringLiteral("holding part of the old text and part of the new one")},
         QStringLiteral("has been finished")},
    };
    const QByteArray checkedOut = "# The article as the checkout has it\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(dataHome).removeRecursively());
        ASSERT_TRUE(QDir(documentsFolder()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(documentsFolder()));
        cutOffSave(journal());
        QString livesOn = published;
        if (c.then == Then::ReplacedAndUnreachable) {
            // As an entry made where its folder is on another volume than the file: no link, and the names
            // the file had beside it noted instead. The second name is moved away after the cut.
            const QString kept = part(journal(), ".link");
            ASSERT_FALSE(kept.isEmpty());
            ASSERT_TRUE(QFile::remove(kept));
            const QString noted = kept.chopped(5) + QStringLiteral(".names");
            ASSERT_TRUE(putBytes(noted, "name " + QFile::encodeName(published).toHex() + '\n'));
            ASSERT_TRUE(QFile::setPermissions(noted, QFile::ReadOwner | QFile::WriteOwner));
            livesOn = QDir(documentsFolder()).filePath(QStringLiteral("moved.md"));
            ASSERT_TRUE(QFile::rename(published, livesOn));
        }
        if (c.then == Then::ReplacedAndUnwritable) {
            // Root may write any file; one that grants no writing is not the start's to write all the same.
            ASSERT_EQ(::chmod(QFile::encodeName(published).constData(), 0444), 0);
        }
        const QString made = QDir(documentsFolder()).filePath(QStringLiteral("checked-out"));
        ASSERT_TRUE(putBytes(made, checkedOut));
        ASSERT_EQ(::rename(QFile::encodeName(made).constData(), QFile::encodeName(article).constData()), 0);

        answering.shown.clear();
        startApp();
        ASSERT_EQ(answering.shown.size(), 1) << everythingShown().toStdString();
        const MessageBoxRequest box = answering.shown.first();
        for (const QString& said : c.says)
            EXPECT_TRUE(everythingShown().contains(said)) << said.toStdString() << "\n"
                                                          << everythingShown().toStdString();
        EXPECT_FALSE(everythingShown().contains(c.saysNot)) << everythingShown().toStdString();
        EXPECT_TRUE(box.message.contains(u'"' + QDir::toNativeSeparators(published) + u'"'))
            << box.message.toStdString();
        EXPECT_TRUE(box.explanation.contains(u'"' + QDir::toNativeSeparators(article) + u'"'));
        EXPECT_TRUE(box.buttons.contains(QStringLiteral("Open Both Texts")));
        EXPECT_EQ(bytesOf(article), checkedOut);
        EXPECT_EQ(bytesOf(livesOn), c.then == Then::Replaced ? replacement : torn);
        // Both texts kept, named in the box, and nothing else of the entry left.
        const QStringList kept = filesIn(journal());
        ASSERT_EQ(kept.size(), 2) << kept.join(u'\n').toStdString();
        for (const QString& file : kept) {
            const QString path = QDir(journal()).filePath(file);
            EXPECT_TRUE(box.explanation.contains(QDir::toNativeSeparators(path))) << path.toStdString();
            EXPECT_EQ(bytesOf(path),
                      file.endsWith(QStringLiteral(" (before the cut-off save).md")) ? old : replacement);
        }
        app.reset();
        flushDeletions();
    }
}
