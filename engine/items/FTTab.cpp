#include "engine/items/FTTab.h"

#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/items/FTItemDocumentServices.h"
#include "engine/items/FTItemSupport.h"
#include "rtf/RTFWriter.h"

#include <pugixml.hpp>

#include <QFont>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <typeinfo>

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
    return cloneTabs(1, count);
}

std::shared_ptr<FTTab> FTTab::cloneTabs(int first, int last) const {
    first = std::clamp(first, 1, count);
    last = std::clamp(last, first, count);
    // A copy, never the same tab: paragraph copies, undo snapshots and fragments must not share it.
    auto tab = std::make_shared<FTTab>(parentControl, false);
    copy(*tab);
    tab->takeIn(last - first);
    for (int k = first; k <= last; ++k)
        tab->setTabPosition(k - first + 1, getTabPosition(k));
    return tab;
}

bool FTTab::canTakeIn(const FTTab& next) const {
    return typeid(*this) == typeid(FTTab) && typeid(next) == typeid(FTTab) && !tag.isValid() &&
           !next.tag.isValid() && doc == next.doc && parentControl == next.parentControl &&
           backgroundColor == next.backgroundColor && textColor == next.textColor &&
           useBackgroundColorFlag == next.useBackgroundColorFlag && marked == next.marked &&
           strikeThrough == next.strikeThrough && underline == next.underline && extras() == next.extras();
}

void FTTab::takeIn(int more) {
    if (more <= 0)
        return;
    // Readers add tabs one by one: the room grows in steps, as a vector's does.
    laterPositions.resize(laterPositions.size() + static_cast<size_t>(more), 0.0);
    count += more;
}

void FTTab::setTabPosition(int tab, double position) {
    if (tab <= 1)
        tabPosition = position;
    else if (tab <= count)
        laterPositions[static_cast<size_t>(tab - 2)] = position;
}

double FTTab::getTabPosition(int tab) const {
    if (tab <= 1)
        return tabPosition;
    return tab <= count ? laterPositions[static_cast<size_t>(tab - 2)] : 0.0;
}

QString FTTab::getText(bool) const {
    return QString(count, QLatin1Char('\t'));
}

QString FTTab::getText(int first, int last) const {
    if (count == 1)
        return QStringLiteral(" ");
    first = std::max(first, 1);
    last = std::min(last, count);
    return QString(std::max(last - first + 1, 1), QLatin1Char(' '));
}

double FTTab::Ascent(double scale) {
    FTControlServices& c = control();
    return FTUtilities::getStringAscent(c.DefaultFont(), c.DefaultFontSize(), scale, &measurer());
}

double FTTab::Height(double scale) {
    FTControlServices& c = control();
    return FTUtilities::getStringHeight(c.DefaultFont(), c.DefaultFontSize(), scale, &measurer());
}

double FTTab::getTabWidth(int tab, double scale, double xOffset) const {
    // Stops are placed at 72 pixels per inch and the display scale already carries a high-resolution
    // screen's doubling; using the screen's resolution here as well made tabs twice as wide there.
    // A tab that starts past its stop (past the last stop there is) takes no room: a negative width would
    // draw what follows it over what stands before it and measure its line shorter than what it holds.
    return std::max(std::ceil(getTabPosition(tab) * 72.0 * scale - xOffset), 0.0);
}

double FTTab::widthOfTabs(int first, int last, double scale, double xOffset) const {
    double x = xOffset;
    for (int k = std::max(first, 1); k <= std::min(last, count); ++k)
        x += getTabWidth(k, scale, x);
    return x - xOffset;
}

double FTTab::Width(double scale, double xOffset) {
    return widthOfTabs(1, count, scale, xOffset);
}

double FTTab::PartialWidth(int first, int last, double scale, double xOffset) {
    // A lone tab is as wide as itself whatever stretch is asked of it.
    if (count == 1)
        return getTabWidth(1, scale, xOffset);
    return widthOfTabs(first, last, scale, xOffset);
}

void FTTab::PaintBackground(QPainter& g, int x, int, int lineLeft, int lineRight, double top,
                            double lineHeight, bool printing, double scale, QRect& selection) {
    // Lines draw the tabs of a longer item one by one (drawTabBackground), each where it stands.
    drawTabBackground(1, g, x, lineLeft, lineRight, top, lineHeight, printing, scale, selection);
}

void FTTab::drawTabBackground(int tab, QPainter& g, int x, int lineLeft, int lineRight, double top,
                              double lineHeight, bool printing, double scale, QRect& selection) {
    const double offset = x - lineLeft - 1;
    int w = 0;
    QColor color;
    FTItemPart part = wholePart();
    if (count > 1) {
        part.first = part.last = tab;
        part.start = part.end = startPosition + tab - 1;
        part.whole = false;
    }
    if (isSelected(part)) {
        w = truncated(getTabWidth(tab, getObjectScale(printing, scale), offset));
        color = getObjectColor();
        selection = QRect(x, truncated(top), w, truncated(lineHeight));
    } else if (useBackgroundColor()) {
        w = truncated(getTabWidth(tab, getObjectScale(printing, scale), offset));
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
    drawTabForeground(1, g, x, baselineY, lineLeft, printing, scale);
}

void FTTab::drawTabForeground(int tab, QPainter& g, int x, int baselineY, int lineLeft, bool printing,
                              double scale) {
    const int w = truncated(getTabWidth(tab, getObjectScale(printing, scale), x - lineLeft - 1));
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
    // Each tab is an element of its own, as it is in every file written before tabs were joined.
    for (int k = 0; k < count; ++k) {
        pugi::xml_node element = parent.append_child("FTTab");
        getBaseXML(document, element);
    }
}

void FTTab::getRTF(RTFWriter& writer) {
    for (int k = 0; k < count; ++k) {
        writer.startGroup();
        FTObject::getRTF(writer);
        writer.setText(QStringLiteral("\t"));
        writer.endGroup();
    }
}

FTMarker::FTMarker(FTControlServices* control, int markerType) : FTObject(control, false), type(markerType) {}

FTMarker::~FTMarker() = default;

std::shared_ptr<FTObject> FTMarker::clone() const {
    // A copy keeps its type: the control finds moved content by the markers' types.
    auto marker = std::make_shared<FTMarker>(parentControl, type);
    copy(*marker);
    return marker;
}
