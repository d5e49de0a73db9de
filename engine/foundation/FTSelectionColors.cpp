#include "engine/foundation/FTSelectionColors.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace {

double luminance(const QColor& c) {
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

QColor opaque(const QColor& c) {
    return QColor(c.red(), c.green(), c.blue());
}

} // namespace

namespace FTSelectionColors {

QColor getFill(bool focused) {
    if (!focused)
        return QColor(218, 218, 218);
    return opaque(QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight));
}

QColor getTextOver(const QColor& fill, bool focused) {
    const QColor offered = opaque(QGuiApplication::palette().color(
        focused ? QPalette::Active : QPalette::Inactive, QPalette::HighlightedText));
    if (getContrast(offered, fill) >= kLeastContrast)
        return offered;
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    return getContrast(black, fill) >= getContrast(white, fill) ? black : white;
}

double getContrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace FTSelectionColors
