#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// The running program's version: the build's version numbers and release stage, fixed when it is built.
struct AppVersion {
    // Release stage codes; any code above Beta is a final release.
    enum Stage { Development = 0, Alpha = 1, Beta = 2, Final = 3 };

    int major = 0;
    int minor = 0;
    int bugFix = 0;
    int stage = Final;

    // The version this program was built as (the project's version and the configured release stage).
    static AppVersion running();

    // "2.1.0b": the three numbers in plain decimal joined by dots, then the stage letter ("d", "a", "b",
    // nothing for a final release).
    QString shortText() const;
};

// When this program was built (the compiler's date and time of the translation unit that holds it).
QDateTime buildDate();

// The About box's version label: "Version 2.1.0b", a line end, then the build date as YYYY-MM-DD.
QString aboutVersionText(const AppVersion& version, QDate built);
// The splash screen's version label: "Version 2.1.0b — 2024-05-01" on one line.
QString splashVersionText(const AppVersion& version, QDate built);
