/*
 * Turns the version numbers fixed at build time and the compile date into label texts. running()
 * packs the build's macros into a value and shortText() formats it; both label functions go
 * through one helper and differ only in the separator. They take the date as an argument, and
 * buildDate() supplies the program's own.
 */
#include "dialogs/AppVersion.h"

#include <array>
#include <cstring>

// The build sets these from the project's version; a bare compile still gets a well-formed version.
#ifndef QUORVEL_VERSION_MAJOR
#define QUORVEL_VERSION_MAJOR 0
#endif
#ifndef QUORVEL_VERSION_MINOR
#define QUORVEL_VERSION_MINOR 0
#endif
#ifndef QUORVEL_VERSION_PATCH
#define QUORVEL_VERSION_PATCH 0
#endif
#ifndef QUORVEL_RELEASE_STAGE
// Code 0 is Development, so a compile that defines none of these reads "0.0.0d".
#define QUORVEL_RELEASE_STAGE 0
#endif

AppVersion AppVersion::running() {
    return {QUORVEL_VERSION_MAJOR, QUORVEL_VERSION_MINOR, QUORVEL_VERSION_PATCH, QUORVEL_RELEASE_STAGE};
}

QString AppVersion::shortText() const {
    QString text = QString::number(major) + u'.' + QString::number(minor) + u'.' + QString::number(bugFix);
    switch (stage) {
    case Development:
        text += u'd';
        break;
    case Alpha:
        text += u'a';
        break;
    case Beta:
        text += u'b';
        break;
    // Final and any code outside the enum add no letter.
    default:
        break;
    }
    return text;
}

// Parsed at the first call and kept. The date moves only when this source is compiled again, so an
// incremental build can show an older one.
QDateTime buildDate() {
    // __DATE__ is "Mmm dd yyyy" with a blank before a one-digit day, in English whatever the locale; the
    // compiler takes it from SOURCE_DATE_EPOCH in a reproducible build.
    static const QDateTime built = [] {
        static constexpr std::array<const char*, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        const char* date = __DATE__;
        // For "Mar  5 2024" the match at index 2 gives month 3, the two characters from 4 are " 5"
        // and trim to 5, and the year starts at 7.
        int month = 1;
        for (std::size_t i = 0; i < months.size(); ++i)
            if (std::strncmp(date, months[i], 3) == 0)
                month = static_cast<int>(i) + 1;
        const QString text = QString::fromLatin1(date);
        const int day = text.mid(4, 2).trimmed().toInt();
        const int year = text.mid(7, 4).toInt();
        const QTime time = QTime::fromString(QString::fromLatin1(__TIME__), QStringLiteral("HH:mm:ss"));
        return QDateTime(QDate(year, month, day), time);
    }();
    return built;
}

namespace {

QString versionAndDate(const AppVersion& version, const QString& separator, QDate built) {
    return QStringLiteral("Version ") + version.shortText() + separator +
           built.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

QString aboutVersionText(const AppVersion& version, QDate built) {
    return versionAndDate(version, QStringLiteral("\n"), built);
}

QString splashVersionText(const AppVersion& version, QDate built) {
    return versionAndDate(version, QStringLiteral(" \u2014 "), built);
}
