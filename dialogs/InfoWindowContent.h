#pragma once

#include "dialogs/AppVersion.h"

#include <QImage>
#include <QString>

#include <functional>

class QFont;
class QWidget;

// What the About box and the splash screen show: the shipped pictures and licence page, the version and the
// build date. Each window reads it once, while it is built; tests hand in their own.
struct InfoWindowContent {
    std::function<QImage()> magazineLogo; // "quorvel-logo-trans-large.png"
    std::function<QImage()> appIcon;      // "devira zedo512.png"
    std::function<QImage()> authorLogo;   // "quorvel-author-logo.png"
    std::function<QString()> licence;     // "markdown_license.html"
    AppVersion version;
    QDate built;

    // The program's own: the files of its resources folder, its version and its build date.
    static InfoWindowContent shipped();
};

namespace InfoWindowStyle {
// White window, black text, as both windows are drawn.
void paintWhite(QWidget* window);
// The desktop's small variant of `base`.
QFont small(const QFont& base);
} // namespace InfoWindowStyle
