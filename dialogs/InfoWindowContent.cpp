/*
 * Gathers the content that the information windows show and gives them their common colours and
 * small font.
 */
#include "dialogs/InfoWindowContent.h"

#include "app/ShippedResources.h"

#include <QFont>
#include <QPalette>
#include <QWidget>

#include <algorithm>

InfoWindowContent InfoWindowContent::shipped() {
    // The pictures and the licence are passed as functions, to be loaded when called; version and
    // date are fetched here.
    return {quorvellogotranslarge, devirazedo512,         quorvelauthorlogo,
            markdown_license,      AppVersion::running(), buildDate().date()};
}

namespace InfoWindowStyle {

void paintWhite(QWidget* window) {
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
}

QFont small(const QFont& base) {
    QFont font = base;
    // A font has either a point or a pixel size, the other being -1. 10 points become 9; 7 is the
    // floor.
    if (base.pointSizeF() > 0)
        font.setPointSizeF(std::max(7.0, base.pointSizeF() - 1.0));
    else if (base.pixelSize() > 0)
        font.setPixelSize(std::max(9, base.pixelSize() - 1));
    return font;
}

} // namespace InfoWindowStyle
