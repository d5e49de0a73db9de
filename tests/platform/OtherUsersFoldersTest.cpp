// A program run as root with another user's folders (as sudo -E leaves HOME and the XDG folders) writes and
// makes things in her folders; whatever it leaves there must still be hers. And a link that another user put
// in a shared sticky folder is never followed by a save, as the system itself would refuse to.

#include "platform/AtomicSave.h"
#include "platform/FileIO.h"
#include "platform/PrivateFolder.h"

#include "support/FileModes.h"
#include "support/SavedFileContents.h"
#include "support/ScopedEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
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

// Each writer and folder maker, run in her home (hers, 0755) with her home as the program's: what it
// replaces stays hers with its group, what it makes there becomes hers, and in the running user's own folder
// nothing changes hands.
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
             if (!made) {
                 EXPECT_EQ(*reason, QStringLiteral("It belongs to another user (user 4242), not to you."));
             }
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
        // The home the program runs with, as sudo -E leaves it.
        const ScopedEnv runsWith("HOME", native(home));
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
        if (c.targetExists) {
            ASSERT_TRUE(putBytes(target, "root's own"));
        }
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

// Only in the folders of the user whose home the program runs with (her HOME, XDG_CONFIG_HOME and
// XDG_DATA_HOME, where they are not the running user's, and what lies under them) is a new file given to
// her; anywhere else a document, a folder or a download that root makes is root's, as every program makes it,
// whoever owns the folder: a service account's folder, another user's, hers outside her home, or a folder of
// root's own inside it.
TEST(OtherUsersFolders, ANewFileIsTheRunningUsersOutsideTheFoldersOfTheHomeItRunsWith) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root makes files in another user's folders";
    const ScopedUmask umask(022);
    constexpr uid_t service = 4545;
    enum class Make { Document, Download, Folder };
    struct Case {
        const char* name;
        // Where the new entry is made, under the test's folder, and who owns that folder.
        const char* folder;
        uid_t folderOwner;
        Make make;
        // Whether the program runs with her home, and her data folder outside it.
        bool withHerHome;
        bool hersAfter;
    };
    const uid_t me = ::geteuid();
    const Case cases[] = {
        {"a document in a service's folder", "srv/service", service, Make::Document, true, false},
        {"a download in a service's folder", "srv/service", service, Make::Download, true, false},
        {"a folder in a service's folder", "srv/service", service, Make::Folder, true, false},
        {"a document in a folder of hers outside her folders", "elsewhere/hers", her, Make::Document, true,
         false},
        {"a document in a folder of root's in her home", "home/roots", me, Make::Document, true, false},
        {"a document in another user's folder in her home", "home/shared", service, Make::Document, true,
         false},
        {"a document in her home", "home/articles", her, Make::Document, true, true},
        {"a download in her home", "home/articles", her, Make::Download, true, true},
        {"a folder in her home", "home/articles", her, Make::Folder, true, true},
        {"a document in her data folder outside her home", "data/notes", her, Make::Document, true, true},
        {"a document in her home reached through a link", "link/articles", her, Make::Document, true, true},
        {"a document in her home when root runs with its own", "home/articles", her, Make::Document, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        ASSERT_EQ(::chmod(native(temp.path()).constData(), 0755), 0);
        const QString home = temp.filePath(QStringLiteral("home"));
        const QString data = temp.filePath(QStringLiteral("data"));
        const QString ownHome = temp.filePath(QStringLiteral("root"));
        for (const QString& made : {home, data, ownHome})
            ASSERT_TRUE(QDir().mkpath(made));
        ASSERT_TRUE(giveTo(home, her, herGroup));
        ASSERT_TRUE(giveTo(data, her, herGroup));
        ASSERT_TRUE(QFile::link(home, temp.filePath(QStringLiteral("link"))));
        const QString folder = temp.filePath(QString::fromLatin1(c.folder));
        ASSERT_TRUE(QDir().mkpath(folder));
        const gid_t folderGroup = c.folderOwner == her ? herGroup : gid_t(c.folderOwner);
        ASSERT_TRUE(giveTo(QFileInfo(folder).canonicalFilePath(), c.folderOwner, folderGroup));
        ASSERT_EQ(::chmod(native(folder).constData(), 0755), 0);
        const ScopedEnv runsWith("HOME", native(c.withHerHome ? home : ownHome));
        const ScopedEnv dataHome(
            "XDG_DATA_HOME", native(c.withHerHome ? data : QDir(ownHome).filePath(QStringLiteral("data"))));

        const QString made = QDir(folder).filePath(QStringLiteral("new"));
        QString reason;
        bool done = false;
        switch (c.make) {
        case Make::Document:
            done = AtomicSave::writeFile(made, "text", &reason);
            break;
        case Make::Download:
            done = AtomicSave::writeFile(made, "bytes", &reason, {AtomicSave::Kind::NewFile, {}, {}, {}});
            break;
        case Make::Folder:
            done = FileIO::makeFolders(QDir(made).filePath(QStringLiteral("inner")));
            break;
        }
        ASSERT_TRUE(done) << reason.toStdString();
        const uid_t owner = c.hersAfter ? her : me;
        const gid_t group = c.hersAfter ? folderGroup : ::getegid();
        const auto expected = [&](const char* mode) {
            return std::to_string(owner) + ":" + std::to_string(group) + " " + mode;
        };
        EXPECT_EQ(ownership(made), expected(c.make == Make::Folder ? "0755" : "0644"));
        if (c.make == Make::Folder) {
            EXPECT_EQ(ownership(QDir(made).filePath(QStringLiteral("inner"))), expected("0755"));
        }
    }
}

// In a folder of the running user's own, the program's own private file (preferences, spelling words) that
// another user left there (a program run as root with her folders, an older build, any tool run with sudo -E)
// is replaced by a file of hers, whatever its mode: she may replace what is in her folder, and a file kept
// root's would fail every later save. Elsewhere a replaced file stays its owner's.
TEST(OtherUsersFolders, APrivateFileOfAnotherOwnerInTheRunningUsersOwnFolderBecomesHers) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can prepare a file of another user's";
    const uid_t root = ::geteuid();
    struct Case {
        const char* name;
        uid_t fileOwner;
        mode_t fileMode;
        // Whether she runs the program in her own folder (else in a shared folder of a third user's).
        bool inHerFolder;
        bool replaced;
        std::string ownerAfter;
    };
    const std::string stays = "4545:4545 0666";
    const Case cases[] = {
        {"root's preferences, 0600", root, 0600, true, true, hers("0600")},
        {"root's preferences, 0644", root, 0644, true, true, hers("0600")},
        {"root's preferences she may write", root, 0666, true, true, hers("0600")},
        {"a third user's file", 4545, 0600, true, true, hers("0600")},
        {"her own file", her, 0600, true, true, hers("0600")},
        {"a third user's file in a third user's folder", 4545, 0666, false, false, stays},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In the system's temporary folder, which she may enter as well.
        QTemporaryDir temp(QStringLiteral(P_tmpdir "/private-XXXXXX"));
        ASSERT_EQ(::chmod(native(temp.path()).constData(), 0755), 0);
        const QString folder = temp.filePath(QStringLiteral("config"));
        ASSERT_TRUE(QDir().mkpath(folder));
        if (c.inHerFolder) {
            ASSERT_TRUE(giveTo(folder, her, herGroup));
            ASSERT_EQ(::chmod(native(folder).constData(), 0700), 0);
        } else {
            ASSERT_TRUE(giveTo(folder, 4545, 4545));
            ASSERT_EQ(::chmod(native(folder).constData(), 0777), 0);
        }
        const QString prefs = QDir(folder).filePath(QStringLiteral("prefs.xml"));
        ASSERT_TRUE(putBytes(prefs, "left"));
        ASSERT_TRUE(giveTo(prefs, c.fileOwner, c.fileOwner == her ? herGroup : gid_t(c.fileOwner)));
        ASSERT_EQ(::chmod(native(prefs).constData(), c.fileMode), 0);
        QString reason;
        bool written = false;
        {
            // Her own run: she is the running user, with her group.
            const bool grouped = ::setegid(herGroup) == 0;
            const bool acting = grouped && ::seteuid(her) == 0;
            if (acting)
                written = AtomicSave::writePrivateFile(prefs, "hers", &reason);
            (void)::seteuid(0);
            (void)::setegid(0);
            ASSERT_TRUE(acting);
        }
        EXPECT_EQ(written, c.replaced) << reason.toStdString();
        EXPECT_EQ(bytesOf(prefs), c.replaced ? QByteArray("hers") : QByteArray("left"));
        EXPECT_EQ(ownership(prefs), c.ownerAfter);
        EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("prefs.xml")});
    }
}

// A file in her folders is opened with no more reach than hers: as her where the process may act as her (it
// runs as root), so that a file she may not read herself is not read; a process that may not act as her
// follows no link there and reads only a file of hers. Outside her folders the running user's reach holds.
TEST(OtherUsersFolders, AFileInHerFoldersIsReadWithNoMoreReachThanHers) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can prepare files of other users";
    enum class Reader { Root, Stranger };
    struct Case {
        const char* name;
        Reader reader;
        // The name in her folder, and what the open gives: the file's text, or the error number.
        const char* file;
        std::string expected;
    };
    const std::string denied = "error " + std::to_string(EACCES);
    const Case cases[] = {
        {"root: her own file", Reader::Root, "home/hers.xml", "hers"},
        {"root: her link to a file of hers", Reader::Root, "home/to-hers.xml", "hers"},
        {"root: her link to root's private file", Reader::Root, "home/to-roots.xml", denied},
        {"root: her link to root's file others may read", Reader::Root, "home/to-open.xml", "open"},
        {"root: a second name of root's private file", Reader::Root, "home/second.xml", denied},
        {"root: root's private file outside her folders", Reader::Root, "roots/private.xml", "root's"},
        {"another user: her own file", Reader::Stranger, "home/hers.xml", "hers"},
        {"another user: her link to a file of hers", Reader::Stranger, "home/to-hers.xml",
         "error " + std::to_string(ELOOP)},
        {"another user: a second name of a file of root's others may read", Reader::Stranger,
         "home/second-open.xml", denied},
    };
    // In the system's temporary folder, which she and the other user may enter as well.
    QTemporaryDir temp(QStringLiteral(P_tmpdir "/reach-XXXXXX"));
    ASSERT_EQ(::chmod(native(temp.path()).constData(), 0755), 0);
    const QString home = temp.filePath(QStringLiteral("home"));
    const QString roots = temp.filePath(QStringLiteral("roots"));
    const QString open = temp.filePath(QStringLiteral("open"));
    for (const QString& folder : {home, roots, open})
        ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(native(roots).constData(), 0700), 0);
    const auto put = [](const QString& path, const QByteArray& text, mode_t mode) {
        return putBytes(path, text) && ::chmod(native(path).constData(), mode) == 0;
    };
    ASSERT_TRUE(put(QDir(roots).filePath(QStringLiteral("private.xml")), "root's", 0600));
    ASSERT_TRUE(put(QDir(open).filePath(QStringLiteral("open.xml")), "open", 0644));
    ASSERT_TRUE(put(QDir(home).filePath(QStringLiteral("hers.xml")), "hers", 0644));
    ASSERT_TRUE(QFile::link(QDir(home).filePath(QStringLiteral("hers.xml")),
                            QDir(home).filePath(QStringLiteral("to-hers.xml"))));
    ASSERT_TRUE(QFile::link(QDir(roots).filePath(QStringLiteral("private.xml")),
                            QDir(home).filePath(QStringLiteral("to-roots.xml"))));
    ASSERT_TRUE(QFile::link(QDir(open).filePath(QStringLiteral("open.xml")),
                            QDir(home).filePath(QStringLiteral("to-open.xml"))));
    ASSERT_EQ(::link(native(QDir(roots).filePath(QStringLiteral("private.xml"))).constData(),
                     native(QDir(home).filePath(QStringLiteral("second.xml"))).constData()),
              0);
    ASSERT_EQ(::link(native(QDir(open).filePath(QStringLiteral("open.xml"))).constData(),
                     native(QDir(home).filePath(QStringLiteral("second-open.xml"))).constData()),
              0);
    for (const QString& name : {QStringLiteral("hers.xml"), QStringLiteral("to-hers.xml"),
                                QStringLiteral("to-roots.xml"), QStringLiteral("to-open.xml")})
        ASSERT_TRUE(giveTo(QDir(home).filePath(name), her, herGroup));
    ASSERT_TRUE(giveTo(home, her, herGroup));
    const ScopedEnv runsWith("HOME", native(home));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string got;
        {
            const std::optional<ActingAs> other =
                c.reader == Reader::Stranger ? std::make_optional<ActingAs>(stranger) : std::nullopt;
            struct stat info {};
            const FileIO::Descriptor file(
                FileIO::openToRead(temp.filePath(QString::fromLatin1(c.file)), info));
            QByteArray text;
            if (!file.isOpen())
                got = "error " + std::to_string(errno);
            else if (FileIO::readWhole(file.get(), text) == 0)
                got = text.toStdString();
        }
        EXPECT_EQ(got, c.expected);
    }
    // Root's own reach is whole again.
    EXPECT_EQ(bytesOf(QDir(roots).filePath(QStringLiteral("private.xml"))), "root's");
}

namespace {

// The user, group and groups lines ("Uid:", "Gid:", "Groups:") of a thread's status: the real, effective,
// saved and file system user and group, and the supplementary groups.
std::string identityIn(const QString& status) {
    QFile file(status);
    if (!file.open(QIODevice::ReadOnly))
        return "unreadable";
    std::string identity;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("Uid:") || line.startsWith("Gid:") || line.startsWith("Groups:"))
            identity += line.simplified().toStdString() + "\n";
    return identity;
}

std::string groupsOfThisThread() {
    std::vector<gid_t> groups(size_t(std::max(::getgroups(0, nullptr), 0)));
    if (::getgroups(int(groups.size()), groups.data()) != int(groups.size()))
        return "unreadable";
    std::string listed;
    for (const gid_t group : groups)
        listed += std::to_string(group) + " ";
    return listed;
}

} // namespace

// A file in her folders is read on the reading thread with her user, group and groups, and on that thread
// alone: every other thread of the program keeps its own while the read goes on. The read is held in its open
// (the system asks this test whether the file may be opened), so that both threads are looked at meanwhile.
TEST(OtherUsersFolders, ReadingWithHerReachLeavesEveryOtherThreadAsItWas) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root reads as another user";
    QTemporaryDir temp(QStringLiteral(P_tmpdir "/reach-XXXXXX"));
    ASSERT_EQ(::chmod(native(temp.path()).constData(), 0755), 0);
    const QString home = temp.filePath(QStringLiteral("home"));
    const QString file = QDir(home).filePath(QStringLiteral("hers.xml"));
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_TRUE(putBytes(file, "hers"));
    ASSERT_TRUE(giveTo(home, her, herGroup));
    ASSERT_TRUE(giveTo(file, her, herGroup));
    const ScopedEnv runsWith("HOME", native(home));

    FileIO::Descriptor asked(
        ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_REPORT_TID, O_RDONLY | O_CLOEXEC));
    if (!asked.isOpen())
        GTEST_SKIP() << "the system does not ask before a file is opened: " << std::strerror(errno);
    ASSERT_EQ(::fanotify_mark(asked.get(), FAN_MARK_ADD, FAN_OPEN_PERM, AT_FDCWD, native(file).constData()),
              0)
        << std::strerror(errno);

    const std::string before = identityIn(QStringLiteral("/proc/thread-self/status"));
    const std::string groupsBefore = groupsOfThisThread();
    ASSERT_NE(before.find("Groups:"), std::string::npos) << before;
    std::string read;
    std::thread reader([&file, &read] {
        struct stat info {};
        const FileIO::Descriptor opened(FileIO::openToRead(file, info));
        QByteArray text;
        read = !opened.isOpen()                             ? "error " + std::to_string(errno)
               : FileIO::readWhole(opened.get(), text) == 0 ? text.toStdString()
                                                            : "unread";
    });

    // No ASSERT from here to the join: the reader must be let go whatever is found.
    // A change of identity that the C library gives every thread interrupts this one's waits on the way.
    struct pollfd waiting {
        asked.get(), POLLIN, 0
    };
    int ready = 0;
    do
        ready = ::poll(&waiting, 1, 10000);
    while (ready < 0 && errno == EINTR);
    fanotify_event_metadata event{};
    ssize_t got = 0;
    do
        got = ready == 1 ? ::read(asked.get(), &event, sizeof event) : 0;
    while (got < 0 && errno == EINTR);
    const bool held = got == sizeof event && event.vers == FANOTIFY_METADATA_VERSION && event.fd >= 0;
    EXPECT_TRUE(held) << "the read never opened the file";
    if (held) {
        const std::string reading = identityIn(QStringLiteral("/proc/self/task/%1/status").arg(event.pid));
        // She is no user the system knows: her groups are her folder's group alone.
        const std::string hersNow = "Uid: 0 0 0 " + std::to_string(her) + "\nGid: 0 0 0 " +
                                    std::to_string(herGroup) + "\nGroups: " + std::to_string(herGroup) + "\n";
        EXPECT_EQ(reading, hersNow) << "the reading thread does not act as her while it opens her file";
        EXPECT_EQ(identityIn(QStringLiteral("/proc/thread-self/status")), before);
        EXPECT_EQ(groupsOfThisThread(), groupsBefore);
        const fanotify_response allow{event.fd, FAN_ALLOW};
        EXPECT_EQ(::write(asked.get(), &allow, sizeof allow), ssize_t(sizeof allow));
        ::close(event.fd);
    }
    // Whatever it still holds is let go.
    asked.reset();
    reader.join();
    EXPECT_EQ(read, "hers");
    EXPECT_EQ(identityIn(QStringLiteral("/proc/thread-self/status")), before);
}
