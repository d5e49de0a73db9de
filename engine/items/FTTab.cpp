#include "engine/items/FTTab.h"

#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/items/FTItemDocumentServices.h"
#include "engine/items/FTItemSupport.h"
#include "rtf/RTFWriter.h"

#include <pugixml.hpp>

#include <QFont>
#include <QPainter>

#include <cmath>

using namespace FTItemSupport;

FTTab::FTTab(FTControlServices* control, bool newId) : FTObject(control, newId) {
    reset();
}

FTTab::FTTab(FTControlServices* control, const pugi::xml_node& element, bool newId)
    : FTObject(control, element, newId, false) {
    reset();
    decodeXmlTag(element);
}

FTTab::~FTTab() = default;

std::shared_ptr<FTObject> FTTab::clone() const {
    // A copy, never the same tab: paragraph copies, undo snapshots and fragments must not share it.
    auto tab = std::make_shared<FTTab>(parentControl, false);
    copy(*tab);
    tab->tabPosition = tabPosition;
    return tab;
}

QString FTTab::getText(bool) const {
    return QStringLiteral("\t");
}

double FTTab::Ascent(double scale) {
    FTControlServices& c = control();
    return FTUtilities::getStringAscent(c.DefaultFont(), c.DefaultFontSize(), scale, &measurer());
}

double FTTab::Height(double scale) {
    FTControlServices& c = control();
    return FTUtilities::getStringHeight(c.DefaultFont(), c.DefaultFontSize(), scale, &measurer());
}

double FTTab::Width(double scale, double xOffset) {
    // Stops are placed at 72 pixels per inch and the display scale already carries a high-resolution
    // screen's doubling; using the screen's resolution here as well made tabs twice as wide there.
    return std::ceil(tabPosition * 72.0 * scale - xOffset);
}

double FTTab::PartialWidth(int, int, double scale, double xOffset) {
    return Width(scale, xOffset);
}

void FTTab::PaintBackground(QPainter& g, int x, int, int lineLeft, int lineRight, double top,
                            double lineHeight, bool printing, double scale, QRect& selection) {
    const double offset = x - lineLeft - 1;
    int w = 0;
    QColor color;
    if (isSelected()) {
        w = truncated(getWidth(getObjectScale(printing, scale), offset));
        color = getObjectColor();
        selection = QRect(x, truncated(top), w, truncated(lineHeight));
    } else if (useBackgroundColor()) {
        w = truncated(getWidth(getObjectScale(printing, scale), offset));
        color = getBackgroundColor();
    } else {
        return;
    }
    if (lineRight < x + w)
        w = lineRight - x;
    g.setPen(color);
    const int h = truncated(lineHeight);
    if (w > 0 && h > 0)
        g.fillRect(x, truncated(top), w, h, color);
}

void FTTab::PaintForeground(QPainter& g, int x, int baselineY, int lineLeft, int, double, double,
                            bool printing, double scale) {
    const int w = truncated(getWidth(getObjectScale(printing, scale), x - lineLeft - 1));
    drawUnderline(g, w, x, baselineY, printing, scale);
    drawMark(g, w, x, baselineY, printing, scale);
    drawStrikethrough(g, w, x, baselineY, printing, scale);
    FTControlServices& c = control();
    if (c.ShowInvisibles() && !printing) {
        g.setPen(c.InvisiblesColor());
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(std::max(1, static_cast<int>(std::lround(24 * scale))));
        f.setUnderline(false);
        f.setBold(false);
        f.setItalic(false);
        g.setFont(f);
        g.drawText(QPoint(x, baselineY), QStringLiteral("."));
    }
}

void FTTab::getXML(pugi::xml_document& document, pugi::xml_node& parent) {
    pugi::xml_node element = parent.append_child("FTTab");
    getBaseXML(document, element);
}

void FTTab::getRTF(RTFWriter& writer) {
    writer.startGroup();
    FTObject::getRTF(writer);
    writer.setText(QStringLiteral("\t"));
    writer.endGroup();
}

FTMarker::FTMarker(FTControlServices* control, int markerType) : FTObject(control, false), type(markerType) {}

FTMarker::~FTMarker() = default;

std::shared_ptr<FTObject> FTMarker::clone() const {
    // A copy keeps its type: the control finds moved content by the markers' types.
    auto marker = std::make_shared<FTMarker>(parentControl, type);
    copy(*marker);
    return marker;
}
