#pragma once

class QString;

// What Qt and the libraries under it keep on the program's behalf: Qt's own settings (the file dialog's
// recent folders and sidebar), its runtime folder, the temporary files and the caches (Qt's compiled shaders,
// the graphics driver's, the fonts', the preview's browser engine's). Run as root with another user's folders
// (as `sudo -E` leaves HOME, the XDG folders, XDG_RUNTIME_DIR and TMPDIR), they would be made and written
// there as root's, wherever a link of hers points, and the folders root visited written into a file she
// reads.
namespace QtFolders {

// The running user's home as the system's user list names it (HOME may name hers); empty when it names none.
QString runningUsersHome();

// Where the program runs with her folders (see FileIO::herFolders), keeps what Qt keeps out of them: Qt's
// settings are neither read nor written when its settings folder lies in her folders (the file dialog starts
// without remembered folders); temporary files, and the runtime folder Qt makes when it has none, go to
// `systemTemporary` when TMPDIR lies in her folders; a runtime folder that is not the running user's (hers,
// or missing, which Qt would make as the running user's) is left alone, so that Qt makes the running user's
// own in the temporary folder; and when the cache folder (XDG_CACHE_HOME, else .cache in HOME), its name
// taken as the kernel resolves it (".." after a link goes up from where the link leads), lies in her folders,
// is reached through a link that is not the running user's or a folder that is not the running user's alone,
// or is, lies in or would be made in a folder that is not the running user's alone (a folder anyone else may
// write in, by its mode, sticky or not, or by an access list, or whose default access list lets anyone else
// write in what is made there, is not), every cache goes to `.cache` in `ownHome` (the running user's own
// home, see runningUsersHome), or, where that home is no folder of the running user's alone or its `.cache`
// is out of reach by the same rule, nowhere; and where no session bus is named and the runtime folder holds
// none of the running user's, none is started (the D-Bus library would start one and record its address
// under HOME). Anything else stays as the environment names it. Called before anything of Qt's or of the
// libraries reads its settings, its runtime folder, its cache folder or its session bus.
void keepOutOfHerFolders(const QString& systemTemporary, const QString& ownHome);

} // namespace QtFolders
