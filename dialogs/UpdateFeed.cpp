#include "dialogs/UpdateFeed.h"

#include <QList>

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
    if (name.isEmpty() || name.startsWith(u'.'))
        return {};
    for (const char32_t c : name.toUcs4()) {
        if (c == u'/' || c == u'\\')
            return {};
        // Invisible characters make a name read as another in "Download Complete!": a right-to-left override
        // before "gpj.exe" shows a program as a picture, and a line separator splits the name in two.
        switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return {};
        default:
            break;
        }
    }
    return name;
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
