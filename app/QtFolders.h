#pragma once

class QString;

// What Qt keeps on the program's behalf: its own settings (the file dialog's recent folders and sidebar), its
// runtime folder and the temporary files. Run as root with another user's folders (as `sudo -E` leaves HOME,
// the XDG folders, XDG_RUNTIME_DIR and TMPDIR), Qt would make and write them there as root's, and write the
// folders root visited into a file she reads.
namespace QtFolders {

// Where the program runs with her folders (see FileIO::herFolders), keeps what Qt keeps out of them: Qt's
// settings are neither read nor written when its settings folder lies in her folders (the file dialog starts
// without remembered folders); temporary files, and the runtime folder Qt makes when it has none, go to
// `systemTemporary` when TMPDIR lies in her folders; and a runtime folder that is not the running user's
// (hers, or missing, which Qt would make as the running user's) is left alone, so that Qt makes the running
// user's own in the temporary folder. Anything else stays as the environment names it. Called before
// anything of Qt's reads its settings or its runtime folder.
void keepOutOfHerFolders(const QString& systemTemporary);

} // namespace QtFolders
