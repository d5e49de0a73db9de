#pragma once

#include <QLocale>
#include <QString>
#include <QUrl>

// What the update feed says, and the rules that decide what the program does with it. The feed is read by
// plain text search, not parsed as XML: an element's text is used as it stands.
struct UpdateFeed {
    QString currentVersion; // "CurrentVersion"
    QString description;    // "Description"
    bool free = false;      // "Free" reads "Yes", in any letter case
    QUrl downloadUrl;       // "DownloadURLOSX"

    static UpdateFeed read(const QString& page);

    // The text between the first "<name>" and the first "</name>" after it, letter case ignored; empty when
    // either is missing.
    static QString elementText(const QString& page, const QString& name);
};

namespace UpdateRules {

// Orders dotted versions number by number ("1.10.0" is newer than "1.9.9"), below zero when `a` is older,
// zero when equal, above zero when newer. A part counts by the digits it begins with (so "0b" is 0, and a
// text without digits is version 0); missing parts count as 0; numbers of any length compare exactly.
int compareVersions(QStringView a, QStringView b);

// The name to save a download under: the last segment of the URL's path, decoded. Empty unless every part
// of it shows: letters and digits of any script (a letter may carry up to four combining marks), ".", "-",
// "_", "+" and single spaces between the other characters, with an extension of letters and digits after
// the last dot and no dot at the start (which would make it hidden or point at a folder). Characters that
// draw nothing (Hangul fillers, variation selectors, joiners, bidirectional controls), other blanks and
// everything else are refused, and so is a name whose bytes, with the number numberedFileName may add
// (" (1000)"), pass the longest name Linux file systems take (255 bytes).
QString downloadFileName(const QUrl& url);
inline constexpr qsizetype maxFileNameBytes = 255;
inline constexpr qsizetype maxNumberingBytes = 7;

// Whether the program may fetch `download` on the feed's word: over HTTPS always, over plain HTTP only when
// the feed itself came over plain HTTP from the same host.
bool isPermittedDownload(const QUrl& download, const QUrl& feed);

// The download progress count: kilobytes grouped by thousands in `locale`, and no digit at all for 0.
QString kilobytesText(qint64 kilobytes, const QLocale& locale = QLocale());

// "name.ext", then "name (2).ext", "name (3).ext" ...: the `attempt`-th name to try when saving `name`
// next to files that must not be replaced. A ".tar" before the last extension stays with it.
QString numberedFileName(const QString& name, int attempt);

} // namespace UpdateRules
