#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <sys/types.h>

// What lets a save that writes into a file itself (a file with a second name, one whose owner a new file
// cannot be given) be put right after a crash, a kill or a power cut cut it off halfway.
//
// Before the first byte goes into the file, an entry in a folder of the author's alone holds, synced, the
// file's old bytes, the new ones and last a note that names the file; the note is what makes the entry
// count, so an entry cut off while it was being made means the file was never touched. While the save runs,
// the note is locked. Once the file holds a whole content again the entry is removed. The next start reads
// whatever entries are left (those whose lock no live save holds) and finishes each save: the file gets the
// whole new content, and the old one is kept as a copy the author is told of.
namespace SaveJournal {

// The entry of one save. A destroyed entry that was not removed stays on disk for the next start.
class Entry {
public:
    Entry() = default;
    ~Entry();
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    // Makes the entry in `folder` (made, mode 0700, when missing) for the file `target` (its resolved
    // path), identified by `device` and `inode`. False, with the reason, when any of it could not be
    // written and synced; nothing is left then.
    [[nodiscard]] bool open(const QString& folder, const QByteArray& target, dev_t device, ino_t inode,
                            QByteArrayView oldBytes, QByteArrayView newBytes, QString& reason);
    // The file holds a whole content again: the entry goes, its note first.
    void remove();
    // Where the old bytes are kept while the entry lives.
    QString oldCopy() const;

private:
    void close();

    QByteArray stem;
    int noteFd = -1;
};

// What the start found of a save that was cut off, and what it did.
struct Repair {
    enum class Outcome {
        // The file holds the whole new content now; it had been cut off (or never reached) before.
        Finished,
        // The file had been replaced, removed or changed by another program since: it was left as it is,
        // and both contents are kept as copies.
        LeftAlone,
        // The file could not be written: the entry stays for the next start, its two contents beside it.
        Failed,
    };
    Outcome outcome = Outcome::Finished;
    // The file the save was writing.
    QString file;
    // The file's content before the save, kept as a copy in the folder (empty where the file keeps it).
    QString oldCopy;
    // The content the save was writing, kept as a copy where the file does not hold it.
    QString newCopy;
    // The system's reason where a file could not be read or written.
    QString reason;
};

// Finishes every save whose entry is left in `folder` and no live save holds. Saves that had finished
// before the cut (the file holds the new content already) are cleared without a report. Nothing here shows
// anything: the caller tells the author.
QList<Repair> repairCutOffSaves(const QString& folder);

} // namespace SaveJournal
