#include "engine/foundation/FTSelectionColors.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <optional>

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
    // Every run a paint draws asks again, over the same fill: the contrasts (powers of each channel) are
    // worked out once for a pair of colours. The answer depends on their channels alone.
    struct Answer {
        QRgb offered = 0;
        QRgb fill = 0;
        QColor text;
    };
    thread_local std::optional<Answer> last;
    if (last && last->offered == offered.rgb() && last->fill == fill.rgb())
        return last->text;
    QColor text = offered;
    if (getContrast(offered, fill) < kLeastContrast) {
        const QColor black(0, 0, 0);
        const QColor white(255, 255, 255);
        text = getContrast(black, fill) >= getContrast(white, fill) ? black : white;
    }
    last = Answer{offered.rgb(), fill.rgb(), text};
    return text;
}

double getContrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace FTSelectionColors
