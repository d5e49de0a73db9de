#pragma once

#include <QByteArray>

// What the program is in the middle of when it must end: the saves under way, and the files it made for a
// while and removes once done with them (a save's temporary file, the text handed to the preview's scripts).
// The system's end (a shutdown, a closed terminal) ends the process by its signal, past every destructor that
// would remove such a file, and may come while a save holds the window's thread. So what is under way is kept
// where a signal's handler can read it: the end waits for a save in progress, and whatever way it ends the
// process, it first removes the files that work left.
//
// Kept in the process's own memory, as a handler can reach nothing else: a fixed number of places, each free,
// being filled or filled, changed only through atomic flags, so that any thread may mark and unmark while a
// handler on any thread reads.
namespace Unfinished {

// One save of the author's text under way (a document, a backup copy, the preferences), from its start until
// it has ended either way. The end waits for it.
class Save {
public:
    Save();
    ~Save();
    Save(const Save&) = delete;
    Save& operator=(const Save&) = delete;
};

// A file the program has made and removes itself once done with it: the entry `name` in the folder open as
// `folder`, or an absolute path (whose folder it opens, and holds open, itself). Removed at the end while
// this lives; the owner removes it itself as it goes, then lets this go. Where every place is taken (more
// than fit at once), the file is simply not removed at an end.
class File {
public:
    File(int folder, const QByteArray& name);
    explicit File(const QByteArray& absolutePath);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

private:
    void take(int folder, const QByteArray& name);

    int place = -1;
    int ownFolder = -1;
};

// Whether any save is under way. Safe in a signal's handler.
bool savesUnderWay();

// Removes every file marked now; the process ends right after, whatever work made them. Safe in a signal's
// handler.
void removeFiles();

} // namespace Unfinished
