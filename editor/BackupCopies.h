#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include "editor/FileOnDisk.h"

#include <memory>
#include <optional>

class QLockFile;
struct MessageBoxRequest;

// The backup copies in the folder "Backups". A document window's copy is the file named a blank, "001.",
// and the window's 20 letters; it holds the document's text and nothing else. Beside it lie two small files
// of the same name: "<copy>.document" names the document the copy belongs to, and "<copy>.lock" is held by
// the running program whose window writes the copy. A copy whose lock no running program holds was left
// behind when its program ended without closing the window (a crash, a kill, a power cut).
namespace BackupCopies {

// What the note beside a copy says of its document: its file (empty for one never saved) and the name the
// author knows it by ("notes.md", "Untitled 2").
struct Origin {
    QString file;
    QString name;
    // The file as the window last read or wrote it, when the window had one: a change made to the file
    // after that (before the crash or since) is one the author is asked about before the recovered text
    // replaces it.
    std::optional<FileOnDisk::Stamp> known{};
};

// Tells whether to tell the author that backup copies cannot be written. The windows of one program share
// one, so that a folder that refuses every copy is told once and not once per window; once every window that
// failed has written a copy again (or is gone), the next failure is told again.
class FailureNotice {
public:
    // A copy of `window` could not be written: true when the author should hear of it now.
    bool failed(const QObject* window);
    // A copy of `window` was written, or the window is gone.
    void cleared(const QObject* window);
    // The author has been told already that no copy can be written this session (the start found no
    // support folder of hers to keep them in): no failure is told again.
    void toldBeforehand() { told = true; }

private:
    QSet<const QObject*> failing;
    bool told = false;
};

// A running program's hold on the name of one copy, for as long as the object lives. Another program (or
// another window) cannot take the same name meanwhile; when the program ends, however it ends, the name
// is free again.
class Claim : public QObject {
public:
    // The hold on `name` in `folder`, or nullptr when a running program holds it already or no lock can be
    // made there.
    static Claim* take(const QString& folder, const QString& name, QObject* parent = nullptr);
    // The hold on a new name, which the window's writer takes on its own thread before the first copy goes
    // under the name (BackupWriter::Copy::lock): making and syncing the lock file never holds up the window.
    static Claim* reserve(const QString& folder, const QString& name, QObject* parent = nullptr);
    ~Claim() override;

    const QString& name() const { return copyName; }
    // The copy this name stands for.
    QString copyFile() const;
    // The lock that the writer still has to take; none once a copy was written under the name. The writer
    // shares it, so that the hold outlives the claim while a copy is being written.
    std::shared_ptr<QLockFile> lockToTake() const { return held ? nullptr : lock; }
    // A copy was written under the name: the writer holds the lock.
    void taken() { held = true; }

private:
    Claim(const QString& folder, const QString& name, std::shared_ptr<QLockFile> lock, bool held,
          QObject* parent);

    QString folder;
    QString copyName;
    std::shared_ptr<QLockFile> lock;
    bool held = false;
};

// The copy of the window named `name` in `folder`: a blank, "001." and the name.
QString copyFile(const QString& folder, const QString& name);
// The note beside `copy` that names its document.
QString noteFile(const QString& copy);

// Writes the note beside `copy`, a file of the author's only. Returns whether it was written.
bool writeNote(const QString& copy, const Origin& origin);
// What the note of a copy of `origin` holds.
QByteArray noteBytes(const Origin& origin);
// What the note beside `copy` says; without a readable note the name is "Untitled".
Origin readNote(const QString& copy);

// Removes `copy` and its note.
void remove(const QString& copy);

// A copy left behind, claimed for the program that found it.
struct LeftCopy {
    Claim* claim = nullptr;
    Origin origin;
    QString text;
    // When the copy was written last.
    QDateTime written;
};

// The copies of `folder` that no running program holds and that hold text the author could lose: text that
// is neither empty nor the same as the text of the document's file. Each comes claimed, its claim a child
// of `parent`; deleting the claim gives the copy up again. Copies that hold nothing to lose are removed with
// their notes, and so are notes and locks that no running program holds and whose copy is gone, and the
// temporary files that cut-off writes of such copies and notes left (AtomicSave::removeLeftTemporaries).
// The copies come newest first: of two copies of one document (two crashes), the first is the later text.
// Only what is the author's alone is read, through the descriptors it is read from: a folder that is not hers
// (another user's, a link) gives nothing, and a copy whose file, note or lock is not hers (another user's, a
// link, a file with a second name) is neither offered nor touched; each such folder or file is added to
// `*leftAlone` (when given) as its path in quotes and why.
QList<LeftCopy> takeLeftCopies(const QString& folder, QObject* parent, QStringList* leftAlone = nullptr);

// The box that tells the author what the start left alone in the backups folder (`leftAlone` as
// takeLeftCopies gives it).
MessageBoxRequest leftAloneMessage(const QStringList& leftAlone);

} // namespace BackupCopies
