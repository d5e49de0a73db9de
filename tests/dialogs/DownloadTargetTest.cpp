/*
 * Downloads into real temporary folders and compares the folder's listing before, during and
 * after. The first test takes the plain name and the next free ones in different ways, then
 * follows one target through open, write and commit, and others that are given up or destroyed.
 * The second fills a tiny mounted file system first, so that writing has to fail, and expects the
 * system's reason and no leftover file.
 */
#include "dialogs/DownloadTarget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mount.h>

namespace {

// A file that cannot be opened reads as empty, the same as an empty one.
QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden brings in names that start with a dot, and System the links that point nowhere, which
// QDir otherwise leaves out. The listing comes sorted by name, so whole lists can be compared.
QStringList entries(const QDir& dir) {
    return dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
}

TEST(DownloadTargetFile, TheNameShowsNothingUntilTheWholeFileTakesIt) {
    QTemporaryDir folder;
    const QDir dir(folder.path());
    QFile taken(dir.filePath(QStringLiteral("u.zip")));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("mine");
    taken.close();
    // A link that points nowhere still holds its name.
    ASSERT_TRUE(
        QFile::link(dir.filePath(QStringLiteral("nowhere")), dir.filePath(QStringLiteral("u (2).zip"))));
    const QStringList before = entries(dir);

    QString error;
    DownloadTarget target;
    ASSERT_TRUE(target.open(folder.path(), QStringLiteral("u.zip"), &error)) << error.toStdString();
    ASSERT_TRUE(target.write("first ", &error));
    ASSERT_TRUE(target.write("second", &error));
    // While it arrives, the download is one hidden file that no name of a download has.
    const QStringList during = entries(dir);
    ASSERT_EQ(during.size(), before.size() + 1);
    for (const QString& entry : during)
        EXPECT_TRUE(before.contains(entry) || entry.startsWith(u'.')) << entry.toStdString();
    // There is no path to hand out before commit has settled the name.
    EXPECT_TRUE(target.path().isEmpty());
    // Another program takes the next free name meanwhile: it keeps it.
    QFile other(dir.filePath(QStringLiteral("u (3).zip")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("theirs");
    other.close();

    ASSERT_TRUE(target.commit(&error)) << error.toStdString();
    // u.zip is a file, u (2).zip a dangling link and u (3).zip appeared after open, so the first
    // free name is the fourth.
    EXPECT_EQ(target.path(), dir.filePath(QStringLiteral("u (4).zip")));
    EXPECT_EQ(contentsOf(target.path()), "first second");
    EXPECT_EQ(contentsOf(dir.filePath(QStringLiteral("u.zip"))), "mine");
    EXPECT_EQ(contentsOf(dir.filePath(QStringLiteral("u (3).zip"))), "theirs");
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("u (2).zip"))).isSymLink());
    target.discard(); // a committed file stays
    const QStringList committed{QStringLiteral("u (2).zip"), QStringLiteral("u (3).zip"),
                                QStringLiteral("u (4).zip"), QStringLiteral("u.zip")};
    EXPECT_EQ(entries(dir), committed) << entries(dir).join(u',').toStdString();

    // Given up, before or after its first bytes, it leaves nothing.
    for (const bool written : {false, true}) {
        DownloadTarget abandoned;
        ASSERT_TRUE(abandoned.open(folder.path(), QStringLiteral("u.zip"), &error));
        if (written) {
            ASSERT_TRUE(abandoned.write("partial", &error));
        }
        abandoned.discard();
        EXPECT_EQ(entries(dir), committed);
    }
    {
        // Nothing calls discard here: the end of the scope alone has to remove the partial file.
        DownloadTarget destroyed;
        ASSERT_TRUE(destroyed.open(folder.path(), QStringLiteral("u.zip"), &error));
        ASSERT_TRUE(destroyed.write("partial", &error));
    }
    EXPECT_EQ(entries(dir), committed);

    EXPECT_FALSE(
        DownloadTarget().open(dir.filePath(QStringLiteral("missing")), QStringLiteral("u.zip"), &error));
    EXPECT_FALSE(error.isEmpty());
}

// A file system of 64 KiB of our own, so that a full disk can be tried without touching anything else.
class FullDisk : public ::testing::Test {
protected:
    QTemporaryDir root;
    QString mountPoint;

    // Mounting needs privileges, so the test is skipped where they are missing. TearDown runs even
    // then, and its unmount merely fails.
    void SetUp() override {
        mountPoint = root.filePath(QStringLiteral("small"));
        QDir().mkpath(mountPoint);
        if (::mount("tmpfs", mountPoint.toLocal8Bit().constData(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "no permission to mount a small file system here";
    }
    // Runs before root is destroyed, so the mount is gone when the temporary folder is removed.
    void TearDown() override {
        if (!mountPoint.isEmpty())
            ::umount2(mountPoint.toLocal8Bit().constData(), MNT_DETACH);
    }
};

TEST_F(FullDisk, SmallAndLargeDownloadsFailWithTheReasonAndLeaveNothing) {
    const QDir dir(mountPoint);
    QFile filler(dir.filePath(QStringLiteral("filler")));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    // The flush after each block brings the full disk to light, since QFile would otherwise keep
    // the bytes in its buffer. At most 16 blocks of 4096 bytes fit into 64 KiB.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();
    const QByteArray fillerBefore = contentsOf(filler.fileName());

    for (const int size : {100, 200 * 1024}) {
        SCOPED_TRACE(size);
        QString error;
        DownloadTarget target;
        // Claiming the name takes no data block, so even a full disk gets this far.
        ASSERT_TRUE(target.open(mountPoint, QStringLiteral("u.zip"), &error)) << error.toStdString();
        // Either step may be the one that reports the full disk; commit is tried only if write
        // accepted everything.
        const bool written = target.write(QByteArray(size, 'u'), &error) && target.commit(&error);
        EXPECT_FALSE(written);
        EXPECT_TRUE(error.contains(QStringLiteral("No space left on device"))) << error.toStdString();
        // The target still exists here, so the failure itself must have cleaned up, not the
        // destructor.
        EXPECT_EQ(entries(dir), QStringList{QStringLiteral("filler")});
    }
    EXPECT_EQ(contentsOf(filler.fileName()), fillerBefore);
}

} // namespace
