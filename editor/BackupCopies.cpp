#include "editor/BackupCopies.h"

#include "app/vorlLibrary.h"
#include "platform/AtomicSave.h"
#include "platform/FileIO.h"
#include "platform/IOFailure.h"
#include "platform/MessagePresenter.h"
#include "platform/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>

#include <algorithm>
#include <optional>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BackupCopies {

namespace {

const QString noteSuffix = QStringLiteral(".document");
const QString lockSuffix = QStringLiteral(".lock");
// A note is a few hundred bytes; anything longer is not one of ours.
constexpr qint64 noteLimit = 64 * 1024;

QString lockFile(const QString& folder, const QString& name) {
    return copyFile(folder, name) + lockSuffix;
}

// The window's name in the file name of a copy, a note, a lock, or a temporary file that a write of a copy
// or a note left when it was cut off; empty for any other file.
QString nameIn(const QString& fileName) {
    static const QRegularExpression pattern(
        QStringLiteral("^ 001\\.([a-z]{20})(\\.document|\\.lock|(\\.document)?\\.[A-Za-z0-9]{6})?$"));
    const QRegularExpressionMatch match = pattern.match(fileName);
    return match.hasMatch() ? match.captured(1) : QString();
}

// A file's text, read as a document is read; nothing when it is no regular file or cannot be read.
std::optional<QString> textOf(const QString& file) {
    const QFileInfo info(file);
    if (info.isSymLink() || !info.isFile())
        return std::nullopt;
    try {
        bool read = false;
        QString text = vorlLibrary::readText(file, nullptr, &read);
        if (read)
            return text;
    } catch (const IOFailure&) {
    }
    return std::nullopt;
}

// Whether the lock file at `path` is held by no running program: there is none, or it names a process of
// this machine that has ended. Anything else (a process that runs, another machine, a file that names no
// process) is left to QLockFile to judge, as taking the lock does.
bool lockedByNoProgram(const QString& path) {
    const QFileInfo entry(path);
    if (!entry.exists() && !entry.isSymLink())
        return true;
    if (entry.isSymLink() || !entry.isFile())
        return false;
    qint64 pid = 0;
    QString host;
    QString application;
    if (!QLockFile(path).getLockInfo(&pid, &host, &application) || pid <= 0)
        return false;
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

bool FailureNotice::failed(const QObject* window) {
    const bool first = failing.isEmpty();
    failing.insert(window);
    return first && !told;
}

void FailureNotice::cleared(const QObject* window) {
    failing.remove(window);
}

namespace {

std::shared_ptr<QLockFile> lockOf(const QString& folder, const QString& name) {
    auto lock = std::make_shared<QLockFile>(lockFile(folder, name));
    // A window holds its lock as long as it is open, so age says nothing: a lock is free only when the
    // program that holds it has ended.
    lock->setStaleLockTime(0);
    return lock;
}

} // namespace

Claim* Claim::take(const QString& folder, const QString& name, QObject* parent) {
    std::shared_ptr<QLockFile> lock = lockOf(folder, name);
    if (!lock->tryLock(0))
        return nullptr;
    return new Claim(folder, name, std::move(lock), true, parent);
}

Claim* Claim::reserve(const QString& folder, const QString& name, QObject* parent) {
    return new Claim(folder, name, lockOf(folder, name), false, parent);
}

Claim::Claim(const QString& folder, const QString& name, std::shared_ptr<QLockFile> lock, bool held,
             QObject* parent)
    : QObject(parent), folder(folder), copyName(name), lock(std::move(lock)), held(held) {}

// The lock file goes with the lock.
Claim::~Claim() = default;

QString Claim::copyFile() const {
    return BackupCopies::copyFile(folder, copyName);
}

QString copyFile(const QString& folder, const QString& name) {
    return QDir(folder).filePath(QStringLiteral(" 001.") + name);
}

QString noteFile(const QString& copy) {
    return copy + noteSuffix;
}

bool writeNote(const QString& copy, const Origin& origin) {
    return vorlLibrary::writePrivateBytes(noteFile(copy), noteBytes(origin));
}

QByteArray noteBytes(const Origin& origin) {
    QJsonObject note;
    note.insert(QStringLiteral("file"), origin.file);
    note.insert(QStringLiteral("name"), origin.name);
    if (origin.known) {
        QJsonObject known;
        known.insert(QStringLiteral("exists"), origin.known->exists);
        if (origin.known->exists) {
            known.insert(QStringLiteral("modified"), double(origin.known->modified.toMSecsSinceEpoch()));
            known.insert(QStringLiteral("size"), double(origin.known->size));
        }
        note.insert(QStringLiteral("known"), known);
    }
    return QJsonDocument(note).toJson();
}

namespace {

// What a note's bytes say of its document.
Origin originIn(const QByteArray& noteBytes) {
    Origin origin;
    const QJsonObject fields = QJsonDocument::fromJson(noteBytes).object();
    origin.file = fields.value(QStringLiteral("file")).toString();
    origin.name = fields.value(QStringLiteral("name")).toString();
    const QJsonValue known = fields.value(QStringLiteral("known"));
    if (known.isObject()) {
        const QJsonObject stamp = known.toObject();
        FileOnDisk::Stamp seen;
        seen.exists = stamp.value(QStringLiteral("exists")).toBool();
        if (seen.exists) {
            seen.modified =
                QDateTime::fromMSecsSinceEpoch(qint64(stamp.value(QStringLiteral("modified")).toDouble()));
            seen.size = qint64(stamp.value(QStringLiteral("size")).toDouble(-1));
        }
        origin.known = seen;
    }
    // Only a whole path names a file; anything else would be taken relative to wherever the program runs.
    if (!QDir::isAbsolutePath(origin.file))
        origin.file.clear();
    if (origin.name.isEmpty())
        origin.name = origin.file.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(origin.file).fileName();
    return origin;
}

} // namespace

Origin readNote(const QString& copy) {
    const QString note = noteFile(copy);
    QFile file(note);
    if (!QFileInfo(note).isSymLink() && QFileInfo(note).isFile() && file.open(QIODevice::ReadOnly))
        return originIn(file.read(noteLimit));
    return originIn(QByteArray());
}

void remove(const QString& copy) {
    if (copy.isEmpty())
        return;
    QFile::remove(copy);
    QFile::remove(noteFile(copy));
}

namespace {

// A file of the backups folder, read through the folder's descriptor.
struct ReadFile {
    QByteArray bytes;
    QDateTime written;
};

// The content of `name` in the open folder `folder` (at most `limit` bytes, or all), when it is a private
// file of the author's; nothing when there is none or it cannot be read, with why in `*why` where something
// stands there that is not hers.
std::optional<ReadFile> readPrivate(int folder, const QString& name, qint64 limit, QString* why) {
    const FileIO::Descriptor file(PrivateFolder::openFile(folder, QFile::encodeName(name), O_RDONLY, why));
    struct stat info {};
    if (!file.isOpen() || ::fstat(file.get(), &info) != 0)
        return std::nullopt;
    ReadFile read;
    if (limit < 0) {
        if (FileIO::readWhole(file.get(), read.bytes) != 0)
            return std::nullopt;
    } else {
        read.bytes.resize(limit);
        const ssize_t got = ::pread(file.get(), read.bytes.data(), size_t(limit), 0);
        if (got < 0)
            return std::nullopt;
        read.bytes.resize(got);
    }
    read.written = QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 +
                                                  qint64(info.st_mtim.tv_nsec) / 1000000);
    return read;
}

} // namespace

QList<LeftCopy> takeLeftCopies(const QString& folder, QObject* parent, QStringList* leftAlone) {
    const auto tell = [leftAlone](const QString& path, const QString& why) {
        if (leftAlone)
            leftAlone->append(QStringLiteral("\"%1\": %2").arg(QDir::toNativeSeparators(path), why));
    };
    // Read through one descriptor of a folder of the author's alone: a link or another user's folder in its
    // place gives nothing, and nothing put there meanwhile is read instead.
    QString refused;
    const FileIO::Descriptor opened(PrivateFolder::open(folder, &refused));
    if (!opened.isOpen()) {
        if (!refused.isEmpty())
            tell(folder, refused);
        return {};
    }
    const int dir = opened.get();
    const auto removeEntry = [dir](const QString& name) {
        ::unlinkat(dir, QFile::encodeName(name).constData(), 0);
    };

    // The folder is listed once, each entry filed under its window's name: a folder that holds many
    // entries (left by many ended programs, or put there by something else) costs its size, not its square.
    // A window any of whose files is not the author's alone is left whole, and named.
    QHash<QString, QStringList> entriesOf;
    QSet<QString> notTheAuthors;
    for (const QByteArray& native : PrivateFolder::names(dir)) {
        const QString entry = QFile::decodeName(native);
        const QString name = nameIn(entry);
        if (name.isEmpty())
            continue;
        struct stat info {};
        if (::fstatat(dir, native.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (const QString why = PrivateFolder::whyNotPrivateFile(info); !why.isEmpty()) {
            tell(QDir(folder).filePath(entry), why);
            notTheAuthors.insert(name);
            continue;
        }
        entriesOf[name].append(entry);
    }
    for (const QString& name : std::as_const(notTheAuthors))
        entriesOf.remove(name);

    // Many copies of one document read its file once.
    QHash<QString, std::optional<QString>> savedTexts;
    const auto holdsTextToLose = [&savedTexts](const QString& text, const Origin& origin) {
        if (text.isEmpty())
            return false;
        if (origin.file.isEmpty())
            return true;
        auto saved = savedTexts.find(origin.file);
        if (saved == savedTexts.end())
            saved = savedTexts.insert(origin.file, textOf(origin.file));
        return !*saved || **saved != text;
    };

    QList<LeftCopy> left;
    for (auto named = entriesOf.cbegin(); named != entriesOf.cend(); ++named) {
        const QString& name = named.key();
        const QString copy = copyFile(folder, name);
        const QString copyName = QFileInfo(copy).fileName();
        // A copy whose lock names no running program is looked at without a lock of ours: taking one makes
        // and syncs a file, which for thousands of copies kept the first window away for minutes. Only a
        // copy offered to the author is claimed, so that no other program offers it too.
        Claim* claim = nullptr;
        if (!lockedByNoProgram(lockFile(folder, name))) {
            claim = Claim::take(folder, name, parent);
            if (!claim)
                continue; // a running program's window writes it (its writes in progress included)
        }
        // Writes that were cut off (a crash, a full disk) left their temporary files.
        AtomicSave::removeLeftTemporaries(copy, named.value());
        AtomicSave::removeLeftTemporaries(noteFile(copy), named.value());
        QString why;
        if (const std::optional<ReadFile> read = readPrivate(dir, copyName, -1, &why)) {
            const QString text = vorlLibrary::decodeText(read->bytes);
            const std::optional<ReadFile> note = readPrivate(dir, noteFile(copyName), noteLimit, &why);
            Origin origin = originIn(note ? note->bytes : QByteArray());
            if (holdsTextToLose(text, origin)) {
                if (!claim)
                    claim = Claim::take(folder, name, parent);
                if (claim)
                    left.append(LeftCopy{claim, std::move(origin), text, read->written});
                continue;
            }
        } else {
            struct stat there {};
            if (::fstatat(dir, QFile::encodeName(copyName).constData(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
                // Something that cannot be read is neither offered nor thrown away.
                delete claim;
                continue;
            }
        }
        removeEntry(copyName);
        removeEntry(noteFile(copyName));
        if (claim)
            delete claim; // its lock file goes with it
        else
            removeEntry(copyName + lockSuffix);
    }
    std::stable_sort(left.begin(), left.end(),
                     [](const LeftCopy& a, const LeftCopy& b) { return a.written > b.written; });
    return left;
}

MessageBoxRequest leftAloneMessage(const QStringList& leftAlone) {
    MessageBoxRequest request;
    request.icon = MessageBoxRequest::Icon::Warning;
    request.message = QStringLiteral("Backup copies that are not yours alone were left as they are.");
    request.explanation =
        QStringLiteral(
            "At each start the program offers the unsaved text of the backup copies a crash left. It "
            "reads only what is yours alone: a folder or a file of yours that no other user may "
            "change, no symbolic link, with no second name. It did not read these, nor change or "
            "remove them:\n\n%1\n\nIf you did not put them there, someone else may have: look at "
            "them before you remove them.")
            .arg(leftAlone.join(u'\n'));
    return request;
}

} // namespace BackupCopies
