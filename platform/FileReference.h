#pragma once

class QByteArray;
class QString;

// A file reference kept as opaque bytes across launches. Here the bytes are the file's absolute path
// in UTF-8; nothing outside this adapter looks inside them.
namespace FileReference {

// The persistent data of the file at `path` (made absolute against the current folder).
QByteArray persistentData(const QString& path);

// Resolves persistent data back to an absolute, cleaned path, taking relative data against
// `baseFolder`. Gives the empty text for data that cannot name a file: empty, not UTF-8, or holding NUL.
QString resolve(const QByteArray& data, const QString& baseFolder);

} // namespace FileReference
