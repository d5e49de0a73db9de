#include "platform/AtomicSave.h"

#include "support/AccessList.h"
#include "support/FaultInjection.h"
#include "support/FileModes.h"
#include "support/SavedFileContents.h"

#include "platform/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace faults;
using namespace saved_files;

namespace {

// Saves smaller than one buffer of QSaveFile (16 KiB) used to fail only inside its commit, which then put
// the cut-off file in place of the old one and reported success; larger ones failed while writing. The sizes
// stay, so that no writer that buffers comes back.
const qsizetype saveSizes[] = {1, 100, 5000, 8192, 16383, 16385, 70000, 1024 * 1024};

// The two ways of saving a whole file: both must keep the old file whole through any failure.
using WholeFileWriter = bool (*)(const QString&, QByteArrayView, QString*);
const struct {
    const char* name;
    WholeFileWriter write;
} writers[] = {{"shared", [](const QString& path, QByteArrayView bytes,
                             QString* reason) { return AtomicSave::writeFile(path, bytes, reason); }},
               {"private", &AtomicSave::writePrivateFile}};

// Checks one failing save in a folder that holds only `old` at `path` and, when given, the ballast file;
// returns what went wrong, empty when nothing did.
std::string checkRefusedSave(const QString& path, const QByteArray& old, qsizetype size,
                             const QString& expectedReason, const QStringList& expectedFiles,
                             WholeFileWriter write = writers[0].write) {
    std::string problems;
    const auto note = [&](const std::string& what) {
        problems += "size " + std::to_string(size) + ": " + what + "\n";
    };
    QString reason;
    if (write(path, content(size, quint32(size)), &reason))
        note("the save reported success");
    if (reason != expectedReason)
        note("the reason was \"" + reason.toStdString() + "\"");
    if (bytesOf(path) != old)
        note("the old file changed (" + std::to_string(bytesOf(path).size()) + " bytes now)");
    if (filesIn(QFileInfo(path).absolutePath()) != expectedFiles)
        note("the folder holds " + filesIn(QFileInfo(path).absolutePath()).join(u' ').toStdString());
    return problems;
}

TEST(AtomicSave, WritesCreatesAndReplacesWholeFiles) {
    QTemporaryDir temp;
    const QString path = temp.filePath(QStringLiteral("doc.md"));
    QString reason = QStringLiteral("untouched");
    ASSERT_TRUE(AtomicSave::writeFile(path, "first", &reason));
    EXPECT_EQ(bytesOf(path), QByteArray("first"));
    EXPECT_EQ(reason, QStringLiteral("untouched"));

    // A shorter content leaves nothing of the longer one behind; an empty content gives an empty file.
    ASSERT_TRUE(AtomicSave::writeFile(path, content(100000, 1)));
    ASSERT_TRUE(AtomicSave::writeFile(path, "short"));
    EXPECT_EQ(bytesOf(path), QByteArray("short"));
    ASSERT_TRUE(AtomicSave::writeFile(path, QByteArrayView()));
    EXPECT_EQ(QFileInfo(path).size(), 0);

    // The replaced file keeps its permissions.
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0640), 0);
    ASSERT_TRUE(AtomicSave::writeFile(path, "again"));
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(filesIn(temp.path()), QStringList{QStringLiteral("doc.md")});
}

TEST(AtomicSave, AWriterPutsThePiecesInPlaceOnlyOnCommit) {
    QTemporaryDir temp;
    const QString path = temp.filePath(QStringLiteral("download.bin"));
    ASSERT_TRUE(putBytes(path, "old"));
    {
        AtomicSave::Writer writer(path);
        ASSERT_TRUE(writer.open());
        ASSERT_TRUE(writer.write("new "));
        ASSERT_TRUE(writer.write(content(50000, 2)));
        EXPECT_EQ(bytesOf(path), QByteArray("old"));
        ASSERT_TRUE(writer.commit());
        EXPECT_TRUE(writer.failureReason().isEmpty());
    }
    EXPECT_EQ(bytesOf(path), "new " + content(50000, 2));

    // Cancelled, or dropped without a commit: the old file stays and no temporary file is left.
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "dropped");
        {
            AtomicSave::Writer writer(path);
            ASSERT_TRUE(writer.open());
            ASSERT_TRUE(writer.write("half"));
            if (cancel) {
                writer.cancel();
                EXPECT_FALSE(writer.write("more"));
                EXPECT_FALSE(writer.commit());
            }
        }
        EXPECT_EQ(bytesOf(path), "new " + content(50000, 2));
        EXPECT_EQ(filesIn(temp.path()), QStringList{QStringLiteral("download.bin")});
    }

    AtomicSave::Writer unopened(path);
    EXPECT_FALSE(unopened.commit());
    EXPECT_FALSE(unopened.failureReason().isEmpty());
}

// A full disk without root: the process's file-size limit refuses writes beyond it the way a full disk does.
TEST(AtomicSave, AFileSizeLimitFailsSmallAndLargeSavesAndKeepsTheOldFile) {
    QTemporaryDir temp;
    const QString path = temp.filePath(QStringLiteral("doc.md"));
    const QByteArray old = content(3000, 99);
    ASSERT_TRUE(putBytes(path, old));

    std::string problems;
    bool smallSaved = false;
    {
        const FileSizeLimit limit(4096);
        for (const auto& writer : writers) {
            for (const qsizetype size : saveSizes) {
                if (size <= 4096)
                    continue;
                const std::string found =
                    checkRefusedSave(path, old, size, QStringLiteral("File too large"),
                                     QStringList{QStringLiteral("doc.md")}, writer.write);
                if (!found.empty())
                    problems += std::string(writer.name) + " " + found;
            }
        }
        // What fits under the limit is saved.
        smallSaved = AtomicSave::writeFile(path, content(4096, 5));
    }

    EXPECT_EQ(problems, "");
    EXPECT_TRUE(smallSaved);
    EXPECT_EQ(bytesOf(path), content(4096, 5));
}

// A real full disk: a small tmpfs of the test's own (root only), filled to the last byte.
TEST(AtomicSave, AFullFileSystemFailsSmallAndLargeSavesAndKeepsTheOldFile) {
    QTemporaryDir scratch;
    const QString mountPoint = scratch.path();
    const std::string report = runInChild([&] {
        std::string why;
        if (!mountScratchFileSystem(mountPoint, 256 * 1024, why))
            return skipMark + why;
        const QString path = QDir(mountPoint).filePath(QStringLiteral("doc.md"));
        const QByteArray old = content(3000, 99);
        if (!putBytes(path, old))
            return std::string("the old file could not be written");
        fillFileSystem(mountPoint, QStringLiteral("ballast"));
        const QStringList files{QStringLiteral("ballast"), QStringLiteral("doc.md")};
        std::string problems;
        for (const qsizetype size : saveSizes)
            problems += checkRefusedSave(path, old, size, QStringLiteral("No space left on device"), files);
        // With room again the same save goes through.
        QFile::remove(QDir(mountPoint).filePath(QStringLiteral("ballast")));
        if (!AtomicSave::writeFile(path, content(70000, 7)) || bytesOf(path) != content(70000, 7))
            problems += "the save did not go through once there was room\n";
        return problems;
    });
    if (report.rfind(skipMark, 0) == 0)
        GTEST_SKIP() << report;
    EXPECT_EQ(report, "");
}

// Read-only places: the save fails with the platform's reason and the old file stays. Permissions are tried
// without root's privileges, which ignore them. (A writable file in a read-only folder can only be written
// into, which needs a folder for the copy of its old content; none is given here.)
TEST(AtomicSave, ReadOnlyFileFolderAndMountKeepTheOldFile) {
    struct Case {
        std::string place;
        const char* reasonPart;
    };
    const Case cases[] = {
        {"file", "Permission denied"}, {"folder", "Permission denied"}, {"mount", "Read-only file system"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        QTemporaryDir temp;
        const QString folder = temp.path();
        const QString path = QDir(folder).filePath(QStringLiteral("doc.md"));
        const std::string report = runInChild([&]() -> std::string {
            std::string why;
            if (c.place == "mount" && !mountScratchFileSystem(folder, 64 * 1024, why))
                return skipMark + why;
            chmod(QFile::encodeName(folder).constData(), 0777);
            if (!putBytes(path, "precious"))
                return std::string("the old file could not be written");
            chmod(QFile::encodeName(path).constData(), 0666);
            if (c.place == "mount" && !remountReadOnly(folder))
                return skipMark + "the scratch file system cannot be made read-only";
            if (c.place == "file")
                chmod(QFile::encodeName(path).constData(), 0444);
            if (c.place == "folder")
                chmod(QFile::encodeName(folder).constData(), 0555);
            if (c.place != "mount" && !dropPrivileges())
                return skipMark + "root's privileges cannot be given up";
            std::string problems;
            for (const auto& writer : writers) {
                const std::string name = std::string(writer.name) + ": ";
                QString reason;
                if (writer.write(path, "replacement", &reason))
                    problems += name + "the save reported success\n";
                if (!reason.contains(QLatin1String(c.reasonPart)))
                    problems += name + "the reason was \"" + reason.toStdString() + "\"\n";
                if (bytesOf(path) != "precious")
                    problems += name + "the old file changed\n";
                if (filesIn(folder) != QStringList{QStringLiteral("doc.md")})
                    problems += name + "the folder holds " + filesIn(folder).join(u' ').toStdString() + "\n";
            }
            return problems;
        });
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (report.rfind(skipMark, 0) == 0) {
            std::cout << "[ skipped  ] " << c.place << ": " << report << "\n";
            continue;
        }
        EXPECT_EQ(report, "");
    }
}

// What a save must not change about a file besides its content.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
};

std::optional<Identity> identityOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return Identity{info.st_dev, info.st_ino, info.st_uid, info.st_gid, mode_t(info.st_mode & 07777)};
}

std::string describe(const std::optional<Identity>& identity) {
    if (!identity)
        return "nothing";
    char text[96];
    std::snprintf(text, sizeof text, "inode %lu, %u:%u, mode %04o", (unsigned long)identity->inode,
                  unsigned(identity->owner), unsigned(identity->group), unsigned(identity->mode));
    return text;
}

constexpr uid_t rootId = 0;
constexpr uid_t nobodyId = 65534;
constexpr gid_t nogroupId = 65534;
constexpr gid_t usersId = 100;
constexpr uid_t otherUserId = 1000;

// Who saves: root, or "nobody" with no other group, or "nobody" that is also in the group "users".
enum class Author { Root, Nobody, NobodyInUsers };

bool becomeAuthor(Author author) {
    if (author == Author::Root)
        return true;
    const gid_t users = usersId;
    return setgroups(author == Author::NobodyInUsers ? 1 : 0, &users) == 0 &&
           setresgid(nogroupId, nogroupId, nogroupId) == 0 && setresuid(nobodyId, nobodyId, nobodyId) == 0;
}

// Files that a save must keep what they are: saved, and saved with a failure in the middle of writing into
// the file. Each runs in a child that prepares the files as root and then saves as the author.
TEST(AtomicSave, ASaveKeepsTheFilesLinksOwnerGroupAndModeAndWritesInPlaceWhereItMust) {
    if (geteuid() != 0)
        GTEST_SKIP() << "preparing files of other users and groups needs root";
    struct Case {
        const char* name;
        Author author;
        uid_t owner;
        gid_t group;
        mode_t mode;
        gid_t folderGroup;
        mode_t folderMode;
        bool secondName;
        // Whether only the file itself can take the content (no new file can be the same file).
        bool inPlace;
        // The mode the file has after the save: the kernel takes the set-group-id bit away when someone
        // outside the group writes the file, which nothing can give back.
        mode_t modeAfter = 0;
    };
    const Case cases[] = {
        {"a second name", Author::Nobody, nobodyId, nogroupId, 0644, rootId, 0777, true, true},
        {"the author's own 0664 file", Author::Nobody, nobodyId, nogroupId, 0664, rootId, 0777, false, false},
        {"a group the author is not in", Author::Nobody, nobodyId, usersId, 0664, rootId, 0777, false, true},
        {"another user's file of the author's group", Author::NobodyInUsers, otherUserId, usersId, 0664,
         rootId, 0777, false, true},
        {"set-group-id for a group the author is not in", Author::Nobody, nobodyId, usersId, 02664, usersId,
         02777, false, true, 0664},
        {"set-group-id saved by root", Author::Root, otherUserId, usersId, 02755, rootId, 0755, false, false},
        {"read-only saved by root", Author::Root, rootId, rootId, 0444, rootId, 0755, false, false},
        {"a folder the author may not write", Author::Nobody, nobodyId, nogroupId, 0644, rootId, 0555, false,
         true},
        {"a sticky shared folder", Author::NobodyInUsers, otherUserId, usersId, 0664, rootId, 01777, false,
         true},
    };
    const QByteArray old = content(100000, 11);
    // Shorter than the old content, so that the file must be cut, and longer than one piece of a write into
    // the file, so that a failure can come after part of it went in.
    const QByteArray replacement = content(70000, 12);

    QTemporaryDir temp;
    ASSERT_EQ(chmod(QFile::encodeName(temp.path()).constData(), 0755), 0);
    int number = 0;
    for (const Case& c : cases) {
        for (const bool faulty : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (faulty ? ", failing" : ""));
            const QString base = temp.filePath(QString::number(++number));
            const QString folder = base + QStringLiteral("/shared");
            const QString path = folder + QStringLiteral("/doc.md");
            const QString published = base + QStringLiteral("/published/doc.md");
            const QString copies = base + QStringLiteral("/private/Before Saving");
            const std::string report = runInChild([&]() -> std::string {
                const auto native = [](const QString& p) { return QFile::encodeName(p).toStdString(); };
                ::umask(022);
                const uid_t authorId = c.author == Author::Root ? rootId : nobodyId;
                if (!QDir().mkpath(folder) || !QDir().mkpath(base + QStringLiteral("/published")) ||
                    !QDir().mkpath(base + QStringLiteral("/private")) || !putBytes(path, old) ||
                    chown(native(base + QStringLiteral("/private")).c_str(), authorId, rootId) != 0 ||
                    chmod(native(base + QStringLiteral("/private")).c_str(), 0700) != 0 ||
                    chown(native(path).c_str(), c.owner, c.group) != 0 ||
                    chmod(native(path).c_str(), c.mode) != 0 ||
                    chown(native(folder).c_str(), rootId, c.folderGroup) != 0 ||
                    chmod(native(folder).c_str(), c.folderMode) != 0)
                    return std::string("the files could not be prepared: ") + std::strerror(errno);
                if (c.secondName && link(native(path).c_str(), native(published).c_str()) != 0)
                    return std::string("no second name: ") + std::strerror(errno);
                const std::optional<Identity> before = identityOf(path);
                if (!before || before->mode != c.mode)
                    return "the file was prepared as " + describe(before);
                if (!becomeAuthor(c.author))
                    return "the author's user could not be taken";

                AtomicSave::SaveOptions options;
                options.copyFolder = copies;
                int piecesTried = 0;
                if (faulty) {
                    options.inPlaceFault = [&](qint64 written) {
                        ++piecesTried;
                        return written > 0 ? ENOSPC : 0;
                    };
                }
                QString reason;
                const bool saved = AtomicSave::writeFile(path, replacement, &reason, options);
                const bool failed = faulty && c.inPlace;

                std::string problems;
                const auto expect = [&](bool holds, const std::string& what) {
                    if (!holds)
                        problems += what + "\n";
                };
                const std::optional<Identity> after = identityOf(path);
                expect(saved != failed,
                       std::string("the save ") + (saved ? "succeeded" : "failed: ") + reason.toStdString());
                expect(after && after->owner == before->owner && after->group == before->group &&
                           after->mode == (c.modeAfter ? c.modeAfter : before->mode),
                       "the file was " + describe(before) + " and is " + describe(after));
                // Where a new file can be the same file, it replaces the old one whole.
                expect(after && (after->inode == before->inode) == c.inPlace,
                       "the file was " + describe(before) + " and is " + describe(after));
                expect(bytesOf(path) == (failed ? old : replacement),
                       "the file holds " + std::to_string(bytesOf(path).size()) +
                           " bytes of the wrong content");
                if (c.secondName)
                    expect(bytesOf(published) == bytesOf(path), "the second name holds other bytes");
                expect(filesIn(folder) == QStringList{QStringLiteral("doc.md")},
                       "the folder holds " + filesIn(folder).join(u' ').toStdString());
                expect((piecesTried > 0) == failed,
                       "pieces written into the file: " + std::to_string(piecesTried));
                // The old content was given back: nothing of the save stays in the journal's folder.
                const QStringList kept = filesIn(copies);
                expect(kept.isEmpty(), "journal files left: " + kept.join(u' ').toStdString());
                if (failed) {
                    expect(modeOf(copies) == 0700,
                           "the journal's folder has mode " + std::to_string(modeOf(copies)));
                    expect(reason == QStringLiteral("No space left on device"),
                           "the reason was " + reason.toStdString());
                }
                return problems;
            });
            EXPECT_EQ(report, "");
        }
    }
}

// Preferences, spelling words and backup copies are the author's alone, whatever the umask, and a link put
// in their place is replaced, never written through (it could point at any file the author may write).
TEST(AtomicSave, APrivateFileIsItsOwnersAloneAndReplacesALinkInItsPlace) {
    QTemporaryDir temp;
    const ScopedUmask usual(022);
    const QString path = temp.filePath(QStringLiteral("prefs.xml"));
    ASSERT_TRUE(AtomicSave::writePrivateFile(path, "first"));
    EXPECT_EQ(modeOf(path), 0600);
    // One that others could read before is theirs no more.
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0644), 0);
    ASSERT_TRUE(AtomicSave::writePrivateFile(path, "second"));
    EXPECT_EQ(modeOf(path), 0600);
    EXPECT_EQ(bytesOf(path), QByteArray("second"));

    const QString elsewhere = temp.filePath(QStringLiteral("elsewhere.txt"));
    ASSERT_TRUE(putBytes(elsewhere, "not the author's"));
    ASSERT_EQ(chmod(QFile::encodeName(elsewhere).constData(), 0644), 0);
    for (const QString& target : {elsewhere, temp.filePath(QStringLiteral("nowhere"))}) {
        SCOPED_TRACE(target.toStdString());
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QFile::link(target, path));
        QString reason;
        ASSERT_TRUE(AtomicSave::writePrivateFile(path, "mine", &reason)) << reason.toStdString();
        EXPECT_TRUE(isPlainFile(path));
        EXPECT_EQ(modeOf(path), 0600);
        EXPECT_EQ(bytesOf(path), QByteArray("mine"));
    }
    EXPECT_EQ(bytesOf(elsewhere), QByteArray("not the author's"));
    EXPECT_EQ(modeOf(elsewhere), 0644);
    EXPECT_FALSE(QFileInfo::exists(temp.filePath(QStringLiteral("nowhere"))));

    // A folder in the file's place stays, and no temporary file is left anywhere.
    const QString folder = temp.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QString reason;
    EXPECT_FALSE(AtomicSave::writePrivateFile(folder, "x", &reason));
    EXPECT_EQ(reason, QStringLiteral("Is a directory"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(filesIn(temp.path()),
              (QStringList{QStringLiteral("elsewhere.txt"), QStringLiteral("prefs.xml")}));
}

// Sets the time `path` was last written to `seconds` ago.
void age(const QString& path, qint64 seconds) {
    const timespec then{time(nullptr) - seconds, 0};
    const timespec times[2] = {then, then};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// The temporary files that private saves of `file` have beside it.
QStringList temporariesOf(const QString& file) {
    const QRegularExpression pattern(QRegularExpression::escape(QFileInfo(file).fileName()) +
                                     QStringLiteral("\\.[A-Za-z0-9]{6}"));
    return filesIn(QFileInfo(file).absolutePath()).filter(pattern);
}

// The steps of a private save: nothing takes the name before the commit, and a cancelled or dropped writer
// leaves the old file and no temporary file.
TEST(AtomicSave, APrivateWriterPutsItsFileInPlaceOnlyOnCommit) {
    QTemporaryDir temp;
    const QString path = temp.filePath(QStringLiteral("copy"));
    ASSERT_TRUE(putBytes(path, "old"));
    const AtomicSave::SaveOptions privately{AtomicSave::Kind::Private, {}, {}, {}, {}};
    for (const bool cancel : {true, false}) {
        AtomicSave::Writer writer(path, privately);
        ASSERT_TRUE(writer.open());
        ASSERT_TRUE(writer.write("new"));
        ASSERT_TRUE(writer.finish());
        EXPECT_EQ(bytesOf(path), QByteArray("old"));
        if (cancel) {
            writer.cancel();
            EXPECT_FALSE(writer.commit());
        }
    }
    EXPECT_EQ(filesIn(temp.path()), QStringList{QStringLiteral("copy")});
    AtomicSave::Writer writer(path, privately);
    ASSERT_TRUE(writer.open() && writer.write("new") && writer.finish() && writer.commit());
    EXPECT_EQ(bytesOf(path), QByteArray("new"));
    EXPECT_EQ(modeOf(path), 0600);
    EXPECT_EQ(filesIn(temp.path()), QStringList{QStringLiteral("copy")});
}

// What saves that were cut off left beside a file goes; what is not such a leftover stays: other names,
// links, folders, a temporary file a live save still fills, one made a moment ago.
TEST(AtomicSave, TheTemporaryFilesOfCutOffSavesAreRemovedAndNothingElse) {
    QTemporaryDir temp;
    const QString path = temp.filePath(QStringLiteral("prefs.xml"));
    ASSERT_TRUE(putBytes(path, "current"));
    // A real cut-off save: a child whose file size limit stops it inside its write.
    const std::string child = runInChild([&] {
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, SIG_DFL);
        (void)AtomicSave::writePrivateFile(path, content(100000, 4));
        return std::string("the save was not cut off");
    });
    ASSERT_EQ(child.rfind("child:", 0), 0u) << child;
    const QStringList cutOff = temporariesOf(path);
    ASSERT_EQ(cutOff.size(), 1) << cutOff.join(u' ').toStdString();
    age(temp.filePath(cutOff.first()), 3600);

    const QString outside = temp.filePath(QStringLiteral("outside.txt"));
    ASSERT_TRUE(putBytes(outside, "not ours"));
    struct Planted {
        const char* name;
        qint64 age;
        bool removed;
    };
    const Planted planted[] = {
        {"prefs.xml.Ab12Cd", 3600, true},   {"prefs.xml.Fresh1", 0, false},
        {"prefs.xml.bak", 3600, false},     {"other.xml.Ab12Cd", 3600, false},
        {"prefs.xml.Ab12Cd7", 3600, false}, {"xprefs.xml.Ab12Cd", 3600, false},
    };
    for (const Planted& file : planted) {
        ASSERT_TRUE(putBytes(temp.filePath(QString::fromLatin1(file.name)), "left"));
        age(temp.filePath(QString::fromLatin1(file.name)), file.age);
    }
    ASSERT_TRUE(QFile::link(outside, temp.filePath(QStringLiteral("prefs.xml.Link12"))));
    ASSERT_TRUE(QDir().mkpath(temp.filePath(QStringLiteral("prefs.xml.Fold12"))));
    age(temp.filePath(QStringLiteral("prefs.xml.Fold12")), 3600);

    // A save that is alive, however long it has been writing.
    const QStringList beforeLive = temporariesOf(path);
    AtomicSave::Writer live(path, {AtomicSave::Kind::Private, {}, {}, {}, {}});
    ASSERT_TRUE(live.open());
    ASSERT_TRUE(live.write("live"));
    QStringList liveFile = temporariesOf(path);
    for (const QString& name : beforeLive)
        liveFile.removeAll(name);
    ASSERT_EQ(liveFile.size(), 1);
    age(temp.filePath(liveFile.first()), 3600);

    const QStringList before = filesIn(temp.path());
    EXPECT_EQ(AtomicSave::removeLeftTemporaries(path), 2);
    QStringList expected = before;
    expected.removeAll(cutOff.first());
    expected.removeAll(QStringLiteral("prefs.xml.Ab12Cd"));
    EXPECT_EQ(filesIn(temp.path()), expected);
    EXPECT_EQ(bytesOf(path), QByteArray("current"));
    EXPECT_EQ(bytesOf(outside), QByteArray("not ours"));
    EXPECT_TRUE(QFileInfo(temp.filePath(QStringLiteral("prefs.xml.Fold12"))).isDir());
    // The live save goes on as if nothing had happened.
    ASSERT_TRUE(live.finish());
    ASSERT_TRUE(live.commit());
    EXPECT_EQ(bytesOf(path), QByteArray("live"));
}

// Content that arrives in pieces (a download, a long backup copy) reaches no name before its commit, however
// the writing process ends: killed while the pieces arrive, or once they are all on disk, the file at the
// path is as it was, and a new file's name shows nothing. A file with a second name is only written into at
// the commit, so nothing of it is journaled or touched either.
TEST(AtomicSave, AWriterKilledWhilePiecesArriveLeavesEveryFileAsItWas) {
    const struct {
        const char* name;
        AtomicSave::Kind kind;
        bool secondName;
    } kinds[] = {{"a file renamed into place", AtomicSave::Kind::SameFile, false},
                 {"a file with a second name", AtomicSave::Kind::SameFile, true},
                 {"a private file", AtomicSave::Kind::Private, false},
                 {"a download", AtomicSave::Kind::NewFile, false}};
    const QByteArray old = content(5000, 31);
    for (const auto& kind : kinds) {
        for (const bool finished : {false, true}) {
            SCOPED_TRACE(std::string(kind.name) + (finished ? ", killed once on disk" : ", killed midway"));
            QTemporaryDir temp;
            const QString path = temp.filePath(QStringLiteral("u.zip"));
            const QString journal = temp.filePath(QStringLiteral("private/Before Saving"));
            ASSERT_TRUE(putBytes(path, old));
            const QByteArray secondName = QFile::encodeName(temp.filePath(QStringLiteral("published.zip")));
            if (kind.secondName) {
                ASSERT_EQ(::link(QFile::encodeName(path).constData(), secondName.constData()), 0);
            }
            const std::optional<Identity> before = identityOf(path);
            const QStringList visible = QDir(temp.path()).entryList(QDir::Files);
            const std::string child = runInChild([&] {
                AtomicSave::SaveOptions options;
                options.kind = kind.kind;
                options.copyFolder = journal;
                options.otherName = [](int attempt) { return QStringLiteral("u (%1).zip").arg(attempt); };
                AtomicSave::Writer writer(path, options);
                if (!writer.open())
                    return "not opened: " + writer.failureReason().toStdString();
                for (int piece = 0; piece < 8; ++piece) {
                    if (!writer.write(content(64 * 1024, quint32(piece))))
                        return "piece refused: " + writer.failureReason().toStdString();
                    if (!finished && piece == 4)
                        ::raise(SIGKILL);
                }
                if (!writer.finish())
                    return "not finished: " + writer.failureReason().toStdString();
                ::raise(SIGKILL);
                return std::string("not killed");
            });
            ASSERT_EQ(child.rfind("child:", 0), 0u) << child;
            EXPECT_EQ(bytesOf(path), old);
            EXPECT_EQ(describe(identityOf(path)), describe(before));
            // A kill leaves the temporary file, as any crash does (the start clears away those of private
            // files, and keeps the text of a document's, which its record in the journal names); no other
            // name appears.
            QStringList after = QDir(temp.path()).entryList(QDir::Files);
            after.removeAll(temporariesOf(path).value(0));
            EXPECT_EQ(after, visible);
            const QStringList journaled = filesIn(journal);
            if (kind.kind == AtomicSave::Kind::SameFile && !kind.secondName) {
                ASSERT_EQ(journaled.size(), 1);
                EXPECT_TRUE(journaled.first().endsWith(QStringLiteral(".temporary")))
                    << journaled.first().toStdString();
            } else {
                EXPECT_EQ(journaled, QStringList());
            }
        }
    }
}

// A private file written in pieces is its owner's alone whatever the umask, and takes the place of a link
// that stood at its name instead of writing through it.
TEST(AtomicSave, APrivateFileWrittenInPiecesIsItsOwnersAloneAndReplacesALink) {
    QTemporaryDir temp;
    const ScopedUmask usual(022);
    const QString path = temp.filePath(QStringLiteral("copy"));
    const QString elsewhere = temp.filePath(QStringLiteral("elsewhere.txt"));
    ASSERT_TRUE(putBytes(elsewhere, "not the author's"));
    ASSERT_EQ(chmod(QFile::encodeName(elsewhere).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(elsewhere, path));

    AtomicSave::Writer writer(path, {AtomicSave::Kind::Private, {}, {}, {}, {}});
    ASSERT_TRUE(writer.open()) << writer.failureReason().toStdString();
    QByteArray written;
    for (int piece = 0; piece < 5; ++piece) {
        const QByteArray bytes = content(70000, quint32(40 + piece));
        ASSERT_TRUE(writer.write(bytes));
        written += bytes;
    }
    ASSERT_TRUE(writer.finish());
    EXPECT_TRUE(QFileInfo(path).isSymLink()) << "the name was taken before the commit";
    ASSERT_TRUE(writer.commit()) << writer.failureReason().toStdString();
    EXPECT_TRUE(isPlainFile(path));
    EXPECT_EQ(modeOf(path), 0600);
    EXPECT_EQ(bytesOf(path), written);
    EXPECT_EQ(bytesOf(elsewhere), QByteArray("not the author's"));
    EXPECT_EQ(modeOf(elsewhere), 0644);
    EXPECT_EQ(filesIn(temp.path()), (QStringList{QStringLiteral("copy"), QStringLiteral("elsewhere.txt")}));
}

// A file that a new file cannot stand in for takes content written in pieces into itself, at the commit and
// behind the journal: the same file under both names, or its old content back when the write fails. Where
// the new file is written already and only the rename is refused (a file mounted on its name, which needs
// root), its content goes into the file itself in the same way.
TEST(AtomicSave, PiecesForAFileThatOnlyAWriteIntoItCanSaveGoIntoItAtTheCommit) {
    const QByteArray old = content(100000, 51);
    const struct {
        const char* name;
        bool mounted;
        int fault;
    } cases[] = {{"a second name", false, 0},
                 {"a second name, the write failing", false, ENOSPC},
                 {"a file mounted on its name", true, 0}};
    for (const auto& c : cases) {
        for (const bool whole : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (whole ? ", whole" : ", in pieces"));
            QTemporaryDir temp;
            const QString path = temp.filePath(QStringLiteral("doc.md"));
            const QString other =
                temp.filePath(c.mounted ? QStringLiteral("source.md") : QStringLiteral("published.md"));
            const QString journal = temp.filePath(QStringLiteral("private/Before Saving"));
            ASSERT_TRUE(putBytes(path, old));
            if (c.mounted) {
                ASSERT_TRUE(putBytes(other, old));
            } else {
                ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()),
                          0);
            }
            const std::string report = runInChild([&]() -> std::string {
                if (c.mounted) {
                    if (geteuid() != 0)
                        return skipMark + "mounting a file on a name needs root";
                    if (unshare(CLONE_NEWNS) != 0 ||
                        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                        mount(QFile::encodeName(other).constData(), QFile::encodeName(path).constData(),
                              nullptr, MS_BIND, nullptr) != 0)
                        return skipMark + "no file can be mounted here: " + std::strerror(errno);
                }
                const ino_t inode = identityOf(path)->inode;
                AtomicSave::SaveOptions options;
                options.copyFolder = journal;
                if (c.fault)
                    options.inPlaceFault = [&](qint64 written) { return written > 0 ? c.fault : 0; };
                QByteArray replacement;
                QString reason;
                bool saved = false;
                if (whole) {
                    replacement = content(150000, 52);
                    saved = AtomicSave::writeFile(path, replacement, &reason, options);
                } else {
                    AtomicSave::Writer writer(path, options);
                    bool written = writer.open();
                    for (int piece = 0; written && piece < 3; ++piece) {
                        const QByteArray bytes = content(50000, quint32(52 + piece));
                        written = writer.write(bytes);
                        replacement += bytes;
                    }
                    saved = written && writer.commit();
                    reason = writer.failureReason();
                }
                std::string problems;
                const auto expect = [&](bool holds, const std::string& what) {
                    if (!holds)
                        problems += what + "\n";
                };
                const QByteArray expected = c.fault ? old : replacement;
                expect(saved == !c.fault, "saved: " + std::to_string(saved) + ", " + reason.toStdString());
                if (c.fault)
                    expect(reason == QStringLiteral("No space left on device"), reason.toStdString());
                expect(bytesOf(path) == expected, "the file holds other bytes");
                expect(bytesOf(other) == expected, "the other name holds other bytes");
                expect(identityOf(path)->inode == inode, "the file is another file");
                expect(filesIn(journal).isEmpty(),
                       "journal left: " + filesIn(journal).join(u' ').toStdString());
                expect(filesIn(temp.path()) ==
                           QStringList({QStringLiteral("doc.md"), QFileInfo(other).fileName()}),
                       "the folder holds " + filesIn(temp.path()).join(u' ').toStdString());
                return problems;
            });
            if (report.rfind(skipMark, 0) == 0) {
                std::cout << "[  SKIPPED ] " << c.name << ": " << report << "\n";
                continue;
            }
            EXPECT_EQ(report, "");
        }
    }
}

// The support folder and its backups: made owner-only, and tightened when they let others in; the shared
// folders above them are left as they are.
TEST(PrivateFolder, IsMadeOwnerOnlyAndTightenedWhenOthersMayEnter) {
    QTemporaryDir temp;
    const ScopedUmask usual(022);
    const QString support = temp.filePath(QStringLiteral("share/Vezuvi Folder"));
    ASSERT_TRUE(PrivateFolder::make(support));
    EXPECT_EQ(modeOf(support), 0700);
    EXPECT_EQ(modeOf(temp.filePath(QStringLiteral("share"))), 0755);

    const QString backups = QDir(support).filePath(QStringLiteral("Backups"));
    ASSERT_TRUE(QDir().mkpath(backups));
    for (const int loose : {0755, 0777, 0750, 0701}) {
        ASSERT_EQ(chmod(QFile::encodeName(backups).constData(), mode_t(loose)), 0);
        ASSERT_TRUE(PrivateFolder::make(backups));
        EXPECT_EQ(modeOf(backups), 0700) << std::oct << loose;
    }

    // A file where the folder belongs is not a folder.
    const QString blocked = temp.filePath(QStringLiteral("blocked"));
    ASSERT_TRUE(putBytes(blocked, "x"));
    QString reason;
    EXPECT_FALSE(PrivateFolder::make(blocked, &reason));
    EXPECT_EQ(reason, QStringLiteral("Not a directory"));
    EXPECT_EQ(modeOf(blocked), 0644);
}

// A link at the private folder would send the author's private files wherever it points, and a mode changed
// through it would change that folder: it is refused, and what it points at stays as it was. A link among the
// shared folders above is the author's own arrangement and is followed.
TEST(PrivateFolder, ALinkInTheFoldersPlaceIsRefusedAndWhatItPointsAtKeepsItsMode) {
    QTemporaryDir temp;
    const ScopedUmask usual(022);
    const QString elsewhere = temp.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_EQ(modeOf(elsewhere), 0755);
    const QString nowhere = temp.filePath(QStringLiteral("nowhere"));
    const QString support = temp.filePath(QStringLiteral("share/Vezuvi Folder"));
    ASSERT_TRUE(QDir().mkpath(temp.filePath(QStringLiteral("share"))));
    for (const QString& target : {elsewhere, nowhere}) {
        SCOPED_TRACE(target.toStdString());
        ASSERT_TRUE(QFile::link(target, support));
        QString reason;
        EXPECT_FALSE(PrivateFolder::make(support, &reason));
        EXPECT_TRUE(reason.contains(QStringLiteral("symbolic link"))) << reason.toStdString();
        EXPECT_TRUE(QFileInfo(support).isSymLink());
        ASSERT_TRUE(QFile::remove(support));
    }
    EXPECT_EQ(modeOf(elsewhere), 0755);
    EXPECT_TRUE(filesIn(elsewhere).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(nowhere));

    const QString realShare = temp.filePath(QStringLiteral("real-share"));
    ASSERT_TRUE(QDir().mkpath(realShare));
    ASSERT_TRUE(QFile::link(realShare, temp.filePath(QStringLiteral("linked-share"))));
    const QString beyondLink = temp.filePath(QStringLiteral("linked-share/Vezuvi Folder"));
    ASSERT_TRUE(PrivateFolder::make(beyondLink));
    EXPECT_EQ(modeOf(QDir(realShare).filePath(QStringLiteral("Vezuvi Folder"))), 0700);
}

} // namespace

namespace {

// The file's extended attributes, by name, their values in hexadecimal.
std::map<std::string, std::string> attributesOf(const QString& path) {
    std::map<std::string, std::string> attributes;
    const QByteArray native = QFile::encodeName(path);
    QByteArray names(65536, '\0');
    const ssize_t size = ::llistxattr(native.constData(), names.data(), size_t(names.size()));
    if (size < 0)
        return attributes;
    names.resize(size);
    for (const QByteArray& name : names.split('\0')) {
        if (name.isEmpty())
            continue;
        QByteArray value(65536, '\0');
        const ssize_t got =
            ::lgetxattr(native.constData(), name.constData(), value.data(), size_t(value.size()));
        value.resize(got < 0 ? 0 : got);
        attributes[name.toStdString()] = value.toHex().toStdString();
    }
    return attributes;
}

} // namespace

// A save changes the text and nothing else: the access control list (user 1000 may write, the owning group
// may only read, while the mode shows the list's mask 0664) and the author's "user." attributes stay, saved
// by rename or, for a file with a second name, in place. Rows whose attributes this file system cannot hold
// are skipped, and say so.
TEST(AtomicSave, ASaveKeepsTheAccessControlListAndExtendedAttributes) {
    const QByteArray list = AccessList::encoded({{AccessList::userObject, 6, AccessList::noId},
                                                 {AccessList::namedUser, 6, 1000},
                                                 {AccessList::groupObject, 4, AccessList::noId},
                                                 {AccessList::mask, 6, AccessList::noId},
                                                 {AccessList::others, 4, AccessList::noId}});
    const std::map<QByteArray, QByteArray> tags = {{"user.origin", "https://example.org/a"},
                                                   {"user.reviewed", "2026-12-01"}};
    const struct {
        const char* name;
        bool accessList;
        bool userAttributes;
    } kinds[] = {
        {"an access control list", true, false}, {"user attributes", false, true}, {"both", true, true}};
    const QByteArray old = content(100000, 21);
    const QByteArray replacement = content(70000, 22);
    for (const auto& kind : kinds) {
        for (const bool secondName : {false, true}) {
            SCOPED_TRACE(std::string(kind.name) + (secondName ? ", in place" : ", by rename"));
            QTemporaryDir temp;
            const QString path = temp.filePath(QStringLiteral("doc.md"));
            ASSERT_TRUE(putBytes(path, old));
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
            const QByteArray native = QFile::encodeName(path);
            if (kind.accessList && ::setxattr(native.constData(), "system.posix_acl_access", list.constData(),
                                              size_t(list.size()), 0) != 0) {
                std::cout << "[  SKIPPED ] " << kind.name
                          << ": this file system holds no access control list (" << std::strerror(errno)
                          << ")\n";
                continue;
            }
            bool held = true;
            for (const auto& [name, value] : tags) {
                if (kind.userAttributes && ::setxattr(native.constData(), name.constData(), value.constData(),
                                                      size_t(value.size()), 0) != 0)
                    held = false;
            }
            if (!held) {
                std::cout << "[  SKIPPED ] " << kind.name << ": this file system holds no user attributes ("
                          << std::strerror(errno) << ")\n";
                continue;
            }
            if (secondName) {
                ASSERT_EQ(
                    ::link(native.constData(),
                           QFile::encodeName(temp.filePath(QStringLiteral("published.md"))).constData()),
                    0);
            }
            const std::optional<Identity> before = identityOf(path);
            const std::map<std::string, std::string> attributes = attributesOf(path);
            ASSERT_EQ(attributes.count("system.posix_acl_access"), kind.accessList ? 1u : 0u);
            ASSERT_EQ(before->mode, kind.accessList ? 0664 : 0644);

            AtomicSave::SaveOptions options;
            options.copyFolder = temp.filePath(QStringLiteral("private/Before Saving"));
            QString reason;
            ASSERT_TRUE(AtomicSave::writeFile(path, replacement, &reason, options)) << reason.toStdString();
            EXPECT_EQ(bytesOf(path), replacement);
            const std::optional<Identity> after = identityOf(path);
            EXPECT_EQ(after->mode, before->mode);
            EXPECT_EQ(after->inode == before->inode, secondName)
                << describe(before) << " / " << describe(after);
            EXPECT_EQ(attributesOf(path), attributes);
        }
    }
}

namespace {

// What another program can put at a document's name that is no file of anyone's text.
enum class Node { Pipe, Device, Socket, Folder };

// Makes `node` at `path`; false, with why in `*why`, where this machine does not let it be made.
bool makeNode(Node node, const QString& path, std::string* why) {
    const QByteArray native = QFile::encodeName(path);
    int made = -1;
    switch (node) {
    case Node::Pipe:
        made = ::mkfifo(native.constData(), 0600);
        break;
    case Node::Device:
        // A copy of the zero device: only root may make it.
        made = ::mknod(native.constData(), S_IFCHR | 0600, makedev(1, 5));
        break;
    case Node::Socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (size_t(native.size()) >= sizeof address.sun_path) {
            *why = "the path is too long for a socket";
            return false;
        }
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        made = socket < 0 ? -1 : ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        if (socket >= 0)
            ::close(socket);
        break;
    }
    case Node::Folder:
        made = ::mkdir(native.constData(), 0700);
        break;
    }
    if (made != 0)
        *why = std::strerror(errno);
    return made == 0;
}

// What stands at `path` itself, a link not followed: its kind, inode and device number.
std::string nodeAt(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return "nothing";
    return "type " + std::to_string(info.st_mode & S_IFMT) + ", inode " + std::to_string(info.st_ino) +
           ", device " + std::to_string(info.st_rdev);
}

std::string linkAt(const QString& path) {
    return QFileInfo(path).isSymLink() ? QFile::encodeName(QFileInfo(path).symLinkTarget()).toStdString()
                                       : "no link";
}

} // namespace

// A device node, a pipe, a socket or a folder at the name of a file that is saved, put there directly, behind
// a link or behind a chain of two links, is never replaced nor written into: the save of the author's file
// is refused with a reason that names what stands there. A private file's link is replaced by the file, as
// always, and what the link named stays as it was; a download takes another name.
TEST(AtomicSave, NoSaveReplacesOrWritesIntoWhatIsNotAFile) {
    const struct {
        const char* name;
        Node node;
        const char* words;
    } nodes[] = {{"a pipe", Node::Pipe, "a pipe"},
                 {"a device", Node::Device, "a device"},
                 {"a socket", Node::Socket, "a socket"},
                 {"a folder", Node::Folder, "a folder"}};
    enum class Way { SameFile, Private, Download };
    for (const auto& node : nodes) {
        for (const int links : {0, 1, 2}) {
            for (const Way way : {Way::SameFile, Way::Private, Way::Download}) {
                SCOPED_TRACE(std::string(node.name) + " behind " + std::to_string(links) + " links, " +
                             (way == Way::SameFile  ? "the author's file"
                              : way == Way::Private ? "a private file"
                                                    : "a download"));
                QTemporaryDir temp;
                const QString path = temp.filePath(QStringLiteral("doc.md"));
                const QString standing = links == 0 ? path : temp.filePath(QStringLiteral("node"));
                std::string why;
                if (!makeNode(node.node, standing, &why)) {
                    std::cout << "[  SKIPPED ] " << node.name << ": cannot be made here (" << why << ")\n";
                    continue;
                }
                if (links == 2) {
                    ASSERT_TRUE(QFile::link(standing, temp.filePath(QStringLiteral("middle"))));
                    ASSERT_TRUE(QFile::link(temp.filePath(QStringLiteral("middle")), path));
                } else if (links == 1) {
                    ASSERT_TRUE(QFile::link(standing, path));
                }
                // A reader on the pipe, so that a writer could open it and put bytes in.
                FileIO::Descriptor reader(
                    node.node == Node::Pipe
                        ? ::open(QFile::encodeName(standing).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)
                        : -1);
                const std::string nodeBefore = nodeAt(standing);
                const std::string linkBefore = linkAt(path);
                const std::string middleBefore = linkAt(temp.filePath(QStringLiteral("middle")));

                QString reason;
                bool saved = false;
                if (way == Way::SameFile) {
                    AtomicSave::SaveOptions options;
                    options.copyFolder = temp.filePath(QStringLiteral("private/Before Saving"));
                    saved = AtomicSave::writeFile(path, "text", &reason, options);
                } else if (way == Way::Private) {
                    saved = AtomicSave::writePrivateFile(path, "text", &reason);
                } else {
                    AtomicSave::SaveOptions options;
                    options.kind = AtomicSave::Kind::NewFile;
                    options.otherName = [](int attempt) {
                        return QStringLiteral("doc (%1).md").arg(attempt);
                    };
                    saved = AtomicSave::writeFile(path, "text", &reason, options);
                }

                EXPECT_EQ(nodeAt(standing), nodeBefore);
                if (node.node == Node::Pipe) {
                    char byte = 0;
                    EXPECT_LE(::read(reader.get(), &byte, 1), 0) << "something was written into the pipe";
                }
                if (node.node == Node::Folder) {
                    EXPECT_EQ(
                        QDir(standing).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                        QStringList());
                }
                EXPECT_EQ(linkAt(temp.filePath(QStringLiteral("middle"))), middleBefore);
                if (way == Way::Download) {
                    EXPECT_TRUE(saved) << reason.toStdString();
                    EXPECT_EQ(linkAt(path), linkBefore);
                    EXPECT_EQ(bytesOf(temp.filePath(QStringLiteral("doc (2).md"))), QByteArray("text"));
                } else if (way == Way::Private && links > 0) {
                    // The link goes; what it named stays.
                    EXPECT_TRUE(saved) << reason.toStdString();
                    EXPECT_TRUE(isPlainFile(path));
                    EXPECT_EQ(bytesOf(path), QByteArray("text"));
                } else {
                    EXPECT_FALSE(saved);
                    EXPECT_EQ(linkAt(path), linkBefore);
                    const QString told = way == Way::Private && node.node == Node::Folder
                                             ? QStringLiteral("Is a directory")
                                             : QStringLiteral("\"doc.md\" is %1%2, not a file.")
                                                   .arg(links > 0 ? QStringLiteral("a link to ") : QString(),
                                                        QString::fromLatin1(node.words));
                    EXPECT_TRUE(reason.startsWith(told)) << reason.toStdString();
                }
                // No temporary file stays anywhere.
                QStringList left = filesIn(temp.path());
                left.removeAll(QStringLiteral("doc (2).md"));
                left.removeAll(QStringLiteral("doc.md"));
                left.removeAll(QStringLiteral("middle"));
                left.removeAll(QStringLiteral("node"));
                EXPECT_EQ(left, QStringList());
                EXPECT_EQ(filesIn(temp.filePath(QStringLiteral("private/Before Saving"))), QStringList());
            }
        }
    }
}

// A file made where a link names nothing is made there and nowhere else: at the end of a chain of links (the
// links stay), and only while nothing stands there. A pipe, a link or another file put at the name while the
// save is written is left as it is and the save refused; so is a pipe put in the place of a file being saved.
TEST(AtomicSave, AFileIsMadeOnlyWhereNothingStandsAndNothingPutThereMeanwhileIsReplaced) {
    QTemporaryDir temp;
    const QString path = temp.filePath(QStringLiteral("doc.md"));
    const QString end = temp.filePath(QStringLiteral("drafts/doc.md"));
    ASSERT_TRUE(QDir().mkpath(temp.filePath(QStringLiteral("drafts"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("middle"), path));
    ASSERT_TRUE(QFile::link(QStringLiteral("drafts/doc.md"), temp.filePath(QStringLiteral("middle"))));
    QString reason;
    ASSERT_TRUE(AtomicSave::writeFile(path, "first", &reason)) << reason.toStdString();
    EXPECT_EQ(linkAt(path), QFile::encodeName(temp.filePath(QStringLiteral("middle"))).toStdString());
    EXPECT_TRUE(QFileInfo(temp.filePath(QStringLiteral("middle"))).isSymLink());
    EXPECT_TRUE(isPlainFile(end));
    EXPECT_EQ(bytesOf(path), QByteArray("first"));

    const QString victim = temp.filePath(QStringLiteral("victim.txt"));
    const struct {
        const char* name;
        bool fileBefore;
        std::function<void()> meanwhile;
    } races[] = {
        {"a pipe where a new file was to be", false,
         [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(end).constData(), 0600), 0); }},
        {"a link where a new file was to be", false, [&] { ASSERT_TRUE(QFile::link(victim, end)); }},
        {"a file where a new file was to be", false, [&] { ASSERT_TRUE(putBytes(end, "theirs")); }},
        {"a pipe in the file's place", true,
         [&] {
             ASSERT_TRUE(QFile::remove(end));
             ASSERT_EQ(::mkfifo(QFile::encodeName(end).constData(), 0600), 0);
         }},
    };
    for (const auto& race : races) {
        SCOPED_TRACE(race.name);
        QFile::remove(end);
        ASSERT_TRUE(putBytes(victim, "victim"));
        if (race.fileBefore) {
            ASSERT_TRUE(putBytes(end, "old"));
        }
        AtomicSave::Writer writer(path);
        ASSERT_TRUE(writer.open()) << writer.failureReason().toStdString();
        ASSERT_TRUE(writer.write("new"));
        race.meanwhile();
        const std::string standing = nodeAt(end);
        EXPECT_FALSE(writer.commit());
        EXPECT_FALSE(writer.failureReason().isEmpty());
        EXPECT_EQ(nodeAt(end), standing);
        EXPECT_EQ(bytesOf(victim), QByteArray("victim"));
        EXPECT_EQ(filesIn(temp.filePath(QStringLiteral("drafts"))), QStringList{QStringLiteral("doc.md")});
    }
}

// Once a save has followed the links to the folder its file goes into, everything it does happens in that
// folder: a folder on the way that is swapped for a link afterwards (right after the walk, or between the
// writing and the commit) sends no text, temporary file or rename where the link points, whatever the
// system's rule for links. The save ends in the folder the walk found, wherever that has been moved; only a
// write into the file itself is refused there, as the journal that the next start would finish it from
// names the file by a path that leads elsewhere now.
TEST(AtomicSave, AFolderOnTheWaySwappedForALinkAfterTheWalkDoesNotSteerTheSave) {
    enum class Standing { Nothing, File, TwoNames };
    const struct {
        const char* name;
        AtomicSave::Kind kind;
        Standing standing;
        bool saved;
    } cases[] = {
        {"a new file", AtomicSave::Kind::SameFile, Standing::Nothing, true},
        {"a file replaced by a new one", AtomicSave::Kind::SameFile, Standing::File, true},
        {"a file with a second name, written into", AtomicSave::Kind::SameFile, Standing::TwoNames, false},
        {"a private file", AtomicSave::Kind::Private, Standing::File, true},
        {"a download", AtomicSave::Kind::NewFile, Standing::Nothing, true},
    };
    for (const auto& c : cases) {
        for (const bool atCommit : {false, true}) {
            SCOPED_TRACE(std::string(c.name) +
                         (atCommit ? ", swapped before the commit" : ", swapped after the walk"));
            QTemporaryDir temp;
            // The save goes by a link to the folder ("current" -> "drafts"), which is then swapped.
            const QString drafts = temp.filePath(QStringLiteral("shared/drafts"));
            const QString moved = temp.filePath(QStringLiteral("shared/drafts-moved"));
            const QString elsewhere = temp.filePath(QStringLiteral("elsewhere"));
            ASSERT_TRUE(QDir().mkpath(drafts));
            ASSERT_TRUE(QDir().mkpath(elsewhere));
            ASSERT_TRUE(
                QFile::link(QStringLiteral("drafts"), temp.filePath(QStringLiteral("shared/current"))));
            const QString path = temp.filePath(QStringLiteral("shared/current/notes.md"));
            QStringList expectedFiles{QStringLiteral("notes.md")};
            if (c.standing != Standing::Nothing) {
                ASSERT_TRUE(putBytes(QDir(drafts).filePath(QStringLiteral("notes.md")), "the old text"));
            }
            if (c.standing == Standing::TwoNames) {
                ASSERT_EQ(
                    ::link(QFile::encodeName(QDir(drafts).filePath(QStringLiteral("notes.md"))).constData(),
                           QFile::encodeName(QDir(drafts).filePath(QStringLiteral("twin.md"))).constData()),
                    0);
                expectedFiles.append(QStringLiteral("twin.md"));
            }
            const auto swap = [&] {
                ASSERT_EQ(
                    ::rename(QFile::encodeName(drafts).constData(), QFile::encodeName(moved).constData()), 0);
                ASSERT_TRUE(QFile::link(elsewhere, drafts));
            };

            AtomicSave::SaveOptions options;
            options.kind = c.kind;
            options.copyFolder = temp.filePath(QStringLiteral("private/Before Saving"));
            if (!atCommit)
                options.folderFound = swap;
            AtomicSave::Writer writer(path, options);
            const bool opened = writer.open();
            EXPECT_TRUE(opened) << writer.failureReason().toStdString();
            if (atCommit)
                swap();
            EXPECT_EQ(opened && writer.write("the new text") && writer.commit(), c.saved)
                << writer.failureReason().toStdString();

            EXPECT_TRUE(QFileInfo(drafts).isSymLink());
            EXPECT_EQ(filesIn(elsewhere), QStringList());
            EXPECT_EQ(filesIn(moved), expectedFiles);
            for (const QString& name : expectedFiles)
                EXPECT_EQ(bytesOf(QDir(moved).filePath(name)), c.saved ? "the new text" : "the old text")
                    << name.toStdString();
        }
    }
}

namespace {

// A name of `bytes` bytes in UTF-8: CJK characters of three bytes each after an ASCII `start`, and ".md".
QString nameOfBytes(const QString& start, qsizetype bytes) {
    QString name = start;
    while (name.toUtf8().size() + 3 + 3 <= bytes)
        name += QChar(char16_t(0x6587 + name.size() % 7));
    while (name.toUtf8().size() + 3 < bytes)
        name += u'x';
    return name + QStringLiteral(".md");
}

QStringList sorted(QStringList names) {
    names.sort();
    return names;
}

QStringList sortedFilesIn(const QString& folder) {
    return sorted(filesIn(folder));
}

} // namespace

// Names up to the longest the file system takes (255 bytes, 82 to 85 CJK characters) save, made new,
// replaced and kept private, with no temporary file left. What cut-off saves of such a file left is cleared
// away, and only that: the leftovers of a file whose name begins with the same 240 bytes, and those of a file
// named like the shortened temporary names, stay.
TEST(AtomicSave, TheLongestNamesSaveAndTheirLeftTemporariesAreCleared) {
    for (const qsizetype bytes : {240, 248, 249, 250, 252, 253, 255}) {
        SCOPED_TRACE(std::to_string(bytes) + " bytes");
        QTemporaryDir temp;
        const QString path = temp.filePath(nameOfBytes(QStringLiteral("a"), bytes));
        ASSERT_EQ(QFile::encodeName(QFileInfo(path).fileName()).size(), bytes);
        QString reason;
        for (const char* text : {"made", "replaced"}) {
            EXPECT_TRUE(AtomicSave::writeFile(path, text, &reason)) << reason.toStdString();
            EXPECT_EQ(bytesOf(path), QByteArray(text));
        }
        EXPECT_TRUE(AtomicSave::writePrivateFile(path, "private", &reason)) << reason.toStdString();
        EXPECT_EQ(bytesOf(path), QByteArray("private"));
        AtomicSave::SaveOptions download;
        download.kind = AtomicSave::Kind::NewFile;
        const QString other = temp.filePath(nameOfBytes(QStringLiteral("b"), bytes));
        EXPECT_TRUE(AtomicSave::writeFile(other, "downloaded", &reason, download)) << reason.toStdString();
        EXPECT_EQ(bytesOf(other), QByteArray("downloaded"));
        EXPECT_EQ(sortedFilesIn(temp.path()),
                  sorted({QFileInfo(path).fileName(), QFileInfo(other).fileName()}));
    }

    // Two files whose names differ only past the first 240 bytes, each with a save cut off.
    QTemporaryDir temp;
    const QString first = temp.filePath(nameOfBytes(QStringLiteral("c"), 255));
    QString second = first;
    second.replace(second.size() - 4, 1, u'y');
    ASSERT_NE(first, second);
    const auto cutOffSave = [](const QString& path) {
        return runInChild([&] {
            AtomicSave::Writer writer(path, {AtomicSave::Kind::Private, {}, {}, {}, {}});
            if (!writer.open() || !writer.write("cut off") || !writer.finish())
                return "not written: " + writer.failureReason().toStdString();
            ::raise(SIGKILL);
            return std::string("not killed");
        });
    };
    QStringList leftovers;
    for (const QString& path : {first, second}) {
        ASSERT_TRUE(putBytes(path, "saved"));
        const QStringList before = filesIn(temp.path());
        const std::string child = cutOffSave(path);
        ASSERT_EQ(child.rfind("child:", 0), 0u) << child;
        QStringList after = filesIn(temp.path());
        for (const QString& name : before)
            after.removeAll(name);
        ASSERT_EQ(after.size(), 1) << after.join(u' ').toStdString();
        leftovers << after.first();
        age(temp.filePath(after.first()), 3600);
    }
    // A file that is really called as the shortened names begin, with a leftover of its own.
    const QString lookalike = temp.filePath(leftovers.first().chopped(7));
    ASSERT_TRUE(putBytes(lookalike, "saved"));
    const QString lookalikeLeftover = QFileInfo(lookalike).fileName() + QStringLiteral(".Ab12Cd");
    ASSERT_TRUE(putBytes(temp.filePath(lookalikeLeftover), "left"));
    age(temp.filePath(lookalikeLeftover), 3600);

    EXPECT_EQ(AtomicSave::removeLeftTemporaries(first), 1);
    EXPECT_FALSE(filesIn(temp.path()).contains(leftovers.first()));
    EXPECT_TRUE(filesIn(temp.path()).contains(leftovers.last()));
    EXPECT_TRUE(filesIn(temp.path()).contains(lookalikeLeftover));
    EXPECT_EQ(AtomicSave::removeLeftTemporaries(second), 1);
    EXPECT_EQ(AtomicSave::removeLeftTemporaries(lookalike), 1);
    EXPECT_EQ(
        sortedFilesIn(temp.path()),
        sorted({QFileInfo(first).fileName(), QFileInfo(lookalike).fileName(), QFileInfo(second).fileName()}));
    for (const QString& path : {first, second, lookalike})
        EXPECT_EQ(bytesOf(path), QByteArray("saved"));
}
