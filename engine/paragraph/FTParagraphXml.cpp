#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTParagraphStyle.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/items/FTItemSupport.h"
#include "engine/items/FTPicture.h"
#include "engine/items/FTStyleRun.h"
#include "engine/items/FTTab.h"
#include "engine/paragraph/FTItemKinds.h"
#include "engine/paragraph/FTParagraph.h"
#include "engine/paragraph/FTParagraphDocumentServices.h"
#include "engine/paragraph/FTTabStop.h"
#include "rtf/RTFUtilities.h"
#include "rtf/RTFWriter.h"

#include <QStringList>

#include <pugixml.hpp>

#include <cmath>
#include <typeinfo>

using namespace FTItemKinds;
using FTItemSupport::attribute;
using FTItemSupport::numberText;
using FTItemSupport::setAttribute;

namespace {

const QColor kWhite(255, 255, 255);

// A length read from outside: anything that is not a finite number counts as 0.
double readLength(const pugi::xml_node& element, const char* key) {
    const double value = FTItemSupport::leadingNumber(attribute(element, key));
    return std::isfinite(value) ? value : 0.0;
}

bool sameName(const pugi::xml_node& node, const char* name) {
    return QString::fromUtf8(node.name()).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// One "type:position" entry of a tab-stop list. False for an entry that names no stop.
bool parseTabStop(const QString& entry, int& type, double& position) {
    const int colon = static_cast<int>(entry.indexOf(QLatin1Char(':')));
    if (colon < 0)
        return false;
    const QString typeText = entry.left(colon).trimmed();
    int next = static_cast<int>(entry.indexOf(QLatin1Char(':'), colon + 1));
    const QString positionText =
        (next < 0 ? entry.mid(colon + 1) : entry.mid(colon + 1, next - colon - 1)).trimmed();
    bool typeOk = false;
    bool positionOk = false;
    const double typeValue = typeText.toDouble(&typeOk);
    position = positionText.toDouble(&positionOk);
    if (!typeOk || !positionOk || !std::isfinite(typeValue) || !std::isfinite(position))
        return false;
    type = FTItemSupport::truncated(typeValue);
    return true;
}

} // namespace

void FTParagraph::getXML(pugi::xml_document& document, pugi::xml_node& element) {
    optimizeParagraph();
    FTXmlElementAttributes attributes(element);
    writeAttributes(attributes);
    for (const auto& item : items)
        item->getXML(document, element);
    getXMLTagData(element);
}

void FTParagraph::writeAttributes(FTXmlAttributes& out) const {
    if (pa->afterParagraphSpace != 0)
        out.number("as", pa->afterParagraphSpace);
    if (pa->beforeParagraphSpace != 0)
        out.number("bs", pa->beforeParagraphSpace);
    out.number("ls", pa->lineSpacing);
    out.integer("a", pa->alignment);
    if (pa->leftMargin != 0)
        out.number("lm", pa->leftMargin);
    if (pa->rightMargin != 0)
        out.number("rm", pa->rightMargin);
    if (pa->backgroundColor.rgb() != kWhite.rgb())
        out.color("bc", pa->backgroundColor);
    if (pa->firstIndent != 0)
        out.number("fi", pa->firstIndent);
    if (pa->pageBreak)
        out.flag("pb", true);
    if (const auto style = documentParagraphStyle(pa->paragraphStyle))
        out.text("ps", style->getStyleName());
    // Only the paragraph's own stops: the document's defaults it is composed with are not written.
    QStringList entries;
    for (const auto& stop : tabStopList())
        entries << QString::number(stop->getTabType()) + QLatin1Char(':') + numberText(stop->getTabStop());
    if (!entries.isEmpty())
        out.text("ts", entries.join(QLatin1Char(' ')));
}

void FTParagraph::writeXml(FTXmlTextWriter& out) const {
    out.startElement("FTParagraph");
    writeAttributes(out);
    // The tag is the last attribute, as getXML adds it after the items.
    out.tagOf(*this);
    for (const auto& item : items) {
        const std::type_info& kind = typeid(*item);
        if (kind == typeid(FTStyleRun)) {
            out.startElement("FTStyleRun");
            static_cast<const FTStyleRun&>(*item).writeRunAttributes(out);
            out.endElement();
        } else if (kind == typeid(FTTab)) {
            // An element for each tab of a row.
            for (int k = static_cast<const FTTab&>(*item).getTabCount(); k > 0; --k) {
                out.startElement("FTTab");
                item->writeBaseAttributes(out);
                out.endElement();
            }
        } else {
            // Pictures, markers and the host's objects, and any kind derived from a run or a tab,
            // write through their own getXML.
            out.itemThroughDom(*item);
        }
    }
    out.endElement();
}

bool FTParagraph::copyIsInNormalForm() const {
    // The copy would hold copies of these items; runs and tabs write as their copies do, and a copy of
    // a run is never saved, so any empty run of the copy may be dropped.
    const int count = getItemCount();
    if (count == 0)
        return false;
    for (const auto& item : items) {
        const std::type_info& kind = typeid(*item);
        if (kind != typeid(FTStyleRun) && kind != typeid(FTTab))
            return false;
    }
    const auto runAt = [this, count](int index) -> const FTStyleRun* {
        if (index < 0 || index >= count || typeid(*items[index]) != typeid(FTStyleRun))
            return nullptr;
        return static_cast<const FTStyleRun*>(items[index].get());
    };
    for (int index = 0; index < count; ++index) {
        const FTStyleRun* run = runAt(index);
        if (!run)
            continue;
        const FTStyleRun* previous = runAt(index - 1);
        const FTStyleRun* next = runAt(index + 1);
        // Neighbouring runs of one style would become one.
        if (next && next->isSameStyle(*run))
            return false;
        // The empty runs optimizeParagraph drops: there are no pictures beside them here.
        if (run->getLength() == 0 &&
            emptyRunDropped(*run, previous, next, false, false, index == 0, index == count - 1))
            return false;
    }
    return true;
}

void FTParagraph::addXMLParagraphAttributes(const pugi::xml_node& element) {
    // Values from outside are held to what the setters allow: a paragraph read from a file must be
    // one the program itself could have made. A missing line spacing means single spacing.
    pa.change([&element](FTUtilities::ParagraphAttributes& values) {
        values.afterParagraphSpace = readLength(element, "as");
        values.beforeParagraphSpace = readLength(element, "bs");
        const double spacing = element.attribute("ls") ? readLength(element, "ls") : 1.0;
        values.lineSpacing = spacing > 0 ? spacing : 1.0;
    });
    setAlignment(FTItemSupport::truncated(readLength(element, "a")));
    FTParagraphDocumentServices* document = paragraphDocument();
    pa.change([&element, document](FTUtilities::ParagraphAttributes& values) {
        values.leftMargin = std::max(readLength(element, "lm"), 0.0);
        values.rightMargin = std::max(readLength(element, "rm"), 0.0);
        values.firstIndent = readLength(element, "fi");
        if (document) {
            if (const auto style = document->getParagraphStyleByName(attribute(element, "ps")))
                values.paragraphStyle = style->getId();
        }
        values.backgroundColor = FTUtilities::stringToColor(attribute(element, "bc"), kWhite);
        values.pageBreak = FTUtilities::stringToBoolean(attribute(element, "pb"));
    });
    reset();
}

void FTParagraph::addXMLTabstops(const pugi::xml_node& element) {
    const QString value = attribute(element, "ts").trimmed();
    std::vector<FTSharedTabStops::Entry> stops;
    // Entries that name no stop (empty, without a colon, not numbers) are left out.
    if (!value.isEmpty()) {
        for (const QString& entry : value.split(QLatin1Char(' '))) {
            int type = 0;
            double position = 0.0;
            if (parseTabStop(entry, type, position))
                stops.push_back(FTSharedTabStops::Entry{type, position});
        }
    }
    setTabStops(stops);
}

FTParagraph::ItemPtr FTParagraph::makeItemFromXml(const pugi::xml_node& child) const {
    if (sameName(child, "FTStyleRun"))
        return std::make_shared<FTStyleRun>(parentControl, child, true);
    if (sameName(child, "FTPicture")) {
        try {
            return std::make_shared<FTPicture>(parentControl, child, true);
        } catch (const FTPictureDataError&) {
            return nullptr;
        }
    }
    if (sameName(child, "FTTab"))
        return std::make_shared<FTTab>(parentControl, child, true);
    return parentControl ? parentControl->callXmlObjectCreate(child) : nullptr;
}

void FTParagraph::addXmlNode(const pugi::xml_node& element) {
    addXMLParagraphAttributes(element);
    if (parentControl)
        parentControl->callXmlDecodeTag(attribute(element, "tg"), *this);
    addXMLTabstops(element);
    ItemList made;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        if (ItemPtr item = makeItemFromXml(child))
            made.push_back(item);
        else if (parentControl)
            parentControl->callUnrecognizedXmlObject(child);
    }
    // A paragraph without characters holds only its placeholder run; the element's own items take
    // its place, so that an empty paragraph keeps the attributes its run was written with.
    if (!made.empty() && getLength() == 0)
        clearItems(-1);
    for (const auto& item : made)
        addObject(item);
    if (items.empty())
        addObjectFast(newParagraphStyleRun());
    makeDirty();
    updatePositions(false);
}

int FTParagraph::insertXmlNode(const pugi::xml_node& element, int offset, bool takeAttributes) {
    if (takeAttributes)
        addXMLParagraphAttributes(element);
    if (getLength() == 0)
        clearItems(-1);
    if (parentControl)
        parentControl->callXmlDecodeTag(attribute(element, "tg"), *this);
    // The tab stops are paragraph attributes: they change only when the attributes are taken.
    if (takeAttributes)
        addXMLTabstops(element);
    ItemList made;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        if (ItemPtr item = makeItemFromXml(child))
            made.push_back(item);
        else if (parentControl)
            parentControl->callUnrecognizedXmlObject(child);
    }
    // Only what enters the paragraph counts: the caller moves the caret by this many characters.
    const bool allowPictures = picturesAllowed();
    int inserted = 0;
    for (const auto& item : made) {
        if (!isPicture(*item) || allowPictures)
            inserted += item->getLength();
    }
    insertObjects(offset, made);
    return inserted;
}

void FTParagraph::getRTF(RTFWriter& writer) {
    writer.newParagraph();
    if (pa->pageBreak)
        writer.setPageBreak();
    if (pa->paragraphStyle > 0) {
        if (const auto style = documentParagraphStyle(pa->paragraphStyle))
            writer.setParagraphStyle(style->getStyleName());
    }
    switch (pa->alignment) {
    case AlignmentLeft:
        writer.setAlignment(RTFUtilities::RTFAlignLeft);
        break;
    case AlignmentCenter:
        writer.setAlignment(RTFUtilities::RTFAlignCenter);
        break;
    case AlignmentRight:
        writer.setAlignment(RTFUtilities::RTFAlignRight);
        break;
    default:
        break;
    }
    writer.setBeforeSpace(pa->beforeParagraphSpace);
    writer.setAfterSpace(pa->afterParagraphSpace);
    writer.setLineSpacing(pa->lineSpacing);
    writer.setLeftMargin(pa->leftMargin);
    writer.setRightMargin(pa->rightMargin);
    writer.setFirstIndent(pa->firstIndent);
    writer.setParagraphBackgroundColor(pa->backgroundColor);
    for (const auto& stop : tabStopList())
        writer.addTabStop(stop->getTabStop());
    if (getLength() == 0 && !items.empty()) {
        if (FTStyleRun* run = asRun(items.front())) {
            const int size = run->fontSize();
            writer.setFont(run->font());
            writer.setFontSize(size);
            if (run->bold)
                writer.setBold();
            if (run->italic)
                writer.setItalic();
            if (run->strikeThrough)
                writer.setStrikeThrough();
            if (run->underline)
                writer.setUnderline();
            if (run->scriptLevel < 0)
                writer.setSubscript(size);
            else if (run->scriptLevel > 0)
                writer.setSuperscript(size);
        }
    }
    for (const auto& item : items)
        item->getRTF(writer);
}
