#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include <sys/types.h>

namespace Unfinished {
class File;
}

// What lets a save that writes into a file itself (a file with a second name, one whose owner a new file
// cannot be given) be put right after a crash, a kill or a power cut cut it off halfway.
//
// Before the first byte goes into the file, an entry in a folder of the author's alone holds, synced, a note
// that names the file (and what tells it from a file made anew at its name later), the file's old bytes and
// the new ones; the note's closing line, written last, is what makes the entry count, so an entry cut off
// while it was being made means the file was never touched. The note is locked before it takes its name, and
// stays locked while the save runs. Once the file holds a whole content again the entry is removed. The next
// start reads whatever entries are left (those whose lock no live save holds) and finishes each save: the
// file gets the whole new content, and the old one is kept as a copy the author is told of. It reads the
// entry's texts a piece at a time, and only where they are as long as the note says.
//
// A file with other names may lose the name a save knows it by while it is written (a checkout, another file
// moved there), and live on, torn, under the others. The entry keeps a name of its own for such a file, a
// hard link beside its parts, while the save runs; where the folder is on another file system, it notes the
// other names the file has beside it instead. The start finishes the file through that name when its own
// holds another file, and removes the kept link with the entry, so that it never stays a name of the author's
// file.
//
// The start trusts only what is the author's alone: the folder and every part of an entry must be the running
// user's, private, no symbolic link and (for a file) of no other name, all looked at through the descriptors
// they are read from. Anything else is left as it is and reported, never read. The kept link is no part the
// start reads as the journal's: it is the author's document, only ever written when it is the very file the
// note names.
namespace SaveJournal {

// How long the texts the start kept of cut-off saves stay in the folder before a start clears them away.
constexpr int keptDays = 30;

// The entry of one save. A destroyed entry that was not removed stays on disk for the next start.
class Entry {
public:
    Entry() = default;
    ~Entry();
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    // Makes the entry in `folder` (made, mode 0700, when missing) for the file `target` (its resolved
    // path), identified by `device` and `inode`. False, with the reason, when any of it could not be
    // written and synced, or `target` is another file by now; nothing is left then.
    [[nodiscard]] bool open(const QString& folder, const QByteArray& target, dev_t device, ino_t inode,
                            QByteArrayView oldBytes, QByteArrayView newBytes, QString& reason);
    // The file holds a whole content again: the entry goes, its note first.
    void remove();
    // Where the old bytes are kept while the entry lives.
    QString oldCopy() const;

private:
    void close();

    QByteArray folderPath;
    // The name of the entry's parts without their endings.
    QByteArray stem;
    int folderFd = -1;
    int noteFd = -1;
    // The length of the note before its closing line.
    qsizetype headSize = 0;
};

// The record of a save that fills a new file beside its file ("article.md.AbC123"), which a rename then puts
// in the file's place: while the save runs, it names that new file (where it is, and what tells it from a
// file made at its name later) and how long the new content is, locked. Should the program be ended before
// the save is (a kill, a crash), the next start keeps what the new file holds as a copy, tells the author,
// and removes it from beside her file, where it would otherwise stay unmentioned; a file that is not shown to
// be the one recorded is never touched. Not synced, so that it costs a save no wait: a power cut may take it
// with it, and then the new file, should it have reached the disk, stays.
class Temporary {
public:
    Temporary();
    ~Temporary();
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    // Records, in `folder` (made, mode 0700, when missing), the new file `name` in the folder open as
    // `beside`, that is to take the place of `target` (its resolved path) with a content `length` bytes long
    // (-1: not known). False where it could not be made: the save goes on without it.
    bool open(const QString& folder, const QByteArray& target, int beside, const QByteArray& name,
              qint64 length);
    // The new file has taken its place or is gone: the record goes.
    void remove();

private:
    int folderFd = -1;
    int recordFd = -1;
    QByteArray record;
    // An end of the program that removes the new file removes its record with it.
    std::unique_ptr<Unfinished::File> mark;
};

// What the start found of a save that was cut off, and what it did.
struct Repair {
    enum class Outcome {
        // The file holds the whole new content now; it had been cut off (or never reached) before.
        Finished,
        // The file had been replaced, removed or changed by another program since: it was left as it is,
        // and both contents are kept as copies.
        LeftAlone,
        // What stands at the file's name is not shown to be the file the save was writing, yet it holds parts
        // of both contents: it may be half old and half new. It was left as it is; both contents are kept.
        MayBeTorn,
        // The save was cut off while its entry was being made, before the file was touched: the file holds
        // its old content whole, and the new content, whole in the entry, is kept as a copy.
        NotBegun,
        // The save was cut off while it filled the new file beside the file (see Temporary), before that took
        // the file's place, which it never touched: what the new file held is kept as a copy (`newWhole`
        // tells whether that was the whole new content), and the new file is removed from beside the file.
        NotPlaced,
        // The file could not be written: the entry stays for the next start, its two contents beside it,
        // unless the author tells it to stop trying (see stopTrying).
        Failed,
        // Something in the folder's place or in the folder that is not the author's alone (`file`): left as
        // it is and not read, for the reason given.
        NotTrusted,
    };
    Outcome outcome = Outcome::Finished;
    // The file the save was writing (for NotTrusted, what was left alone).
    QString file;
    // The file's content before the save, kept as a copy in the folder (empty where the file keeps it).
    QString oldCopy;
    // The content the save was writing, kept as a copy where the file does not hold it.
    QString newCopy;
    // For NotPlaced: whether the copy holds the whole content the save was writing, not only its first part.
    bool newWhole = true;
    // The system's reason where a file could not be read or written, or why something was not trusted.
    QString reason;
    // What the file held when the start read it, where that tells the author something.
    enum class Holds {
        Unknown,
        // Its old content, whole: the save had not changed it.
        OldText,
        // Some of the old content and some of the new.
        PartsOfBoth,
    };
    Holds fileHolds = Holds::Unknown;
    // For Failed: the entry's note, which stays for the next start.
    QString entry;
    // Where the file's name no longer leads to the file the save was writing (LeftAlone, MayBeTorn): what
    // became of that file under the other names it had.
    enum class Elsewhere {
        // Nothing known of other names (it had none, or an earlier version's entry says nothing of them).
        None,
        // Reached under another name, it holds the whole new content: the start finished the save there, or
        // the save had finished before the cut.
        Finished,
        // Reached under another name and left as it is, for `elsewhereReason` (another program changed it, it
        // could not be written).
        LeftAlone,
        // It had other names, and the start could reach it under none of them: it may be torn there.
        Unreached,
    };
    Elsewhere elsewhere = Elsewhere::None;
    // Those other names, as far as the start knows them (none where it cannot tell them).
    QStringList otherNames;
    // For LeftAlone there: why (a sentence), and what the file holds.
    QString elsewhereReason;
    Holds elsewhereHolds = Holds::Unknown;
};

// Finishes every save whose entry is left in `folder` and no live save holds, keeps what the new files of
// saves cut off before their rename held (NotPlaced), and clears away the copies kept `keptDays` ago or
// earlier. Saves that had finished before the cut (the file holds the new content
// already) and entries cut off before they held the whole new content are cleared without a report.
// Nothing here shows anything: the caller tells the author.
QList<Repair> repairCutOffSaves(const QString& folder);

// Gives up a save that could not be finished (`failed`, as repairCutOffSaves reported it): its entry stops
// counting, the file is left as it is, and both contents are kept as copies in the folder as they are for a
// file left alone (for `keptDays`). The repair as it stands then (LeftAlone, with the copies), or nothing
// when the entry is no longer there as it was reported, is in use by a start or a save, or is not the
// author's alone.
std::optional<Repair> stopTrying(const Repair& failed);

// The content of a copy that a repair kept (`copy` as the repair named it), read through its folder as the
// repair reads it; nothing when the folder or the copy is not the author's alone or cannot be read.
std::optional<QByteArray> keptContent(const QString& copy);

} // namespace SaveJournal
