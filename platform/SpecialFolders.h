#pragma once

class QString;

// The well-known folders of the running user and program. Each returns an absolute path, or the empty
// text when the platform has no such folder. None of them creates anything.
namespace SpecialFolders {

QString applicationSupport(); // per-user application data ("~/.local/share" on Linux)
QString preferences();        // per-user configuration
QString temporary();
QString desktop();
QString documents(); // the user's documents folder, which need not exist
QString home();

// The folder that holds the program's executable.
QString applicationFolder();

// The folder of the files shipped with the program: "Resources" in the parent of the executable's folder.
QString resources();

} // namespace SpecialFolders
