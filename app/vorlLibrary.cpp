#include "app/vorlLibrary.h"

#include "engine/foundation/FTUtilities.h"

#include "platform/AtomicSave.h"
#include "platform/FileIO.h"
#include "platform/FileReference.h"
#include "platform/IOFailure.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QVariant>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace vorlLibrary {

namespace {

qint32 s_lastError = 0;
QString s_lastErrorMessage;

// Strict UTF-8: a malformed or truncated sequence is reported, never silently replaced or dropped.
std::optional<QString> decodeUtf8Strictly(QByteArrayView bytes) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Windows Latin 1 maps each byte to one character (the five bytes it leaves undefined to the C1 controls of
// the same code), so no byte is lost; Latin 1 is the fallback should the converter lack it.
QString decodeSingleByte(QByteArrayView bytes) {
    QStringDecoder windowsLatin1("windows-1252", QStringConverter::Flag::Stateless);
    if (windowsLatin1.isValid())
        return windowsLatin1.decode(bytes);
    return QString::fromLatin1(bytes);
}

// The length of the well-formed UTF-8 sequence that starts at `at`, or 0 when none starts there: a stray
// continuation byte, a lead byte short of its continuations, an overlong form, a surrogate or a code beyond
// U+10FFFF.
qsizetype utf8SequenceLength(QByteArrayView bytes, qsizetype at) {
    const auto byte = [bytes](qsizetype i) { return static_cast<uchar>(bytes[i]); };
    const uchar lead = byte(at);
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    uchar low = 0x80;
    uchar high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return 0;
    }
    if (bytes.size() - at < length || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

QChar windowsLatin1Character(uchar byte) {
    static const QString table = [] {
        QByteArray every(256, Qt::Uninitialized);
        for (int i = 0; i < 256; ++i)
            every[i] = static_cast<char>(i);
        return decodeSingleByte(every);
    }();
    return table.size() == 256 ? table.at(byte) : QChar(byte);
}

// Every well-formed UTF-8 sequence is a UTF-8 character and only each byte that is no part of one is read
// as Windows Latin 1: a UTF-8 article with a few curly quotes pasted from an older file keeps its accented
// letters, and a file in a single-byte encoding (no well-formed sequence in it beyond chance) reads the same
// as if it were read whole as Windows Latin 1.
QString decodeUtf8WithStrayBytes(QByteArrayView bytes, TextDecoding& decoding) {
    const qsizetype start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    QString text;
    text.reserve(bytes.size());
    qsizetype runStart = start;
    for (qsizetype i = start; i < bytes.size();) {
        const qsizetype length = utf8SequenceLength(bytes, i);
        if (length > 0) {
            i += length;
            continue;
        }
        text.append(QString::fromUtf8(bytes.sliced(runStart, i - runStart)));
        text.append(windowsLatin1Character(static_cast<uchar>(bytes[i])));
        ++decoding.bytesNotUtf8;
        runStart = ++i;
    }
    text.append(QString::fromUtf8(bytes.sliced(runStart)));
    return text;
}

// A file marked as UTF-16 or UTF-32, with each piece that is no character (a lone half of a surrogate pair,
// a code beyond U+10FFFF, a last unit cut short) read as U+FFFD and counted: the editor then shows what a
// save writes, and the author can be told how much of the file was damaged.
QString decodeMarkedUnicode(QByteArrayView bytes, QStringConverter::Encoding encoding,
                            TextDecoding& decoding) {
    const bool utf32 = encoding == QStringConverter::Utf32LE || encoding == QStringConverter::Utf32BE ||
                       encoding == QStringConverter::Utf32;
    const bool bigEndian = encoding == QStringConverter::Utf32BE || encoding == QStringConverter::Utf16BE;
    const qsizetype unit = utf32 ? 4 : 2;
    const qsizetype end = bytes.size() - bytes.size() % unit;
    const auto unitAt = [&](qsizetype at) {
        char32_t value = 0;
        for (qsizetype i = 0; i < unit; ++i) {
            const char32_t byte = static_cast<uchar>(bytes[at + (bigEndian ? i : unit - 1 - i)]);
            value = (value << 8) | byte;
        }
        return value;
    };
    QString text;
    text.reserve(bytes.size() / unit + 1);
    // The byte-order mark is no part of the text.
    for (qsizetype at = unit; at < end; at += unit) {
        const char32_t code = unitAt(at);
        if (utf32) {
            if (code > 0x10FFFF || QChar::isSurrogate(code)) {
                text.append(QChar::ReplacementCharacter);
                ++decoding.piecesNotUnicode;
            } else {
                text.append(QChar::fromUcs4(code));
            }
            continue;
        }
        if (QChar::isHighSurrogate(code) && at + unit < end && QChar::isLowSurrogate(unitAt(at + unit))) {
            text.append(QChar(char16_t(code)));
            text.append(QChar(char16_t(unitAt(at + unit))));
            at += unit;
        } else if (QChar::isSurrogate(code)) {
            text.append(QChar::ReplacementCharacter);
            ++decoding.piecesNotUnicode;
        } else {
            text.append(QChar(char16_t(code)));
        }
    }
    if (end < bytes.size()) {
        text.append(QChar::ReplacementCharacter);
        ++decoding.piecesNotUnicode;
    }
    return text;
}

QString decodeDocument(QByteArrayView bytes, TextDecoding& decoding) {
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes);
    if (marked && *marked != QStringConverter::Utf8) {
        // A UTF-16 or UTF-32 byte-order mark says plainly how the file is encoded.
        const bool utf32 = *marked == QStringConverter::Utf32 || *marked == QStringConverter::Utf32LE ||
                           *marked == QStringConverter::Utf32BE;
        decoding.otherUnicode = utf32 ? QStringLiteral("UTF-32") : QStringLiteral("UTF-16");
        decoding.format.utf8Mark = true;
        return decodeMarkedUnicode(bytes, *marked, decoding);
    }
    decoding.format.utf8Mark = bytes.startsWith("\xEF\xBB\xBF");
    if (std::optional<QString> text = decodeUtf8Strictly(bytes))
        return *std::move(text);
    return decodeUtf8WithStrayBytes(bytes, decoding);
}

// The line ending most of the text's line ends are, and how many are another.
void takeLineEnds(QStringView text, TextDecoding& decoding) {
    qsizetype counts[3] = {0, 0, 0};
    std::optional<LineEnding> first;
    const qsizetype size = text.size();
    for (qsizetype i = FTUtilities::findControlCharacter(text); i < size;
         i = FTUtilities::findControlCharacter(text, i + 1)) {
        const char16_t c = text[i].unicode();
        if (c != u'\r' && c != u'\n')
            continue;
        LineEnding ending = LineEnding::LF;
        if (c == u'\r') {
            ending = i + 1 < size && text[i + 1] == u'\n' ? LineEnding::CRLF : LineEnding::CR;
            i += ending == LineEnding::CRLF;
        }
        ++counts[int(ending)];
        if (!first)
            first = ending;
    }
    if (!first)
        return;
    LineEnding most = *first;
    for (const LineEnding ending : {LineEnding::LF, LineEnding::CRLF, LineEnding::CR}) {
        if (counts[int(ending)] > counts[int(most)])
            most = ending;
    }
    decoding.format.lineEnding = most;
    decoding.otherLineEnds = counts[0] + counts[1] + counts[2] - counts[int(most)];
}

QString backupCandidate(const QDir& folder, const QString& base, qint32 number, const QString& extension) {
    return folder.filePath(base + u' ' + QString::number(number).rightJustified(3, u'0') + extension);
}

bool isTaken(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ||
           info.isSymLink(); // a dangling link still names something we must not write through
}

} // namespace

QString platformLineEnding() {
#ifdef Q_OS_WIN
    return QStringLiteral("\r\n");
#else
    return QStringLiteral("\n");
#endif
}

QStringView lineEndingText(LineEnding ending) {
    switch (ending) {
    case LineEnding::CRLF:
        return u"\r\n";
    case LineEnding::CR:
        return u"\r";
    case LineEnding::LF:
        break;
    }
    return u"\n";
}

QString convertLineEndings(QStringView text, QStringView lineEnding) {
    QString result;
    result.reserve(text.size());
    qsizetype runStart = 0;
    const qsizetype size = text.size();
    for (qsizetype i = FTUtilities::findControlCharacter(text); i < size;
         i = FTUtilities::findControlCharacter(text, i + 1)) {
        const char16_t c = text[i].unicode();
        if (c != u'\r' && c != u'\n')
            continue;
        result.append(text.mid(runStart, i - runStart));
        result.append(lineEnding);
        if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
            ++i;
        runStart = i + 1;
    }
    result.append(text.mid(runStart));
    return result;
}

FileGlance glanceAt(const QString& file) {
    FileGlance glance;
    const QFileInfo info(file);
    // A pipe or a device is never opened: opening a pipe waits for a writer.
    if (file.isEmpty() || !info.isFile())
        return glance;
    glance.regular = true;
    glance.size = info.size();
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return glance;
    constexpr qint64 firstBytes = 64 * 1024;
    const QByteArray start = in.read(firstBytes);
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(start);
    glance.nulBytes = (!marked || *marked == QStringConverter::Utf8) && start.contains('\0');
    return glance;
}

namespace {

// Most files already end their lines as the platform does: their text is kept, not copied.
QString withPlatformLineEnds(const QString& text) {
    const QString ending = platformLineEnding();
    if (ending == u"\n" && !text.contains(u'\r'))
        return text;
    return convertLineEndings(text, ending);
}

} // namespace

QString readText(const QString& file, const char* encoding, bool* ok, TextDecoding* decoding) {
    if (ok)
        *ok = false;
    if (decoding)
        *decoding = TextDecoding();
    // Only regular files: a pipe or a device would block or never end, and freeze the program.
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return {};

    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        throw IOFailure(in.error(), in.errorString().toStdString());

    TextDecoding taken;
    QString text;
    if (encoding) {
        QStringDecoder decoder(encoding);
        if (!decoder.isValid())
            throw std::invalid_argument(std::string("unknown text encoding: ") + encoding);
        text = decoder.decode(bytes);
    } else {
        text = decodeDocument(bytes, taken);
    }
    if (decoding) {
        takeLineEnds(text, taken);
        *decoding = taken;
    }
    if (ok)
        *ok = true;
    return withPlatformLineEnds(text);
}

QString decodeText(const QByteArray& bytes, TextDecoding* decoding) {
    TextDecoding taken;
    const QString text = decodeDocument(bytes, taken);
    if (decoding) {
        takeLineEnds(text, taken);
        *decoding = taken;
    }
    return withPlatformLineEnds(text);
}

namespace {

// `bytes` of UTF-8 text with every line end (LF, CR LF or CR) turned into `lineEnding`, as convertLineEndings
// does on the text: in UTF-8 both are single bytes that no other character holds. In place where the line
// end becomes a single byte, so that a long text is not copied once more.
void convertLineEndBytes(QByteArray& bytes, QStringView lineEnding) {
    const QByteArray ending = lineEnding.toLatin1();
    const qsizetype size = bytes.size();
    const char* from = bytes.constData();
    if (ending.size() == 1) {
        char* to = bytes.data();
        from = to;
        qsizetype kept = 0;
        for (qsizetype i = 0; i < size; ++i) {
            const char c = from[i];
            if (c == '\r' || c == '\n') {
                to[kept++] = ending[0];
                if (c == '\r' && i + 1 < size && from[i + 1] == '\n')
                    ++i;
            } else {
                to[kept++] = c;
            }
        }
        bytes.truncate(kept);
        return;
    }
    QByteArray converted;
    converted.reserve(size + size / 16);
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = from[i];
        if (c != '\r' && c != '\n')
            continue;
        converted.append(from + runStart, i - runStart);
        converted.append(ending);
        if (c == '\r' && i + 1 < size && from[i + 1] == '\n')
            ++i;
        runStart = i + 1;
    }
    converted.append(from + runStart, size - runStart);
    bytes = std::move(converted);
}

bool writeEncoded(const QString& file, const QString& text, const char* encoding, QStringView lineEnding,
                  bool utf8Mark, QString* failureReason, const AtomicSave::SaveOptions& writing) {
    s_lastError = 0;
    s_lastErrorMessage.clear();
    const auto fail = [&](const QString& reason) {
        s_lastError = -1;
        s_lastErrorMessage = QStringLiteral("Unknown Exception. File not saved.");
        if (failureReason)
            *failureReason = reason;
        return false;
    };

    if (file.isEmpty())
        return fail(QStringLiteral("No file was given."));

    QStringEncoder encoder = encoding
                                 ? QStringEncoder(encoding, QStringConverter::Flag::Stateless)
                                 : QStringEncoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    if (!encoder.isValid())
        return fail(QStringLiteral("Unknown text encoding."));
    const std::optional<QStringConverter::Encoding> named =
        encoding ? QStringConverter::encodingForName(encoding) : QStringConverter::Utf8;
    const QByteArray mark = utf8Mark ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    QByteArray bytes;
    if (named == QStringConverter::Utf8) {
        // The text is encoded once, straight after the mark, and its line ends turned in the bytes: a
        // document's text is not copied again on its way into its file.
        bytes.resize(mark.size() + encoder.requiredSpace(text.size()));
        std::memcpy(bytes.data(), mark.constData(), size_t(mark.size()));
        const char* end = encoder.appendToBuffer(bytes.data() + mark.size(), text);
        bytes.truncate(end - bytes.constData());
        convertLineEndBytes(bytes, lineEnding);
    } else {
        bytes = mark + encoder.encode(convertLineEndings(text, lineEnding));
    }
    // Characters an encoding cannot hold would be lost without a word; the Unicode encodings report only lone
    // surrogates, which no encoding can store, so those are written as replacement characters.
    const bool unicode = named && *named != QStringConverter::Latin1 && *named != QStringConverter::System;
    if (encoder.hasError() && !unicode)
        return fail(QStringLiteral("The text holds characters that the encoding cannot represent."));

    QString reason;
    if (!AtomicSave::writeFile(file, bytes, &reason, writing))
        return fail(reason);
    return true;
}

} // namespace

bool writeText(const QString& file, const QString& text, const char* encoding, bool unixLineEnding,
               QString* failureReason) {
    return writeEncoded(file, text, encoding,
                        unixLineEnding ? QStringView(u"\n") : QStringView(platformLineEnding()), false,
                        failureReason, {});
}

bool writeText(const QString& file, const QString& text, const SaveOptions& options, QString* failureReason) {
    return writeEncoded(file, text, nullptr, lineEndingText(options.format.lineEnding),
                        options.format.utf8Mark, failureReason, options.writing);
}

bool writePrivateText(const QString& file, const QString& text, QString* failureReason) {
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QByteArray bytes = encoder.encode(convertLineEndings(text, platformLineEnding()));
    return writePrivateBytes(file, bytes, failureReason);
}

bool writePrivateBytes(const QString& file, QByteArrayView bytes, QString* failureReason) {
    return AtomicSave::writePrivateFile(file, bytes, failureReason);
}

qint32 lastError() {
    return s_lastError;
}
QString lastErrorMessage() {
    return s_lastErrorMessage;
}

QStringList getLines(const QString& file) {
    const QString text = readText(file);
    if (text.isEmpty())
        return {};
    return text.split(platformLineEnding());
}

std::optional<QStringList> contents(const QString& folder, const QString& filter, bool visibleOnly) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return std::nullopt;

    QDir::Filters filters = QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot;
    if (!visibleOnly)
        filters |= QDir::Hidden;
    const bool wantFolders = contains(filter, QStringLiteral("#folder#"));

    QStringList items;
    const QFileInfoList entries = QDir(folder).entryInfoList(filters, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const bool wanted =
            filter.isEmpty() || matchesExtension(entry.fileName(), filter) || (wantFolders && entry.isDir());
        if (wanted)
            items.append(entry.absoluteFilePath());
    }
    return items;
}

QString returnBackupFile(const QString& folder, const QString& name, qint32 count) {
    if (folder.isEmpty())
        return {};
    if (!QFileInfo::exists(folder))
        FileIO::makeFolders(folder);
    if (!QFileInfo(folder).isDir())
        return {};
    // The name becomes part of a file name: a separator in it would reach outside the folder.
    if (name.contains(u'/') || name.contains(u'\\') || name.contains(QChar(u'\0')))
        return {};

    // Everything before the last dot is the base, so that "a.md" and "b.a.md" keep backups apart.
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot < 0 ? QString() : name.left(dot);
    const QString extension = u'.' + (dot < 0 ? name : name.mid(dot + 1));

    const QDir dir(folder);
    for (qint32 n = 1; n <= count && n > 0; ++n) {
        const QString candidate = backupCandidate(dir, base, n, extension);
        if (!isTaken(candidate))
            return candidate;
    }

    // Every numbered name is taken: reuse the one written longest ago. Only this document's own numbered
    // files qualify; the folder is shared with the backups of other documents.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QString oldest;
    QDateTime oldestTime;
    for (qint32 n = 1; n <= count && n > 0; ++n) {
        const QString candidate = backupCandidate(dir, base, n, extension);
        const QFileInfo info(candidate);
        if (info.isSymLink() || !info.isFile())
            continue;
        const QDateTime modified = info.lastModified().toUTC();
        if (modified >= now)
            continue;
        if (oldest.isEmpty() || modified < oldestTime) {
            oldest = candidate;
            oldestTime = modified;
        }
    }
    return oldest;
}

QString pad(const QString& text, qint32 count) {
    return count < 1 ? QString() : text.repeated(count);
}

QString returnMiddle(qint32 start, const QString& source, const QString& startMarker,
                     const QString& endMarker, bool includeMarkers) {
    const qsizetype from = start > 1 ? start - 1 : 0;
    if (from > source.size())
        return {};
    qsizetype p = source.indexOf(startMarker, from, Qt::CaseInsensitive);
    if (p < 0)
        return {};
    if (!includeMarkers)
        p += startMarker.size();
    qsizetype q = source.indexOf(endMarker, p, Qt::CaseInsensitive);
    if (q < 0)
        return {};
    if (includeMarkers)
        q += endMarker.size();
    return source.mid(p, q - p);
}

QString replaceMiddle(const QString& source, qint32 start, qint32 length, const QString& newText) {
    if (start > source.size())
        return source + newText;
    const qsizetype keep = std::max<qsizetype>(start - 1, 0);
    const qsizetype resume = std::max<qsizetype>(qsizetype(start) - 1 + std::max(length, 0), keep);
    QString result = source.left(keep);
    result.append(newText);
    if (resume < source.size())
        result.append(QStringView(source).mid(resume));
    return result;
}

bool matchesExtension(const QString& name, const QString& suffixes) {
    const QStringList pieces = suffixes.split(u' ');
    for (const QString& piece : pieces) {
        if (name.endsWith(piece, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool contains(const QString& text, const QString& part) {
    return text.contains(part, Qt::CaseInsensitive);
}

bool containsRegex(const QString& text, const QString& pattern) {
    const QRegularExpression expression(pattern);
    return expression.isValid() && expression.match(text).hasMatch();
}

QString asString(const QString& file) {
    if (file.isEmpty() || !QFileInfo::exists(file))
        return {};
    const QByteArray encoded = FileReference::persistentData(file).toBase64();
    QString text;
    text.reserve(encoded.size() + encoded.size() / 76);
    for (qsizetype at = 0; at < encoded.size(); at += 76) {
        if (at > 0)
            text.append(u'\n');
        text.append(QLatin1String(encoded.mid(at, 76)));
    }
    return text;
}

QString fromString(const QString& text) {
    // The preferences file may re-indent the lines of the text, so every kind of blank is skipped.
    QByteArray base64;
    base64.reserve(text.size());
    for (const QChar c : text) {
        if (c.isSpace())
            continue;
        if (c.unicode() > 0x7f)
            return {};
        base64.append(char(c.unicode()));
    }
    const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    return FileReference::resolve(*decoded, QDir::currentPath());
}

bool inList(const QString& item, const QString& list, const QString& separator) {
    const QStringList pieces = list.split(separator);
    for (const QString& piece : pieces) {
        if (piece.compare(item, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString asTag(const QString& name, bool closing) {
    return (closing ? QStringLiteral("</") : QStringLiteral("<")) + name + u'>';
}

// Wraps around rather than overflowing, which would be undefined.
void inc(qint32& value) {
    value = qint32(quint32(value) + 1u);
}

namespace detail {
QString keyText(const QVariant& key) {
    return key.toString();
}
} // namespace detail

} // namespace vorlLibrary
