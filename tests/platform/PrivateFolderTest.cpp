// What the program reads back from its private folders is trusted only when the folder is the running
// user's, private and no link, judged on the descriptor it is read through.

#include "platform/PrivateFolder.h"
#include "platform/FileIO.h"

#include "support/FileModes.h"
#include "support/SavedFileContents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace saved_files;

namespace {

constexpr uid_t nobody = 65534;

bool handOver(const QString& path) {
    return ::lchown(QFile::encodeName(path).constData(), nobody, nobody) == 0;
}

} // namespace

// A folder of another user's (a home that a program run as root was left, as sudo -E leaves it) could hold
// anything its owner put there, and she can take the author's files out: it is never used, and keeps its
// mode.
TEST(PrivateFolder, AFolderOfAnotherUserIsRefusedAndLeftAsItIs) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    QTemporaryDir temp;
    const QString support = temp.filePath(QStringLiteral("Vezuvi Folder"));
    ASSERT_TRUE(QDir().mkpath(support));
    ASSERT_EQ(::chmod(QFile::encodeName(support).constData(), 0755), 0);
    ASSERT_TRUE(handOver(support));
    QString reason;
    EXPECT_FALSE(PrivateFolder::make(support, &reason));
    EXPECT_EQ(reason, QStringLiteral("It belongs to another user (nobody), not to you."));
    EXPECT_EQ(modeOf(support), 0755);
    QString refusal;
    EXPECT_EQ(PrivateFolder::open(support, &refusal), -1);
    EXPECT_EQ(refusal, reason);
    EXPECT_EQ(modeOf(support), 0755);
}

// What a start may read from: a folder of the author's that only she may change, opened through a descriptor
// that cannot be a link. One that others may only look into is tightened; anything else is refused and said
// why, and nothing at the path is no refusal.
TEST(PrivateFolder, OnlyAFolderOfTheAuthorsAloneIsOpenedToBeReadBack) {
    const ScopedUmask usual(022);
    QTemporaryDir temp;
    const QString elsewhere = temp.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const struct {
        const char* name;
        std::function<bool(const QString&)> make;
        const char* refusal;
        // The folder's mode once it is opened.
        int modeAfter;
    } cases[] = {
        {"nothing", [](const QString&) { return true; }, "", 0},
        {"a folder of the author's", [](const QString& path) { return QDir().mkdir(path); }, "", 0700},
        {"one others may look into",
         [](const QString& path) {
             return QDir().mkdir(path) && ::chmod(QFile::encodeName(path).constData(), 0755) == 0;
         },
         "", 0700},
        {"one others may put files in",
         [](const QString& path) {
             return QDir().mkdir(path) && ::chmod(QFile::encodeName(path).constData(), 0777) == 0;
         },
         "Other users may make, rename or remove files in it.", 0},
        {"a link to a folder", [&](const QString& path) { return QFile::link(elsewhere, path); },
         "It is a symbolic link, which is never followed for private files.", 0},
        {"a file", [](const QString& path) { return putBytes(path, "x"); }, "It is not a folder.", 0},
        {"another user's folder",
         [](const QString& path) { return ::geteuid() == 0 && QDir().mkdir(path) && handOver(path); },
         "It belongs to another user (nobody), not to you.", 0},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = temp.filePath(QStringLiteral("folder %1").arg(++number));
        if (!c.make(path)) {
            ASSERT_NE(::geteuid(), 0u);
            std::cout << "[  SKIPPED ] " << c.name << ": only root can give a folder to another user\n";
            continue;
        }
        const int modeBefore = modeOf(path);
        QString refusal = QStringLiteral("unchanged");
        const FileIO::Descriptor opened(PrivateFolder::open(path, &refusal));
        EXPECT_EQ(refusal, QString::fromUtf8(c.refusal));
        const bool shouldOpen = QFileInfo::exists(path) && QString::fromUtf8(c.refusal).isEmpty();
        EXPECT_EQ(opened.isOpen(), shouldOpen);
        if (shouldOpen) {
            struct stat through {};
            struct stat named {};
            ASSERT_EQ(::fstat(opened.get(), &through), 0);
            ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &named), 0);
            EXPECT_EQ(through.st_ino, named.st_ino);
            EXPECT_EQ(modeOf(path), c.modeAfter);
        } else {
            // Whatever was refused keeps its mode, and so does what a link points at.
            EXPECT_EQ(modeOf(path), modeBefore);
        }
    }
    EXPECT_EQ(modeOf(elsewhere), 0755);
}
