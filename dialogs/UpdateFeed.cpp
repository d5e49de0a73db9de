#include "dialogs/UpdateFeed.h"

#include <QFile>
#include <QList>

#include <algorithm>
#include <iterator>
#include <utility>

UpdateFeed UpdateFeed::read(const QString& page) {
    UpdateFeed feed;
    // Feeds are written by hand and indented: the blanks around a value are not part of it.
    feed.currentVersion = elementText(page, QStringLiteral("CurrentVersion")).trimmed();
    feed.description = elementText(page, QStringLiteral("Description")).trimmed();
    feed.free = elementText(page, QStringLiteral("Free")).trimmed().compare(u"yes", Qt::CaseInsensitive) == 0;
    feed.downloadUrl = QUrl(elementText(page, QStringLiteral("DownloadURLOSX")).trimmed());
    return feed;
}

QString UpdateFeed::elementText(const QString& page, const QString& name) {
    const QString open = u'<' + name + u'>';
    const QString close = QStringLiteral("</") + name + u'>';
    const qsizetype start = page.indexOf(open, 0, Qt::CaseInsensitive);
    if (start < 0)
        return {};
    const qsizetype from = start + open.size();
    const qsizetype end = page.indexOf(close, from, Qt::CaseInsensitive);
    if (end < 0)
        return {};
    return page.mid(from, end - from);
}

namespace UpdateRules {

namespace {

// Each part as its leading digits without leading zeros, so that part values compare as digit strings.
QList<QStringView> versionParts(QStringView version) {
    QList<QStringView> parts;
    for (QStringView part : version.trimmed().split(u'.')) {
        qsizetype digits = 0;
        while (digits < part.size() && part[digits].isDigit() && part[digits].unicode() < 128)
            ++digits;
        QStringView number = part.first(digits);
        while (!number.isEmpty() && number.front() == u'0')
            number = number.sliced(1);
        parts.append(number);
    }
    return parts;
}

// Unicode's default-ignorable code points: a renderer draws nothing for them, yet some are letters (the
// Hangul fillers are of the same category as any Hangul syllable) or combining marks (variation selectors).
bool isDefaultIgnorable(char32_t c) {
    static constexpr std::pair<char32_t, char32_t> ranges[] = {
        {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C}, {0x115F, 0x1160}, {0x17B4, 0x17B5},
        {0x180B, 0x180F},   {0x200B, 0x200F},   {0x202A, 0x202E}, {0x2060, 0x206F}, {0x3164, 0x3164},
        {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3},
        {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
    };
    return std::any_of(std::begin(ranges), std::end(ranges),
                       [c](const auto& range) { return c >= range.first && c <= range.second; });
}

bool isLetter(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
        return !isDefaultIgnorable(c);
    default:
        return false;
    }
}

bool isDigit(char32_t c) {
    return QChar::category(c) == QChar::Number_DecimalDigit;
}

bool isMark(char32_t c) {
    const QChar::Category category = QChar::category(c);
    return (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining) &&
           !isDefaultIgnorable(c);
}

// Enough for the vowel signs, tone marks and points that letters of any script take; a tower of marks
// draws over the text around it.
constexpr int maxMarksPerLetter = 4;

// Whether every part of `name` shows in "Download Complete!" as what it is: a blank filler or a run of
// spaces would push a real extension out of sight ("update.pdf" + fillers + ".exe"), and a right-to-left
// override would turn it around ("photo" + override + "gpj.exe" reads "photoexe.jpg").
bool isVisibleName(const QString& name) {
    if (name.isEmpty() || name.startsWith(u'.') || name.startsWith(u' ') || name.endsWith(u' '))
        return false;
    char32_t previous = 0;
    int marks = -1; // marks on the letter just before; -1 when no letter is
    for (const char32_t c : name.toUcs4()) {
        if (isLetter(c)) {
            marks = 0;
        } else if (isMark(c)) {
            if (marks < 0 || ++marks > maxMarksPerLetter)
                return false;
        } else if (isDigit(c) || c == u'.' || c == u'-' || c == u'_' || c == u'+' ||
                   (c == u' ' && previous != u' ')) {
            marks = -1;
        } else {
            return false;
        }
        previous = c;
    }
    // The extension says what opens the file, so it must be there and plain to see.
    const QString extension = name.mid(name.lastIndexOf(u'.') + 1);
    if (!name.contains(u'.') || extension.isEmpty())
        return false;
    const QList<uint> extensionCharacters = extension.toUcs4();
    return std::all_of(extensionCharacters.begin(), extensionCharacters.end(),
                       [](char32_t c) { return isLetter(c) || isDigit(c) || isMark(c); });
}

} // namespace

int compareVersions(QStringView a, QStringView b) {
    const QList<QStringView> left = versionParts(a);
    const QList<QStringView> right = versionParts(b);
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const QStringView x = i < left.size() ? left[i] : QStringView();
        const QStringView y = i < right.size() ? right[i] : QStringView();
        if (x.size() != y.size())
            return x.size() < y.size() ? -1 : 1;
        if (const int order = x.compare(y); order != 0)
            return order < 0 ? -1 : 1;
    }
    return 0;
}

QString downloadFileName(const QUrl& url) {
    // The segment is cut from the encoded path and decoded afterwards, so that an encoded slash or backslash
    // stays in the name and gets it refused.
    const QString path = url.path(QUrl::FullyEncoded);
    const QString name = QUrl::fromPercentEncoding(path.mid(path.lastIndexOf(u'/') + 1).toUtf8());
    // The file takes its name only once the whole download is in: a name the folder cannot hold is refused
    // before a byte is fetched.
    if (QFile::encodeName(name).size() + maxNumberingBytes > maxFileNameBytes)
        return {};
    return isVisibleName(name) ? name : QString();
}

bool isPermittedDownload(const QUrl& download, const QUrl& feed) {
    if (!download.isValid() || download.host().isEmpty())
        return false;
    const QString scheme = download.scheme().toLower();
    if (scheme == u"https")
        return true;
    // Anyone on the path can swap a plain HTTP file, so the feed only vouches for one when it came the same
    // way from the same host: an HTTPS feed would otherwise lend its trust to a file nobody protected.
    return scheme == u"http" && feed.scheme().compare(u"http", Qt::CaseInsensitive) == 0 &&
           download.host().compare(feed.host(), Qt::CaseInsensitive) == 0;
}

QString kilobytesText(qint64 kilobytes, const QLocale& locale) {
    if (kilobytes == 0)
        return {};
    QLocale grouped = locale;
    grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
    return grouped.toString(kilobytes);
}

QString numberedFileName(const QString& name, int attempt) {
    if (attempt <= 1)
        return name;
    qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0) {
        const qsizetype tar = name.lastIndexOf(QStringLiteral(".tar."), -1, Qt::CaseInsensitive);
        if (tar > 0 && tar + 4 == dot)
            dot = tar;
    } else {
        dot = name.size();
    }
    return name.left(dot) + QStringLiteral(" (") + QString::number(attempt) + u')' + name.mid(dot);
}

} // namespace UpdateRules
