#include "engine/items/FTItemSupport.h"

#include <pugixml.hpp>

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace FTItemSupport {

QString attribute(const pugi::xml_node& element, const char* key) {
    return QString::fromUtf8(element.attribute(key).value());
}

void setAttribute(pugi::xml_node& element, const char* key, const QString& value) {
    pugi::xml_attribute a = element.attribute(key);
    if (!a)
        a = element.append_attribute(key);
    const QByteArray utf8 = value.toUtf8();
    a.set_value(utf8.constData());
}

QString numberText(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

double leadingNumber(const QString& text) {
    const QByteArray bytes = text.trimmed().toLatin1();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    if (begin != end && *begin == '+')
        ++begin;
    double value = 0;
    const auto result = std::from_chars(begin, end, value);
    if (result.ec != std::errc() || !std::isfinite(value))
        return 0;
    return value;
}

int truncated(double value) {
    if (!(value == value))
        return 0;
    const double t = std::trunc(value);
    if (t >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (t <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(t);
}

QColor withTransparency(const QColor& color, int transparency) {
    QColor c(color.red(), color.green(), color.blue());
    c.setAlpha(255 - std::clamp(transparency, 0, 255));
    return c;
}

} // namespace FTItemSupport
