#pragma once

#include <QByteArray>
#include <QList>

class QString;
struct stat;

// A folder of the author's private files (the support folder, the backup copies, the journal of saves): only
// its owner may list it, enter it or make files in it.
namespace PrivateFolder {

// Makes the folder at `path` when it is missing (and any missing folder above it), mode 0700 whatever the
// umask; an existing folder that lets others in is tightened to 0700. Returns whether `path` is a folder of
// the running user's now, with the reason in `*failureReason` when it is not. A symbolic link at `path` is
// refused, never followed, and whatever it points at keeps its mode. A folder that belongs to another user
// (a home left to a program run as root) is refused too: its owner could put anything in it or take the
// author's files out.
bool make(const QString& path, QString* failureReason = nullptr);

// Opens the folder at `path` to read back what the program keeps there, through a descriptor that cannot be a
// link: whatever is read from the folder afterwards is read relative to it (openat, fstatat), so that nothing
// put in its place meanwhile is read instead. The folder must be the running user's and no other user may
// make, rename or remove files in it; one that others may only look into is tightened to 0700. The
// descriptor, or -1: with `*refusal` empty when nothing stands at the path, else with why what stands there
// is not trusted.
int open(const QString& path, QString* refusal);

// The names of the entries of the open folder `folder` ("." and ".." left out), in no particular order.
QList<QByteArray> names(int folder);

// Opens `name` in the open folder `folder` (see open) with `flags` when it is a private file of the author's
// (see whyNotPrivateFile), judged both before it is opened (only a regular file is ever opened: opening a
// device or a pipe can do things of its own) and on what was opened. The descriptor, or -1 with why it is not
// opened in `*why`, which is left empty when nothing is there.
int openFile(int folder, const QByteArray& name, int flags, QString* why);

// Why the entry described by `info` is not a private file of the author's: empty for a regular file of the
// running user's that has no other name, else what it is instead ("It belongs to another user (nobody).").
QString whyNotPrivateFile(const struct stat& info);

} // namespace PrivateFolder
