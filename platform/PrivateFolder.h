#pragma once

class QString;

// A folder of the author's private files (the support folder, the backup copies): only its owner may list
// it, enter it or make files in it.
namespace PrivateFolder {

// Makes the folder at `path` when it is missing (and any missing folder above it), mode 0700 whatever the
// umask; an existing folder that lets others in is tightened to 0700. Returns whether `path` is a folder now,
// with the reason in `*failureReason` when it is not. A symbolic link at `path` is refused, never followed,
// and whatever it points at keeps its mode. A folder that cannot be tightened (another user's) is still
// usable and only logged.
bool make(const QString& path, QString* failureReason = nullptr);

} // namespace PrivateFolder
