// Run as root with another user's folders (as sudo -E leaves HOME, the XDG folders, XDG_RUNTIME_DIR and
// TMPDIR), the program keeps what Qt makes and writes on its behalf out of them: the file dialog's settings,
// which name the folders root visited, the runtime folder Qt makes when it has none, and temporary files.

#include "app/QtFolders.h"

#include "support/ScopedEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t her = 4242;
constexpr gid_t herGroup = 4343;

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// "owner mode" of what stands at the path, or "nothing".
std::string ownership(const QString& path) {
    struct stat info {};
    if (::lstat(native(path).constData(), &info) != 0)
        return "nothing";
    return std::to_string(info.st_uid) + " " + std::to_string(info.st_mode & 0777);
}

bool under(const QString& path, const QString& folder) {
    return QDir::cleanPath(path).startsWith(QDir::cleanPath(folder) + u'/');
}

// Qt's own settings as its file dialog keeps them, with `visited` among the folders it remembers.
void useTheFileDialog(const QString& visited) {
    QFileDialog dialog(nullptr, QStringLiteral("Save As"), visited);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setHistory({visited});
}

// Qt's settings are found where the environment names them when nothing redirected them.
void settingsAsTheEnvironmentNamesThem() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
}

} // namespace

TEST(QtFolders, ARootRunKeepsWhatQtMakesAndWritesOutOfHerFolders) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root runs with another user's folders";
    enum class Runtime { MissingInHerHome, HersElsewhere, RootsOwn };
    struct Case {
        const char* name;
        bool withHerFolders;
        Runtime runtime;
        bool temporaryInHerHome;
    };
    const Case cases[] = {
        {"her folders, her runtime folder missing in her home", true, Runtime::MissingInHerHome, true},
        {"her folders, her runtime folder elsewhere", true, Runtime::HersElsewhere, true},
        {"her folders, a runtime folder of root's own", true, Runtime::RootsOwn, false},
        {"root's own folders", false, Runtime::RootsOwn, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        ASSERT_EQ(::chmod(native(temp.path()).constData(), 0755), 0);
        const QString herHome = temp.filePath(QStringLiteral("her"));
        const QString rootsHome = temp.filePath(QStringLiteral("root"));
        const QString systemTemporary = temp.filePath(QStringLiteral("tmp"));
        const QString visited = temp.filePath(QStringLiteral("root's secret folder"));
        for (const QString& folder :
             {herHome + QStringLiteral("/.config"), herHome + QStringLiteral("/.local/share"),
              herHome + QStringLiteral("/tmp"), rootsHome, systemTemporary, visited,
              temp.filePath(QStringLiteral("her-run")), temp.filePath(QStringLiteral("roots-run"))})
            ASSERT_TRUE(QDir().mkpath(folder));
        QDirIterator all(herHome, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
        while (all.hasNext())
            ASSERT_EQ(::lchown(native(all.next()).constData(), her, herGroup), 0);
        ASSERT_EQ(::chown(native(herHome).constData(), her, herGroup), 0);
        const QString herRun = temp.filePath(QStringLiteral("her-run"));
        ASSERT_EQ(::chown(native(herRun).constData(), her, herGroup), 0);
        ASSERT_EQ(::chmod(native(herRun).constData(), 0700), 0);
        const QString rootsRun = temp.filePath(QStringLiteral("roots-run"));
        ASSERT_EQ(::chmod(native(rootsRun).constData(), 0700), 0);

        const QString home = c.withHerFolders ? herHome : rootsHome;
        const QString runtime = c.runtime == Runtime::MissingInHerHome ? herHome + QStringLiteral("/.run")
                                : c.runtime == Runtime::HersElsewhere  ? herRun
                                                                       : rootsRun;
        const ScopedEnv homeVariable("HOME", native(home));
        const ScopedEnv config("XDG_CONFIG_HOME", native(home + QStringLiteral("/.config")));
        const ScopedEnv data("XDG_DATA_HOME", native(home + QStringLiteral("/.local/share")));
        const ScopedEnv runtimeVariable("XDG_RUNTIME_DIR", native(runtime));
        const ScopedEnv temporary(
            "TMPDIR", native(c.temporaryInHerHome ? herHome + QStringLiteral("/tmp") : systemTemporary));
        settingsAsTheEnvironmentNamesThem();
        const QString herSettings = herHome + QStringLiteral("/.config/QtProject.conf");

        QtFolders::keepOutOfHerFolders(systemTemporary);
        useTheFileDialog(visited);
        const QString runtimeUsed = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        QTemporaryFile temporaryFile;
        ASSERT_TRUE(temporaryFile.open());

        if (c.withHerFolders) {
            EXPECT_EQ(ownership(herSettings), "nothing");
            EXPECT_FALSE(under(runtimeUsed, herHome)) << runtimeUsed.toStdString();
            EXPECT_NE(runtimeUsed, herRun);
            EXPECT_EQ(ownership(runtimeUsed), std::to_string(::geteuid()) + " " + std::to_string(0700));
            EXPECT_FALSE(under(temporaryFile.fileName(), herHome)) << temporaryFile.fileName().toStdString();
            QDirIterator left(herHome, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                              QDirIterator::Subdirectories);
            while (left.hasNext()) {
                const QString path = left.next();
                struct stat info {};
                ASSERT_EQ(::lstat(native(path).constData(), &info), 0);
                EXPECT_EQ(info.st_uid, her) << path.toStdString();
            }
        } else {
            // Root's own run keeps its settings where its environment names them.
            QFile settings(rootsHome + QStringLiteral("/.config/QtProject.conf"));
            ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
            EXPECT_TRUE(settings.readAll().contains("secret"));
            EXPECT_EQ(runtimeUsed, rootsRun);
        }
    }
    settingsAsTheEnvironmentNamesThem();
}
