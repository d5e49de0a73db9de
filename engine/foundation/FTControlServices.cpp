/*
 * Default answers for a control that overrides nothing: coordinates pass through as page 0,
 * lookups and object creation report nothing found, and cursor changes go through the virtual
 * setMouseCursor, which does nothing until a control overrides it.
 */
#include "engine/foundation/FTControlServices.h"

#include "engine/foundation/FTTextMeasurer.h"

#include <QPainter>
#include <QPen>
#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>

FTControlServices::~FTControlServices() = default;

void FTControlServices::convertDisplayToPageCoordinates(int x, int y, int& page, int& pageX,
                                                        int& pageY) const {
    page = 0;
    pageX = x;
    pageY = y;
}

// The outputs stay untouched, so a caller may read them only after a true answer.
bool FTControlServices::findPictureCoordinates(FTPicture* picture, FTPage*& page, int& x, int& y) const {
    return false;
}

QString FTControlServices::checkFontName(const QString& name) const {
    const QString trimmed = name.trimmed();
    // The match is case-sensitive and made after trimming: " System " becomes Arial, while
    // "system" is returned as it is.
    if (trimmed.isEmpty() || trimmed == QLatin1String("System") || trimmed == QLatin1String("SmallSystem"))
        return QStringLiteral("Arial");
    return trimmed;
}

void FTControlServices::setHandleCursor(int handle) {
    switch (handle) {
    case 7:
        setMouseCursor(Qt::SizeVerCursor);
        break;
    case 8:
        setMouseCursor(Qt::SizeFDiagCursor);
        break;
    case 5:
        setMouseCursor(Qt::SizeHorCursor);
        break;
    // An unlisted code keeps the current cursor; it does not reset it to the arrow.
    default:
        break;
    }
}

const FTTextMeasurer& FTControlServices::getTextMeasurer() const {
    return FTTextMeasurer::program();
}

void FTControlServices::drawMisspelledIndicator(QPainter& g, int x1, int y1, int x2, int y2) {
    // The indicator is a pen one pixel wide and two high; Qt pens are square, so a horizontal
    // stroke is drawn as a band two pixels high. The painter keeps the colour.
    const QColor colour(255, 127, 127);
    g.setPen(QPen(colour, 1));
    if (y1 == y2) {
        // Both end pixels count, in either order: x1 = 14 and x2 = 10 fill 5 pixels from 10.
        g.fillRect(std::min(x1, x2), y1, std::abs(x2 - x1) + 1, 2, colour);
        return;
    }
    // A slanted line gets its height from a second stroke one pixel lower.
    g.drawLine(x1, y1, x2, y2);
    g.drawLine(x1, y1 + 1, x2, y2 + 1);
}

std::shared_ptr<FTObject> FTControlServices::callXmlObjectCreate(pugi::xml_node element) {
    return nullptr;
}

void FTControlServices::callUnrecognizedXmlObject(pugi::xml_node element) {}
