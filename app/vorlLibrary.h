#pragma once

#include "platform/AtomicSave.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <concepts>
#include <optional>

class QVariant;

// The application's small, stateless file and text operations.
//
// A file or folder reference is its path; the empty text means "no reference". Positions in a text are
// 1-based and a search that finds nothing gives 0. Text searches ignore letter case.
namespace vorlLibrary {

// The line-end sequence of the running platform ("\n" here, "\r\n" on Windows).
QString platformLineEnding();

// Replaces every line ending in `text` (CR LF, lone CR, lone LF) by `lineEnding`.
QString convertLineEndings(QStringView text, QStringView lineEnding);

// How a file ends its lines.
enum class LineEnding { LF, CRLF, CR };
#ifdef Q_OS_WIN
inline constexpr LineEnding platformLineEnd = LineEnding::CRLF;
#else
inline constexpr LineEnding platformLineEnd = LineEnding::LF;
#endif
// "\n", "\r\n" or "\r".
QStringView lineEndingText(LineEnding ending);

// What a document's file holds beyond its characters, which a save keeps as the file had it: a file kept in
// version control would otherwise show every line as changed.
struct TextFormat {
    LineEnding lineEnding = platformLineEnd;
    // The file begins with the UTF-8 byte-order mark.
    bool utf8Mark = false;
    bool operator==(const TextFormat&) const = default;
};

// How readText took the bytes of a file.
struct TextDecoding {
    // The bytes that are no part of a UTF-8 sequence; each was read as the Windows Latin 1 character of
    // that byte.
    qsizetype bytesNotUtf8 = 0;
    // "UTF-16" or "UTF-32" when a byte-order mark said the file is in one of them; empty for UTF-8.
    QString otherUnicode;
    // The format to write the text back in. The line ending is the one most of the file's line ends are
    // (the one that comes first on a tie; the platform's for a file without one), so that a save changes the
    // fewest lines of a file whose lines end in more than one way. The mark is the UTF-8 one when the file
    // had it, and for a UTF-16 or UTF-32 file too: such a file came from a program that marks its Unicode
    // files, and a save writes UTF-8.
    TextFormat format;
    // The line ends that are not format.lineEnding: a save ends those lines as the others.
    qsizetype otherLineEnds = 0;
    // In a UTF-16 or UTF-32 file, the pieces that are no character (half of a surrogate pair alone, a code
    // beyond U+10FFFF, bytes short of a whole unit at the end); each was read as U+FFFD, which a save keeps.
    qsizetype piecesNotUnicode = 0;
};

// What a file shows before it is read whole, so that the author can be asked about one that would take a
// great deal of memory or is no text at all before the program takes the memory.
struct FileGlance {
    // A regular file: anything else (a pipe, a device, a folder) is never read.
    bool regular = false;
    qint64 size = -1;
    // Its first bytes hold a NUL outside a UTF-16 or UTF-32 file: most likely it is no text.
    bool nulBytes = false;
};
// The glance at `file`: its size and its first few kilobytes, never more.
FileGlance glanceAt(const QString& file);

// The whole text of `file` with every line ending turned into the platform's. Without an encoding the bytes
// are read as UTF-8, and each byte that is no part of a UTF-8 sequence as Windows Latin 1, which gives every
// byte a character of its own, so that opening and saving it loses nothing. A UTF-16 or UTF-32 byte-order
// mark is honoured, and a UTF-8 one is no part of the text. `*decoding` (when given) tells how the bytes
// were taken. A missing file, one that is no regular file or one that cannot be opened gives the empty text
// and sets `*ok` (when given) to false. A failure while reading throws IOFailure; an unknown encoding name
// throws std::invalid_argument.
QString readText(const QString& file, const char* encoding = nullptr, bool* ok = nullptr,
                 TextDecoding* decoding = nullptr);
// The text of a document file's `bytes`, taken as readText takes a file's without an encoding.
QString decodeText(const QByteArray& bytes, TextDecoding* decoding = nullptr);

// Writes `text` as the whole content of `file` (UTF-8 without an encoding), with every line ending turned
// into LF when `unixLineEnding` is true and into the platform's otherwise. The file is replaced through
// AtomicSave::writeFile: afterwards it holds either the whole new text or the old content byte for byte (a
// full disk, a read-only file, folder or mount, or a crash included). Returns whether the file was written;
// on failure sets lastError() to -1 and lastErrorMessage() to "Unknown Exception. File not saved.", and puts
// the platform's reason ("No space left on device") into `*failureReason` when given. Never throws.
[[nodiscard]] bool writeText(const QString& file, const QString& text, const char* encoding = nullptr,
                             bool unixLineEnding = false, QString* failureReason = nullptr);
// How a document's text goes into its file: the format the file keeps, and how the file is written.
struct SaveOptions {
    TextFormat format;
    // A file that a new file cannot stand in for (it has a second name, an owner, group or attribute the
    // program cannot give, a folder that takes no new file) is written into behind a journal in
    // `writing.copyFolder`, a folder of the author's alone (see AtomicSave::writeFile); without one it is
    // refused.
    AtomicSave::SaveOptions writing{};
};

// As above, in UTF-8 with every line ending turned into the format's and the UTF-8 mark first when the
// format has it, and written as `options` say.
[[nodiscard]] bool writeText(const QString& file, const QString& text, const SaveOptions& options,
                             QString* failureReason = nullptr);

// For a file that is the author's alone (a backup copy, the user's spelling words): as writeText with UTF-8
// and the platform's line endings, but through AtomicSave::writePrivateFile, so the file is a regular file of
// mode 0600 whatever the umask and a symbolic link at `file` is replaced, never written through. Returns
// whether the file was written, with the platform's reason in `*failureReason` otherwise; lastError() is
// left alone. Never throw.
[[nodiscard]] bool writePrivateText(const QString& file, const QString& text,
                                    QString* failureReason = nullptr);
[[nodiscard]] bool writePrivateBytes(const QString& file, QByteArrayView bytes,
                                     QString* failureReason = nullptr);

// 0 and the empty text after a writeText that completed; -1 and "Unknown Exception. File not saved." after
// one that failed. Nothing else sets them.
qint32 lastError();
QString lastErrorMessage();

// The lines of `file` read as readText does, split at the platform's line ending. A missing or empty file
// gives no lines; a text that ends with a line ending gives a last, empty line.
QStringList getLines(const QString& file);

// The items of `folder`, by name, as absolute paths: all of them when `filter` is empty; otherwise those
// whose names match one of the filter's blank-separated suffixes, and every subfolder when the filter holds
// "#folder#". Hidden items are left out when `visibleOnly` is true. Nothing when `folder` is not a folder.
std::optional<QStringList> contents(const QString& folder, const QString& filter, bool visibleOnly);

// The file in `folder` into which a backup of the document called `name` is to be written: the first of
// "base 001.ext" to "base NNN.ext" (NNN = count) that does not exist, the extension being the name's last
// dot-separated field (a name without a dot gives an empty base and "." + name). When all exist, the one of
// them written longest ago; files of other documents in the folder are never handed out. Creates a missing
// folder; gives the empty text when there is no folder to work in or no numbered file to reuse.
QString returnBackupFile(const QString& folder, const QString& name, qint32 count);

// `text` repeated `count` times; empty for a count below 1.
QString pad(const QString& text, qint32 count);

// The text between the first `startMarker` found from position `start` and the next `endMarker`, markers
// included when `includeMarkers` is true; empty when either marker is not found.
QString returnMiddle(qint32 start, const QString& source, const QString& startMarker,
                     const QString& endMarker, bool includeMarkers);

// `source` with the `length` characters from position `start` replaced by `newText`; when `start` lies beyond
// the last character, `newText` is appended.
QString replaceMiddle(const QString& source, qint32 start, qint32 length, const QString& newText);

// Whether `name` ends with one of the blank-separated suffixes of `suffixes` (an empty piece matches any
// name).
bool matchesExtension(const QString& name, const QString& suffixes);

bool contains(const QString& text, const QString& part);

// Whether the regular expression `pattern` matches somewhere in `text`; an invalid pattern matches nothing.
bool containsRegex(const QString& text, const QString& pattern);

// The stored text form of a file reference: Base64 of its persistent data in lines of 76 characters; empty
// for no reference or a file that does not exist.
QString asString(const QString& file);

// Resolves a text made by asString, skipping line breaks and blanks; relative data is taken against the
// current folder. Gives the empty text for text that does not decode or resolve. The file need not exist.
QString fromString(const QString& text);

// Whether one of the pieces of `list`, split at every `separator`, equals `item`.
bool inList(const QString& item, const QString& list, const QString& separator);

// "<name>", or "</name>" when `closing` is true.
QString asTag(const QString& name, bool closing);

void inc(qint32& value);

namespace detail {
inline QString keyText(const QString& key) {
    return key;
}
QString keyText(const QVariant& key);
template <std::integral T> QString keyText(T key) {
    return QString::number(key);
}
} // namespace detail

// The keys of a Qt associative container (QMap, QHash) as text, in the container's order, sorted when asked.
template <typename Dictionary>
QStringList getDictionaryKeysAsStringArray(const Dictionary& dictionary, bool sort) {
    QStringList keys;
    keys.reserve(dictionary.size());
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it)
        keys.append(detail::keyText(it.key()));
    if (sort)
        keys.sort();
    return keys;
}

// The empty-cell marker of space-aligned tables.
inline constexpr char16_t emptyCellMarker[] = u"<!--empty-->";

// Lines the tab-separated cells of each row up in columns padded with at least three blanks, writing the
// empty-cell marker for an empty cell. Every row of the result ends with the platform's line ending.
QString tabbedTableToSpacedTable(const QString& table);

// Turns a space-aligned table back into tab-separated cells.
QString spacedTableToTabs(const QString& table);

// An HTML table of a tab-separated or space-aligned table, its "<table>" and "</table>" lines removed.
QString tabbedTableToHTMLTable(const QString& table);

} // namespace vorlLibrary
