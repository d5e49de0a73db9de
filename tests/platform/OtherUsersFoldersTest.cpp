// A program run as root with another user's folders (as sudo -E leaves HOME and the XDG folders) writes and
// makes things in her folders; whatever it leaves there must still be hers. And a link that another user put
// in a shared sticky folder is never followed by a save, as the system itself would refuse to.

#include "platform/AtomicSave.h"
#include "platform/FileIO.h"
#include "platform/PrivateFolder.h"

#include "support/FileModes.h"
#include "support/SavedFileContents.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace saved_files;

namespace {

// Her, and a third user who is neither her nor the running user.
constexpr uid_t her = 4242;
constexpr gid_t herGroup = 4343;
constexpr uid_t stranger = 65534;

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

bool giveTo(const QString& path, uid_t owner, gid_t group) {
    return ::lchown(native(path).constData(), owner, group) == 0;
}

// "owner:group mode" of what stands at the path (not following a link), or "nothing".
std::string ownership(const QString& path) {
    struct stat info {};
    if (::lstat(native(path).constData(), &info) != 0)
        return "nothing";
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", unsigned(info.st_mode & 07777));
    return std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid) + " " + mode;
}

std::string hers(const char* mode) {
    return std::to_string(her) + ":" + std::to_string(herGroup) + " " + mode;
}

std::string roots(const char* mode) {
    return std::to_string(::geteuid()) + ":" + std::to_string(::getegid()) + " " + mode;
}

// Every entry under `folder` whose name has the form of a save's temporary file ("<name>.XXXXXX").
QStringList temporariesUnder(const QString& folder) {
    static const QRegularExpression temporary(QStringLiteral("^.+\\.[A-Za-z0-9]{6}$"));
    QStringList found;
    QDirIterator all(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                     QDirIterator::Subdirectories);
    while (all.hasNext()) {
        const QString path = all.next();
        if (temporary.match(QFileInfo(path).fileName()).hasMatch())
            found.append(path);
    }
    return found;
}

// Runs as another user, who may give no file away, until it goes.
class ActingAs {
public:
    explicit ActingAs(uid_t user) { acting = ::setegid(gid_t(user)) == 0 && ::seteuid(user) == 0; }
    ~ActingAs() {
        (void)::seteuid(0);
        (void)::setegid(0);
    }
    ActingAs(const ActingAs&) = delete;
    ActingAs& operator=(const ActingAs&) = delete;
    bool acting = false;
};

} // namespace

// Each writer and folder maker, run in her home (hers, 0755): what it replaces stays hers with its group,
// what it makes there becomes hers, and in the running user's own folder nothing changes hands.
TEST(OtherUsersFolders, WhatIsWrittenOrMadeInHerFoldersStaysHers) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root writes in another user's folders";
    const ScopedUmask umask(022);
    struct Case {
        const char* name;
        // Prepares her home (given to her afterwards, with everything in it) and acts in it; false when the
        // action itself failed.
        std::function<void(const QString& home)> prepare;
        std::function<bool(const QString& home, QString* reason)> act;
        bool inHerHome;
        // What stands at each path under the home afterwards.
        std::vector<std::pair<const char*, std::string>> expected;
    };
    const auto file = [](const QString& home, const char* name) { return QDir(home).filePath(name); };
    const auto none = [](const QString&) {};
    const Case cases[] = {
        {"her preferences file replaced",
         [&](const QString& home) {
             ASSERT_TRUE(QDir(home).mkpath(".config"));
             ASSERT_TRUE(putBytes(file(home, ".config/prefs.xml"), "old"));
             ASSERT_EQ(::chmod(native(file(home, ".config/prefs.xml")).constData(), 0600), 0);
         },
         [&](const QString& home, QString* reason) {
             return AtomicSave::writePrivateFile(file(home, ".config/prefs.xml"), "new", reason);
         },
         true,
         {{".config", hers("0755")}, {".config/prefs.xml", hers("0600")}}},
        {"a private file made in her folder",
         [&](const QString& home) { ASSERT_TRUE(QDir(home).mkpath(".config")); },
         [&](const QString& home, QString* reason) {
             return AtomicSave::writePrivateFile(file(home, ".config/prefs.xml"), "new", reason);
         },
         true,
         {{".config/prefs.xml", hers("0600")}}},
        {"a link at her private file's name replaced",
         [&](const QString& home) {
             ASSERT_TRUE(QDir(home).mkpath(".config"));
             ASSERT_TRUE(QFile::link(file(home, "elsewhere"), file(home, ".config/words.txt")));
         },
         [&](const QString& home, QString* reason) {
             return AtomicSave::writePrivateFile(file(home, ".config/words.txt"), "new", reason);
         },
         true,
         {{".config/words.txt", hers("0600")}, {"elsewhere", "nothing"}}},
        {"folders missing above her preferences",
         none,
         [&](const QString& home, QString* reason) {
             if (!FileIO::makeFolders(file(home, ".config/deep"))) {
                 *reason = FileIO::systemReason(errno);
                 return false;
             }
             return AtomicSave::writePrivateFile(file(home, ".config/deep/prefs.xml"), "new", reason);
         },
         true,
         {{".config", hers("0755")},
          {".config/deep", hers("0755")},
          {".config/deep/prefs.xml", hers("0600")}}},
        {"her support folder and the folders above it",
         none,
         [&](const QString& home, QString* reason) {
             // Made hers, it is no longer a folder the running user keeps private files in.
             const bool made = PrivateFolder::make(file(home, ".local/share/Vezuvi Folder"), reason);
             if (!made)
                 EXPECT_EQ(*reason, QStringLiteral("It belongs to another user (user 4242), not to you."));
             return !made;
         },
         true,
         {{".local", hers("0755")},
          {".local/share", hers("0755")},
          {".local/share/Vezuvi Folder", hers("0700")}}},
        {"a document saved as a new file in her folder",
         none,
         [&](const QString& home, QString* reason) {
             return AtomicSave::writeFile(file(home, "article.md"), "text", reason);
         },
         true,
         {{"article.md", hers("0644")}}},
        {"her document saved",
         [&](const QString& home) {
             ASSERT_TRUE(putBytes(file(home, "article.md"), "old"));
             ASSERT_EQ(::chmod(native(file(home, "article.md")).constData(), 0640), 0);
         },
         [&](const QString& home, QString* reason) {
             return AtomicSave::writeFile(file(home, "article.md"), "text", reason);
         },
         true,
         {{"article.md", hers("0640")}}},
        {"a download into her folder",
         none,
         [&](const QString& home, QString* reason) {
             return AtomicSave::writeFile(file(home, "update.tar.gz"), "bytes", reason,
                                          {AtomicSave::Kind::NewFile, {}, {}, {}, {}});
         },
         true,
         {{"update.tar.gz", hers("0644")}}},
        {"the running user's own folder",
         none,
         [&](const QString& home, QString* reason) {
             return FileIO::makeFolders(file(home, ".config")) &&
                    AtomicSave::writePrivateFile(file(home, ".config/prefs.xml"), "new", reason) &&
                    PrivateFolder::make(file(home, "Vezuvi Folder"), reason);
         },
         false,
         {{".config", roots("0755")},
          {".config/prefs.xml", roots("0600")},
          {"Vezuvi Folder", roots("0700")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        const QString home = temp.filePath(QStringLiteral("home"));
        ASSERT_TRUE(QDir().mkpath(home));
        ASSERT_EQ(::chmod(native(home).constData(), 0755), 0);
        c.prepare(home);
        if (c.inHerHome) {
            QDirIterator all(home, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
            while (all.hasNext())
                ASSERT_TRUE(giveTo(all.next(), her, herGroup));
            ASSERT_TRUE(giveTo(home, her, herGroup));
        }
        QString reason;
        EXPECT_TRUE(c.act(home, &reason)) << reason.toStdString();
        for (const auto& [path, expected] : c.expected)
            EXPECT_EQ(ownership(file(home, path)), expected) << path;
        EXPECT_EQ(temporariesUnder(home).join(u' ').toStdString(), "");
    }
}

// The running user may not give a file away: a file of another user's is then left as it is instead of
// being taken from her.
TEST(OtherUsersFolders, AReplacedFileThatCannotStayItsOwnersIsLeftAsItIs) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can prepare a file of another user's";
    QTemporaryDir temp;
    ASSERT_EQ(::chmod(native(temp.path()).constData(), 0755), 0);
    const QString folder = temp.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(native(folder).constData(), 0777), 0);
    const QString prefs = QDir(folder).filePath(QStringLiteral("prefs.xml"));
    ASSERT_TRUE(putBytes(prefs, "hers"));
    ASSERT_EQ(::chmod(native(prefs).constData(), 0666), 0);
    ASSERT_TRUE(giveTo(prefs, her, herGroup));
    // A user who may write her file and the folder, but may not give files away.
    QString reason;
    bool written = true;
    {
        const ActingAs stranger_(stranger);
        ASSERT_TRUE(stranger_.acting);
        written = AtomicSave::writePrivateFile(prefs, "taken", &reason);
    }
    EXPECT_FALSE(written);
    EXPECT_TRUE(reason.startsWith(QStringLiteral("\"prefs.xml\" belongs to another user (user 4242)")))
        << reason.toStdString();
    EXPECT_EQ(bytesOf(prefs), "hers");
    EXPECT_EQ(ownership(prefs), hers("0666"));
    EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("prefs.xml")});
}

// A link in a sticky folder where everyone may make files is followed by a save only when it is the running
// user's or the folder owner's, as the system follows links there; anyone else's may have been put there to
// send the text to a file of their choosing. Elsewhere every link is followed.
TEST(OtherUsersFolders, ALinkAnotherUserPutInASharedStickyFolderIsNeverFollowed) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make links of other users";
    constexpr uid_t folderOwner = 4545;
    struct Case {
        const char* name;
        mode_t folderMode;
        // Owner of the link at notes.md, and whether it names an existing file.
        uid_t linkOwner;
        bool targetExists;
        // Where the link sits: at the name itself, in the middle of a chain, or as a folder on the way.
        enum { AtName, InChain, AsFolder } where;
        bool followed;
    };
    const uid_t me = ::geteuid();
    const Case cases[] = {
        {"another user's link, nothing at its end", 01777, stranger, false, Case::AtName, false},
        {"another user's link to a file", 01777, stranger, true, Case::AtName, false},
        {"another user's link after one of mine", 01777, stranger, false, Case::InChain, false},
        {"another user's link to a folder on the way", 01777, stranger, true, Case::AsFolder, false},
        {"my own link", 01777, me, false, Case::AtName, true},
        {"my own link to a file", 01777, me, true, Case::AtName, true},
        {"the folder owner's link", 01777, folderOwner, false, Case::AtName, true},
        {"the folder owner's link to a file", 01777, folderOwner, true, Case::AtName, true},
        {"another user's link in a folder that is not sticky", 0777, stranger, true, Case::AtName, true},
        {"another user's link in a sticky folder only its owner writes", 01755, stranger, false, Case::AtName,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        // Where the link points: a folder only root may write.
        const QString closed = temp.filePath(QStringLiteral("closed"));
        ASSERT_TRUE(QDir().mkpath(closed));
        const QString target = QDir(closed).filePath(QStringLiteral("target.md"));
        if (c.targetExists)
            ASSERT_TRUE(putBytes(target, "root's own"));
        const QString shared = temp.filePath(QStringLiteral("shared"));
        ASSERT_TRUE(QDir().mkpath(shared));
        ASSERT_TRUE(giveTo(shared, folderOwner, folderOwner));
        ASSERT_EQ(::chmod(native(shared).constData(), c.folderMode), 0);
        const QString name = QDir(shared).filePath(QStringLiteral("notes.md"));
        QString saved = name;
        QString planted = name;
        switch (c.where) {
        case Case::AtName:
            ASSERT_TRUE(QFile::link(target, name));
            break;
        case Case::InChain:
            planted = QDir(shared).filePath(QStringLiteral("hop"));
            ASSERT_TRUE(QFile::link(target, planted));
            ASSERT_TRUE(QFile::link(planted, name));
            break;
        case Case::AsFolder:
            planted = QDir(shared).filePath(QStringLiteral("drafts"));
            ASSERT_TRUE(QFile::link(closed, planted));
            saved = QDir(planted).filePath(QStringLiteral("target.md"));
            break;
        }
        ASSERT_TRUE(giveTo(planted, c.linkOwner, c.linkOwner));
        const std::string linkBefore = ownership(planted);

        EXPECT_EQ(AtomicSave::refusedLink(saved).isEmpty(), c.followed);
        QString reason;
        const bool written = AtomicSave::writeFile(saved, "the article", &reason);
        EXPECT_EQ(written, c.followed) << reason.toStdString();
        if (c.followed) {
            EXPECT_EQ(bytesOf(target), "the article");
        } else {
            EXPECT_EQ(bytesOf(target),
                      c.targetExists ? QByteArray("root's own") : QByteArray("<unreadable>"));
            EXPECT_TRUE(reason.contains(QStringLiteral("another user (nobody)")) &&
                        reason.contains(QStringLiteral("is left as it is")))
                << reason.toStdString();
            EXPECT_EQ(reason, AtomicSave::refusedLink(saved));
        }
        // The links stay as they were, and nothing else appeared beside them.
        EXPECT_EQ(ownership(planted), linkBefore);
        EXPECT_TRUE(QFileInfo(planted).isSymLink());
        EXPECT_EQ(filesIn(closed),
                  c.targetExists || c.followed ? QStringList{QStringLiteral("target.md")} : QStringList());
    }
}
