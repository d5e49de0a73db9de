// Run as root with another user's folders (as sudo -E leaves HOME, the XDG folders, XDG_RUNTIME_DIR and
// TMPDIR), the program keeps what Qt makes and writes on its behalf out of them: the file dialog's settings,
// which name the folders root visited, the runtime folder Qt makes when it has none, temporary files, and the
// caches of Qt and the libraries under it.

#include "app/QtFolders.h"

#include "platform/FileIO.h"
#include "support/AccessList.h"
#include "support/FileModes.h"
#include "support/ScopedEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocalServer>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <string>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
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

// A process of root's that stays in the folder `cwd` while the object lives; where `folder` is given, in a
// mount namespace of its own that holds `folder` at `point` (seen from here at /proc/<pid>/root<point>).
class OtherProcess {
public:
    explicit OtherProcess(const QString& cwd, const QString& folder = {}, const QString& point = {}) {
        const QByteArray into = native(cwd);
        const QByteArray source = native(folder);
        const QByteArray target = native(point);
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            const bool held =
                ::chdir(into.constData()) == 0 &&
                (source.isEmpty() ||
                 (::unshare(CLONE_NEWNS) == 0 &&
                  ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                  ::mount(source.constData(), target.constData(), nullptr, MS_BIND, nullptr) == 0));
            const char answer = held ? 'y' : 'n';
            if (::write(ready[1], &answer, 1) != 1)
                ::_exit(1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char answer = 'n';
        running = pid > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
    }
    ~OtherProcess() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    OtherProcess(const OtherProcess&) = delete;
    OtherProcess& operator=(const OtherProcess&) = delete;

    pid_t pid = -1;
    // It stands where it was asked to (a machine that gives root no mount namespace makes none).
    bool running = false;
};

// A folder whose name Qt cannot read back (it is not UTF-8), removed by its bytes as the object goes.
struct FolderByBytes {
    QByteArray path;
    ~FolderByBytes() { ::rmdir(path.constData()); }
};

// Whether only root may write in the folder at `path` and in every folder above it (its links followed): the
// test's folders stand there, where a root run's cache folder may lie. The system's temporary folder, which
// everyone may write in, is no such folder.
bool onlyRootWritesUpTo(const QString& path) {
    for (QString folder = QFileInfo(path).canonicalFilePath();; folder = QFileInfo(folder).path()) {
        struct stat info {};
        if (folder.isEmpty() || ::stat(native(folder).constData(), &info) != 0 || info.st_uid != 0 ||
            (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            return false;
        if (folder == QStringLiteral("/"))
            return true;
    }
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

        QtFolders::keepOutOfHerFolders(systemTemporary, rootsHome);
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

// The cache folder Qt, the graphics driver, the fonts and the browser engine take from the environment
// (XDG_CACHE_HOME, else .cache in HOME): where it lies in her folders, is hers, would be made in a folder of
// hers, is reached through a link or a folder of hers or a link of another process's, where anyone but root
// may write in a folder of its name or in what root makes there, or where the kernel reaches another folder
// for its name than its text says, root's run caches in its own home, or nowhere when that is no folder of
// root's alone or its .cache is out of reach as a named one would be; anywhere else it stays as named. The
// test's folders lie in root's home, where only root may write: the system's temporary folder is no place a
// cache folder of root's may be named in.
TEST(QtFolders, ARootRunCachesInItsOwnHomeInsteadOfHerFolders) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root runs with another user's folders";
    enum class Named {
        Nothing,
        InHerHome,
        HerLinkElsewhere,
        RootsElsewhere,
        MissingInHersElsewhere,
        MissingInRoots,
        MissingThroughHerLink,
        MissingThroughHerLinkToRoots,
        // The libraries hand the name to the kernel uncleaned: ".." after a link is the parent of where the
        // link leads, and /proc/self/cwd leads to the folder the program was started from.
        UpThroughHerLink,
        UpThroughRootsLink,
        UpFromCwdOfHers,
        UpFromCwdOfRoots,
        // Whoever owns a folder decides what stands in it: a folder of root's in hers is hers to replace.
        MissingInRootsInHers,
        // So does whoever else may write in it: everyone in a sticky folder of root's, where she makes the
        // missing name first; her group in a folder of root's, where she renames root's folder away and puts
        // her own at its name; she, by a folder's access list; and she in what root makes in a folder whose
        // default access list lets her write.
        MissingInSharedSticky,
        RootsInGroupWritable,
        MissingInAccessListed,
        MissingInDefaultListed,
        // The name is bytes: Qt reads a byte that is not UTF-8 as U+FFFD (and writes it back as UTF-8), the
        // graphics library passes it as it is.
        NotUtf8ToHers,
        NotUtf8AsQtReadsItToHers,
        // A link in /proc of another process's leads where that process decides, and its text names the
        // folder as this program sees the files, not where the kernel follows it into another mount
        // namespace; so does the text of the program's own descriptor of a folder there.
        OthersCwdInRoots,
        OthersRootToHersInItsNamespace,
        OwnDescriptorOfHersInAnotherNamespace,
        UpFromOwnDescriptorOfHersInAnotherNamespace,
    };
    enum class RootsHome {
        WithoutCache,
        WithCache,
        CacheLinkToHers,
        Missing,
        WritableByHerGroup,
        CacheWritableByAll
    };
    struct Case {
        const char* name;
        bool withHerFolders;
        Named named;
        RootsHome rootsHome;
        // The cache folder Qt takes afterwards, in the test's folder unless absolute.
        const char* expected;
    };
    const Case cases[] = {
        {"none named, her home", true, Named::Nothing, RootsHome::WithoutCache, "root/.cache"},
        {"her own named in her home", true, Named::InHerHome, RootsHome::WithCache, "root/.cache"},
        {"her link elsewhere to a folder of hers", true, Named::HerLinkElsewhere, RootsHome::WithoutCache,
         "root/.cache"},
        {"root's own named elsewhere", true, Named::RootsElsewhere, RootsHome::WithoutCache, "roots-cache"},
        {"a missing one named in a folder of hers outside her home", true, Named::MissingInHersElsewhere,
         RootsHome::WithoutCache, "root/.cache"},
        {"a missing one named in a folder of root's", true, Named::MissingInRoots, RootsHome::WithoutCache,
         "roots-cache/cache"},
        {"a missing one named through her link to her folder", true, Named::MissingThroughHerLink,
         RootsHome::WithoutCache, "root/.cache"},
        {"a missing one named through her link to root's folder", true, Named::MissingThroughHerLinkToRoots,
         RootsHome::WithoutCache, "root/.cache"},
        {"her link to a folder of hers outside her home, then ..", true, Named::UpThroughHerLink,
         RootsHome::WithoutCache, "root/.cache"},
        {"root's link to a folder of root's, then ..", true, Named::UpThroughRootsLink,
         RootsHome::WithoutCache, "roots-link/../cache"},
        {"/proc/self/cwd/.. started from a folder of hers", true, Named::UpFromCwdOfHers,
         RootsHome::WithoutCache, "root/.cache"},
        {"/proc/self/cwd/.. started from a folder of root's", true, Named::UpFromCwdOfRoots,
         RootsHome::WithoutCache, "/proc/self/cwd/../cache"},
        {"a missing one named in a folder of root's in a folder of hers", true, Named::MissingInRootsInHers,
         RootsHome::WithoutCache, "root/.cache"},
        {"a missing one named in a folder of root's everyone may write in (1777)", true,
         Named::MissingInSharedSticky, RootsHome::WithoutCache, "root/.cache"},
        {"root's own named in a folder of root's her group may write in (0775)", true,
         Named::RootsInGroupWritable, RootsHome::WithoutCache, "root/.cache"},
        {"a missing one named in a folder of root's whose access list lets her write", true,
         Named::MissingInAccessListed, RootsHome::WithoutCache, "root/.cache"},
        {"a missing one named in a folder of root's whose default access list lets her write", true,
         Named::MissingInDefaultListed, RootsHome::WithoutCache, "root/.cache"},
        {"a missing one named in her folder whose name is not UTF-8", true, Named::NotUtf8ToHers,
         RootsHome::WithoutCache, "root/.cache"},
        {"a missing one named in a missing folder whose name Qt reads as her folder's", true,
         Named::NotUtf8AsQtReadsItToHers, RootsHome::WithoutCache, "root/.cache"},
        {"another process's cwd, a folder of root's", true, Named::OthersCwdInRoots, RootsHome::WithoutCache,
         "root/.cache"},
        {"another process's root, her folder mounted in its namespace", true,
         Named::OthersRootToHersInItsNamespace, RootsHome::WithoutCache, "root/.cache"},
        {"the program's descriptor of her folder in another namespace", true,
         Named::OwnDescriptorOfHersInAnotherNamespace, RootsHome::WithoutCache, "root/.cache"},
        {"up out of her folder from the program's descriptor of one of hers in another namespace", true,
         Named::UpFromOwnDescriptorOfHersInAnotherNamespace, RootsHome::WithoutCache, "root/.cache"},
        {"root's home missing", true, Named::Nothing, RootsHome::Missing, "/dev/null"},
        {"root's .cache a link to hers", true, Named::Nothing, RootsHome::CacheLinkToHers, "/dev/null"},
        {"root's home one her group may write in", true, Named::Nothing, RootsHome::WritableByHerGroup,
         "/dev/null"},
        {"root's .cache one everyone may write in (1777)", true, Named::Nothing,
         RootsHome::CacheWritableByAll, "/dev/null"},
        {"root's own folders", false, Named::Nothing, RootsHome::WithoutCache, "root/.cache"},
        {"root's own folders, its own cache named", false, Named::RootsElsewhere, RootsHome::WithCache,
         "roots-cache"},
    };
    const QString base = QtFolders::runningUsersHome();
    if (!onlyRootWritesUpTo(base))
        GTEST_SKIP() << "others may write in root's home (" << base.toStdString()
                     << ") or a folder above it: no cache folder of root's can be named there";
    const ScopedUmask umask(022);
    bool withoutNamespace = false;
    bool withoutAccessLists = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp(base + QStringLiteral("/quorvel-caches-XXXXXX"));
        ASSERT_TRUE(temp.isValid());
        ASSERT_EQ(::chmod(native(temp.path()).constData(), 0755), 0);
        const QString herHome = temp.filePath(QStringLiteral("her"));
        const QString herCache = herHome + QStringLiteral("/.cache");
        const QString herElsewhere = temp.filePath(QStringLiteral("her-cache"));
        const QString herLink = temp.filePath(QStringLiteral("her-link"));
        const QString herLinkToRoots = temp.filePath(QStringLiteral("her-link-to-roots"));
        const QString rootsHome = temp.filePath(QStringLiteral("root"));
        const QString rootsCache = rootsHome + QStringLiteral("/.cache");
        const QString rootsElsewhere = temp.filePath(QStringLiteral("roots-cache"));
        // A folder of hers outside her home, with a folder of hers in it, and one of root's.
        const QString herSrv = temp.filePath(QStringLiteral("her-srv"));
        const QString herSrvInner = herSrv + QStringLiteral("/inner");
        const QString rootsInner = rootsElsewhere + QStringLiteral("/inner");
        const QString rootsFolder = temp.filePath(QStringLiteral("roots-folder"));
        const QString herLinkOutside = rootsFolder + QStringLiteral("/her-link");
        const QString rootsLink = temp.filePath(QStringLiteral("roots-link"));
        const QString rootsInHers = herSrv + QStringLiteral("/roots");
        // Where another process's mount namespace holds a folder of hers; an empty folder of root's here.
        const QString point = temp.filePath(QStringLiteral("point"));
        // Folders of root's that others may write in: everyone (sticky), her group, and she by an access
        // list.
        const QString shared = temp.filePath(QStringLiteral("shared"));
        const QString rootsGroup = temp.filePath(QStringLiteral("roots-group"));
        const QString rootsGroupCache = rootsGroup + QStringLiteral("/cache");
        const QString rootsListed = temp.filePath(QStringLiteral("roots-listed"));
        for (const QString& folder :
             {herHome + QStringLiteral("/.config"), herCache, herElsewhere, rootsElsewhere, herSrvInner,
              rootsInner, rootsFolder, rootsInHers, point, shared, rootsGroupCache, rootsListed})
            ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(native(shared).constData(), 01777), 0);
        ASSERT_EQ(::chown(native(rootsGroup).constData(), 0, herGroup), 0);
        ASSERT_EQ(::chmod(native(rootsGroup).constData(), 0775), 0);
        ASSERT_EQ(::chmod(native(rootsGroupCache).constData(), 0700), 0);
        if (c.named == Named::MissingInAccessListed || c.named == Named::MissingInDefaultListed) {
            const QByteArray list = AccessList::encoded({{AccessList::userObject, 7, AccessList::noId},
                                                         {AccessList::namedUser, 7, her},
                                                         {AccessList::groupObject, 5, AccessList::noId},
                                                         {AccessList::mask, 7, AccessList::noId},
                                                         {AccessList::others, 5, AccessList::noId}});
            const char* attribute = c.named == Named::MissingInAccessListed ? "system.posix_acl_access"
                                                                            : "system.posix_acl_default";
            if (::setxattr(native(rootsListed).constData(), attribute, list.constData(), size_t(list.size()),
                           0) != 0) {
                std::cout << "[  SKIPPED ] " << c.name << ": this file system holds no access control list ("
                          << std::strerror(errno) << ")\n";
                withoutAccessLists = true;
                continue;
            }
        }
        // Folders of hers in root's folder, named "\377hers" and "\uFFFDqt" (as Qt writes "\377qt").
        const QByteArray herNotUtf8 = native(rootsFolder) + "/\377hers";
        const QByteArray herAsQtReadsIt = native(rootsFolder) + "/\xef\xbf\xbdqt";
        ASSERT_EQ(::mkdir(herNotUtf8.constData(), 0755), 0);
        const FolderByBytes removed{herNotUtf8};
        ASSERT_EQ(::mkdir(herAsQtReadsIt.constData(), 0755), 0);
        for (const QByteArray& hers : {herNotUtf8, herAsQtReadsIt})
            ASSERT_EQ(::lchown(hers.constData(), her, herGroup), 0);
        ASSERT_TRUE(QFile::link(herSrvInner, herLinkOutside));
        ASSERT_TRUE(QFile::link(rootsInner, rootsLink));
        if (c.rootsHome != RootsHome::Missing) {
            ASSERT_TRUE(QDir().mkpath(rootsHome));
        }
        if (c.rootsHome == RootsHome::WritableByHerGroup) {
            ASSERT_EQ(::chown(native(rootsHome).constData(), 0, herGroup), 0);
            ASSERT_EQ(::chmod(native(rootsHome).constData(), 0775), 0);
        }
        if (c.rootsHome == RootsHome::WithCache || c.rootsHome == RootsHome::CacheWritableByAll) {
            ASSERT_TRUE(QDir().mkpath(rootsCache));
        }
        if (c.rootsHome == RootsHome::CacheWritableByAll) {
            ASSERT_EQ(::chmod(native(rootsCache).constData(), 01777), 0);
        }
        if (c.rootsHome == RootsHome::CacheLinkToHers) {
            ASSERT_TRUE(QFile::link(herElsewhere, rootsCache));
        }
        ASSERT_TRUE(QFile::link(herElsewhere, herLink));
        ASSERT_TRUE(QFile::link(rootsElsewhere, herLinkToRoots));
        for (const QString& hers : {herHome, herHome + QStringLiteral("/.config"), herCache, herElsewhere,
                                    herLink, herLinkToRoots, herSrv, herSrvInner, herLinkOutside})
            ASSERT_EQ(::lchown(native(hers).constData(), her, herGroup), 0);

        const QString home = c.withHerFolders ? herHome : rootsHome;
        const ScopedEnv homeVariable("HOME", native(home));
        const ScopedEnv config("XDG_CONFIG_HOME", native(home + QStringLiteral("/.config")));
        const ScopedEnv data("XDG_DATA_HOME", native(home + QStringLiteral("/.local/share")));
        std::unique_ptr<OtherProcess> other;
        switch (c.named) {
        case Named::OthersCwdInRoots:
            other = std::make_unique<OtherProcess>(rootsElsewhere);
            break;
        case Named::OthersRootToHersInItsNamespace:
        case Named::OwnDescriptorOfHersInAnotherNamespace:
            other = std::make_unique<OtherProcess>(temp.path(), herElsewhere, point);
            break;
        case Named::UpFromOwnDescriptorOfHersInAnotherNamespace:
            other = std::make_unique<OtherProcess>(temp.path(), herSrv, point);
            break;
        default:
            break;
        }
        if (other && !other->running && c.named != Named::OthersCwdInRoots) {
            withoutNamespace = true;
            continue;
        }
        ASSERT_TRUE(!other || other->running);
        const QByteArray othersRoot =
            other ? "/proc/" + QByteArray::number(other->pid) + "/root" : QByteArray();
        // The program's own descriptor of a folder the other process holds, opened through its root.
        QByteArray held;
        if (c.named == Named::OwnDescriptorOfHersInAnotherNamespace)
            held = othersRoot + native(point);
        if (c.named == Named::UpFromOwnDescriptorOfHersInAnotherNamespace)
            held = othersRoot + native(point) + "/inner";
        const FileIO::Descriptor own(
            held.isEmpty() ? -1 : ::open(held.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        ASSERT_EQ(own.isOpen(), !held.isEmpty());
        const QByteArray ownDescriptor = "/proc/self/fd/" + QByteArray::number(own.get());
        const QByteArray named = [&]() -> QByteArray {
            switch (c.named) {
            case Named::Nothing:
                return {};
            case Named::InHerHome:
                return native(herCache);
            case Named::HerLinkElsewhere:
                return native(herLink);
            case Named::RootsElsewhere:
                return native(rootsElsewhere);
            case Named::MissingInHersElsewhere:
                return native(herElsewhere) + "/cache";
            case Named::MissingInRoots:
                return native(rootsElsewhere) + "/cache";
            case Named::MissingThroughHerLink:
                return native(herLink) + "/cache";
            case Named::MissingThroughHerLinkToRoots:
                return native(herLinkToRoots) + "/cache";
            case Named::UpThroughHerLink:
                return native(herLinkOutside) + "/../cache";
            case Named::UpThroughRootsLink:
                return native(rootsLink) + "/../cache";
            case Named::UpFromCwdOfHers:
            case Named::UpFromCwdOfRoots:
                return "/proc/self/cwd/../cache";
            case Named::MissingInRootsInHers:
                return native(rootsInHers) + "/cache";
            case Named::MissingInSharedSticky:
                return native(shared) + "/newcache";
            case Named::RootsInGroupWritable:
                return native(rootsGroupCache);
            case Named::MissingInAccessListed:
            case Named::MissingInDefaultListed:
                return native(rootsListed) + "/cache";
            case Named::NotUtf8ToHers:
                return herNotUtf8 + "/cache";
            case Named::NotUtf8AsQtReadsItToHers:
                return native(rootsFolder) + "/\377qt/cache";
            case Named::OthersCwdInRoots:
                return "/proc/" + QByteArray::number(other->pid) + "/cwd/cache";
            case Named::OthersRootToHersInItsNamespace:
                return othersRoot + native(point) + "/cache";
            case Named::OwnDescriptorOfHersInAnotherNamespace:
                return ownDescriptor + "/cache";
            case Named::UpFromOwnDescriptorOfHersInAnotherNamespace:
                return ownDescriptor + "/../../cache";
            }
            return {};
        }();
        const ScopedEnv cache("XDG_CACHE_HOME", named);
        if (named.isEmpty())
            qunsetenv("XDG_CACHE_HOME");
        const QString startedFrom = QDir::currentPath();
        if (c.named == Named::UpFromCwdOfHers) {
            ASSERT_TRUE(QDir::setCurrent(herSrvInner));
        }
        if (c.named == Named::UpFromCwdOfRoots) {
            ASSERT_TRUE(QDir::setCurrent(rootsInner));
        }

        QtFolders::keepOutOfHerFolders(temp.path(), rootsHome);
        ASSERT_TRUE(QDir::setCurrent(startedFrom));
        const QString expected = QString::fromLatin1(c.expected);
        EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation).toStdString(),
                  (QDir::isAbsolutePath(expected) ? expected : temp.filePath(expected)).toStdString());
    }
    if (withoutNamespace)
        GTEST_SKIP() << "this machine gives root no mount namespace: the rows that need one were not run";
    if (withoutAccessLists)
        GTEST_SKIP() << "this file system holds no access control list: the rows that need one were not run";
}

// With no session bus named, the D-Bus library takes the one in the runtime folder, and without one it starts
// a bus for the display that records its address in HOME. Root's run with her folders names none that
// could be started; a bus it was given, or one of its own in its runtime folder, stays its bus.
TEST(QtFolders, ARootRunWithHerFoldersStartsNoSessionBus) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root runs with another user's folders";
    enum class Runtime { Hers, RootsWithoutBus, RootsWithBus };
    const struct {
        const char* name;
        Runtime runtime;
        const char* named;
        const char* expected; // nullptr: none named afterwards, so the runtime folder's bus is taken
    } cases[] = {
        {"none named, her runtime folder", Runtime::Hers, nullptr, "disabled:"},
        {"none named, root's runtime folder without a bus", Runtime::RootsWithoutBus, nullptr, "disabled:"},
        {"none named, root's runtime folder with its bus", Runtime::RootsWithBus, nullptr, nullptr},
        {"one named", Runtime::Hers, "unix:path=/run/named/bus", "unix:path=/run/named/bus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        ASSERT_EQ(::chmod(native(temp.path()).constData(), 0755), 0);
        const QString herHome = temp.filePath(QStringLiteral("her"));
        const QString herRun = temp.filePath(QStringLiteral("her-run"));
        const QString rootsRun = temp.filePath(QStringLiteral("roots-run"));
        for (const QString& folder : {herHome, herRun, rootsRun})
            ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chown(native(herHome).constData(), her, herGroup), 0);
        ASSERT_EQ(::chown(native(herRun).constData(), her, herGroup), 0);
        ASSERT_EQ(::chmod(native(rootsRun).constData(), 0700), 0);
        QLocalServer bus;
        if (c.runtime == Runtime::RootsWithBus) {
            ASSERT_TRUE(bus.listen(rootsRun + QStringLiteral("/bus")));
        }
        const ScopedEnv homeVariable("HOME", native(herHome));
        const ScopedEnv config("XDG_CONFIG_HOME", native(herHome + QStringLiteral("/.config")));
        const ScopedEnv data("XDG_DATA_HOME", native(herHome + QStringLiteral("/.local/share")));
        const ScopedEnv cache("XDG_CACHE_HOME", native(temp.filePath(QStringLiteral("roots-cache"))));
        const ScopedEnv runtime("XDG_RUNTIME_DIR", native(c.runtime == Runtime::Hers ? herRun : rootsRun));
        const ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", c.named ? QByteArray(c.named) : QByteArray());
        if (!c.named)
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");

        QtFolders::keepOutOfHerFolders(temp.path(), temp.filePath(QStringLiteral("root")));
        if (c.expected) {
            EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS").toStdString(), c.expected);
        } else {
            EXPECT_FALSE(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"));
        }
    }
    settingsAsTheEnvironmentNamesThem();
}
