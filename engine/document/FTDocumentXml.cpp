#include "engine/document/FTDocument.h"
#include "engine/document/FTXmlReadError.h"

#include "engine/foundation/FTCharacterStyle.h"
#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTExceptions.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/foundation/FTParagraphStyle.h"
#include "engine/foundation/FTSegment.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/foundation/FTXmlText.h"
#include "engine/items/FTItemSupport.h"
#include "engine/items/FTObject.h"
#include "engine/items/FTPicture.h"
#include "engine/paragraph/FTItemKinds.h"
#include "engine/paragraph/FTParagraph.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>

namespace {

bool sameName(const pugi::xml_node& node, const char* name) {
    return QString::fromUtf8(node.name()).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

pugi::xml_node firstElement(const pugi::xml_node& parent) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element)
            return child;
    }
    return pugi::xml_node();
}

pugi::xml_node nextElement(const pugi::xml_node& node) {
    for (pugi::xml_node sibling = node.next_sibling(); sibling; sibling = sibling.next_sibling()) {
        if (sibling.type() == pugi::node_element)
            return sibling;
    }
    return pugi::xml_node();
}

int elementCount(const pugi::xml_node& parent) {
    int count = 0;
    for (pugi::xml_node child = firstElement(parent); child; child = nextElement(child))
        ++count;
    return count;
}

// A page length read from outside: a missing or non-numeric value keeps what the document had.
double readLength(const pugi::xml_node& element, const char* key, double current) {
    if (!element.attribute(key))
        return current;
    const double value = FTUtilities::stringToDouble(FTXml::attributeText(element, key), NAN);
    return std::isfinite(value) ? value : current;
}

// Whether a plain picture's "d" text can hold its pixels, in the layout of today or the older one; a
// picture whose data cannot is left out by the reader and costs nothing.
bool pictureDataFits(const pugi::xml_node& item, double width, double height) {
    const std::string_view data = item.attribute("d").value();
    if (data.empty() ||
        !(width >= 1 && height >= 1 && width <= FTPicture::kMaxSide && height <= FTPicture::kMaxSide))
        return false;
    const qint64 padding = data.size() >= 2 && data.substr(data.size() - 2) == "==" ? 2 : data.back() == '=';
    const qint64 bytes = qint64(data.size()) / 4 * 3 - padding;
    const qint64 w = FTItemSupport::truncated(width);
    const qint64 h = FTItemSupport::truncated(height);
    return bytes == w * h * 3 || bytes == (w + 1) * (h + 1) * 3;
}

// What the pictures of an engine XML document will count against the picture budget: plain pictures
// whose data holds their pixels, and any other item that gives a size (an object the host makes from
// its element, which may be a blank picture of that size).
qint64 xmlPicturePixels(const pugi::xml_node& root) {
    qint64 total = 0;
    for (pugi::xml_node list = firstElement(root); list; list = nextElement(list)) {
        if (!sameName(list, "Paragraphs"))
            continue;
        for (pugi::xml_node paragraph = firstElement(list); paragraph; paragraph = nextElement(paragraph)) {
            for (pugi::xml_node item = firstElement(paragraph); item; item = nextElement(item)) {
                if (!item.attribute("w") || !item.attribute("h"))
                    continue;
                const auto number = [&item](const char* key) {
                    return FTItemSupport::leadingNumber(FTItemSupport::attribute(item, key));
                };
                const double width = number("w");
                const double height = number("h");
                if (sameName(item, "FTPicture") && !pictureDataFits(item, width, height))
                    continue;
                total += FTPicture::pixelCost(width, height, number("sw"), number("sh"));
            }
        }
    }
    return total;
}

// Refuses a read whose pictures would take the document beyond its picture budget.
void checkPictureBudget(const pugi::xml_node& root, qint64 allowance) {
    if (xmlPicturePixels(root) > allowance)
        throw FTXmlReadError("the pictures would take the document beyond its budget of " +
                             std::to_string(FTDocument::kMaxPicturePixels) + " pixels");
}

// Parses a text as an engine XML document and checks what every reader relies on, so that a text
// that cannot be read is refused before anything in the document changes.
pugi::xml_node parseEngineXml(const QString& text, pugi::xml_document& document) {
    const QByteArray bytes = text.toUtf8();
    const pugi::xml_parse_result result = document.load_buffer(
        bytes.constData(), static_cast<size_t>(bytes.size()), pugi::parse_default, pugi::encoding_utf8);
    if (!result)
        throw FTXmlReadError(std::string("not well-formed XML: ") + result.description() + " at offset " +
                             std::to_string(result.offset));
    const pugi::xml_node root = document.document_element();
    if (!root || !sameName(root, "root"))
        throw FTXmlReadError("not an engine XML document: the document element is not \"root\"");
    return root;
}

// A paragraph of exactly this kind, whose XML the text writer knows; one of a kind derived from it
// may write differently.
bool isPlainParagraph(const FTParagraph& paragraph) {
    return typeid(paragraph) == typeid(FTParagraph);
}

// About the length of the paragraphs' XML, a little more for plain runs: their text in Base64 and the
// attributes that every paragraph and item writes.
qsizetype xmlLengthEstimate(const FTParagraph& paragraph) {
    return 64 + 160 * qsizetype(paragraph.getItemCount()) + paragraph.getLength() * 3 / 2;
}

void paragraphThroughDom(FTXmlTextWriter& out, FTParagraph& paragraph) {
    pugi::xml_document& document = out.scratchDocument();
    pugi::xml_node element = document.append_child("FTParagraph");
    paragraph.getXML(document, element);
    out.node(element);
}

} // namespace

// ---- hooks: nothing of the engine's own handles them ----

void FTDocument::SaveXML(pugi::xml_document& document, pugi::xml_node root) {}
void FTDocument::LoadXMLItem(pugi::xml_node element) {}
void FTDocument::EndXMLLoad() {}

// ---- writer ----

void FTDocument::createXmlDocument(pugi::xml_document& document, pugi::xml_node& root) {
    document.reset();
    root = document.append_child("root");
    getXMLVersionAttributes(root.append_child("version"));
    getXMLDocumentAttributes(root.append_child("FTDocument"));
    getXMLParagraphStyleAttributes(document, root.append_child("ParagraphStyles"));
    getXMLCharacterStyleAttributes(document, root.append_child("CharacterStyles"));
}

void FTDocument::getXMLVersionAttributes(pugi::xml_node element) const {
    FTXml::setAttribute(element, "c", xmlCreator);
    FTXml::setAttribute(element, "ft", xmlFileType);
    FTXml::setAttribute(element, "fv", xmlFileVersion);
    FTXml::setAttribute(element, "dt", xmlDocumentTag);
}

void FTDocument::getXMLDocumentAttributes(pugi::xml_node element) const {
    FTXml::setAttribute(element, "bm", FTUtilities::doubleToString(margins.bottomMargin));
    FTXml::setAttribute(element, "lm", FTUtilities::doubleToString(margins.leftMargin));
    FTXml::setAttribute(element, "pbc", FTUtilities::colorToString(pageBackgroundColor));
    FTXml::setAttribute(element, "ph", FTUtilities::doubleToString(docMargins.pageHeight));
    FTXml::setAttribute(element, "pw", FTUtilities::doubleToString(docMargins.pageWidth));
    FTXml::setAttribute(element, "rm", FTUtilities::doubleToString(margins.rightMargin));
    FTXml::setAttribute(element, "tm", FTUtilities::doubleToString(margins.topMargin));
}

void FTDocument::getXMLParagraphStyleAttributes(pugi::xml_document& document, pugi::xml_node element) const {
    if (!defaultParagraphStyle)
        throw FTNilObjectError("FTDocument::getXMLParagraphStyleAttributes: no default paragraph style");
    pugi::xml_node first = element.append_child("FTParagraphStyle");
    defaultParagraphStyle->getXML(first);
    defaultParagraphStyle->getXMLTagData(first);
    for (const auto& [key, style] : paragraphStyles) {
        pugi::xml_node child = element.append_child("FTParagraphStyle");
        style->getXML(child);
        style->getXMLTagData(child);
    }
}

void FTDocument::getXMLCharacterStyleAttributes(pugi::xml_document& document, pugi::xml_node element) const {
    for (const auto& [id, style] : characterStyles) {
        pugi::xml_node child = element.append_child("FTCharacterStyle");
        style->getXML(child);
        style->getXMLTagData(child);
    }
}

void FTDocument::writeParagraphs(pugi::xml_document& document, pugi::xml_node root,
                                 const std::vector<FTParagraph*>& list) {
    pugi::xml_node container = root.append_child("Paragraphs");
    for (FTParagraph* paragraph : list) {
        pugi::xml_node element = container.append_child("FTParagraph");
        paragraph->getXML(document, element);
    }
    getXMLTagData(root);
}

QString FTDocument::xmlText(const pugi::xml_document& document) {
    return FTItemSupport::savedText(document);
}

QString FTDocument::getXMLThroughDom() {
    pugi::xml_document document;
    pugi::xml_node root;
    createXmlDocument(document, root);
    std::vector<FTParagraph*> list;
    for (const auto& paragraph : paragraphs)
        list.push_back(paragraph.get());
    writeParagraphs(document, root, list);
    SaveXML(document, root);
    return xmlText(document);
}

QString FTDocument::getXMLThroughDom(const FTInsertionOffset& start, const FTInsertionOffset& end) {
    pugi::xml_document document;
    pugi::xml_node root;
    createXmlDocument(document, root);
    const std::unique_ptr<FTSegment> segment = getSegment(start, end);
    std::vector<FTParagraph*> list;
    for (int i = 0; i < segment->getNumberOfParagraphs(); ++i)
        list.push_back(segment->getParagraph(i)->asParagraph());
    writeParagraphs(document, root, list);
    return xmlText(document);
}

void FTDocument::startXmlText(FTXmlTextWriter& out) {
    pugi::xml_document head;
    pugi::xml_node root;
    createXmlDocument(head, root);
    out.declaration();
    out.startElement("root");
    out.tagOf(*this);
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling())
        out.node(child);
    out.startElement("Paragraphs");
}

QString FTDocument::getXML() {
    prepareRuns(0, getParagraphCount() - 1);
    // Replace All keeps the whole text twice as its undo record, so the paragraphs go straight to text.
    // A subclass's SaveXML hook and overrides expect the DOM: a subclass keeps that way.
    if (typeid(*this) != typeid(FTDocument))
        return getXMLThroughDom();
    FTXmlTextWriter out;
    qsizetype estimate = 4096;
    for (const auto& paragraph : paragraphs)
        estimate += xmlLengthEstimate(*paragraph);
    out.reserve(estimate);
    startXmlText(out);
    for (const auto& paragraph : paragraphs) {
        if (isPlainParagraph(*paragraph)) {
            paragraph->optimizeParagraph();
            paragraph->writeXml(out);
        } else {
            paragraphThroughDom(out, *paragraph);
        }
    }
    out.endElement();
    out.endElement();
    return out.takeText();
}

QString FTDocument::getXML(const FTInsertionOffset& start, const FTInsertionOffset& end) {
    if (typeid(*this) != typeid(FTDocument))
        return getXMLThroughDom(start, end);
    FTXmlTextWriter out;
    writeXml(out, start, end);
    return out.takeText();
}

QByteArray FTDocument::getXMLBytes(const FTInsertionOffset& start, const FTInsertionOffset& end) {
    if (typeid(*this) != typeid(FTDocument))
        return getXMLThroughDom(start, end).toUtf8();
    FTXmlTextWriter out(FTXmlTextWriter::Output::Utf8);
    writeXml(out, start, end);
    return out.takeUtf8();
}

void FTDocument::writeXml(FTXmlTextWriter& out, const FTInsertionOffset& start,
                          const FTInsertionOffset& end) {
    qsizetype estimate = 4096;
    for (int i = std::max(start.paragraph, 0); i <= std::min(end.paragraph, getParagraphCount() - 1); ++i)
        estimate += xmlLengthEstimate(*paragraphs[static_cast<size_t>(i)]);
    out.reserve(estimate);
    startXmlText(out);
    visitSegment(start, end, [&out](const FTParagraph& paragraph, int first, int last, bool whole) {
        // A paragraph that its copy would write alike is written as it stands, without the copy.
        if (whole && isPlainParagraph(paragraph) && paragraph.copyIsInNormalForm()) {
            paragraph.writeXml(out);
            return;
        }
        // The copy the segment would hold: an end paragraph is cut, and the cut is copied again.
        const std::shared_ptr<FTParagraphServices> copy =
            whole ? paragraph.cloneParagraph() : paragraph.cloneParagraph(first, last)->cloneParagraph();
        FTParagraph& written = *copy->asParagraph();
        if (isPlainParagraph(written)) {
            written.optimizeParagraph();
            written.writeXml(out);
        } else {
            paragraphThroughDom(out, written);
        }
    });
    out.endElement();
    out.endElement();
}

QString FTDocument::getSelectedXML(FTInsertionOffset& start, FTInsertionOffset& end) {
    if (isSelected()) {
        getSelectionRange(start, end);
        return getXML(start, end);
    }
    start = getInsertionOffset();
    end = getInsertionOffset();
    return QString();
}

// ---- reader ----

void FTDocument::setXML(const QString& text) {
    if (text.trimmed().isEmpty()) {
        clearParagraphs();
        addNewParagraph(nullptr);
        return;
    }
    pugi::xml_document document;
    const pugi::xml_node root = parseEngineXml(text, document);
    for (pugi::xml_node child = firstElement(root); child; child = nextElement(child)) {
        if (sameName(child, "ParagraphStyles") && !firstElement(child))
            throw FTXmlReadError("a \"ParagraphStyles\" element without a default paragraph style");
    }
    // The document's own pictures go with it.
    checkPictureBudget(root,
                       pictureBudgetExemptions > 0 ? std::numeric_limits<qint64>::max() : kMaxPicturePixels);

    clearParagraphs();
    try {
        parentControl->callXmlDecodeTag(FTXml::attributeText(root, "tg"), *this);
        for (pugi::xml_node child = firstElement(root); child; child = nextElement(child)) {
            if (sameName(child, "version"))
                xmlHandleVersion(child);
            else if (sameName(child, "FTDocument"))
                xmlHandleDocument(child);
            else if (sameName(child, "ParagraphStyles"))
                xmlHandleParagraphStyle(child);
            else if (sameName(child, "CharacterStyles"))
                xmlHandleCharacterStyle(child);
            else if (sameName(child, "Paragraphs"))
                xmlHandleAddParagraphs(child);
            else
                LoadXMLItem(child);
        }
    } catch (...) {
        // Whatever failed, the document keeps a paragraph to type into.
        clearParagraphs();
        addNewParagraph(nullptr);
        throw;
    }
    // A document without paragraph elements still needs the one paragraph every document has.
    if (paragraphs.empty())
        addNewParagraph(nullptr);
    EndXMLLoad();
    insertionPoint->setInsertionPoint(0, 0, false, false);
}

void FTDocument::xmlHandleVersion(pugi::xml_node element) {
    setXMLCreator(FTXml::attributeText(element, "c"));
    setXMLFileType(FTXml::attributeText(element, "ft"));
    setXMLFileVersion(FTXml::attributeText(element, "fv"));
    setXMLDocumentTag(FTXml::attributeText(element, "dt"));
}

void FTDocument::xmlHandleDocument(pugi::xml_node element) {
    margins.bottomMargin = readLength(element, "bm", margins.bottomMargin);
    margins.leftMargin = readLength(element, "lm", margins.leftMargin);
    pageBackgroundColor =
        FTUtilities::stringToColor(FTXml::attributeText(element, "pbc"), QColor(255, 255, 255));
    docMargins.pageHeight = readLength(element, "ph", docMargins.pageHeight);
    docMargins.pageWidth = readLength(element, "pw", docMargins.pageWidth);
    margins.rightMargin = readLength(element, "rm", margins.rightMargin);
    margins.topMargin = readLength(element, "tm", margins.topMargin);
}

void FTDocument::xmlHandleParagraphStyle(pugi::xml_node element) {
    const pugi::xml_node first = firstElement(element);
    if (!first)
        throw FTXmlReadError("a \"ParagraphStyles\" element without a default paragraph style");
    paragraphStyles.clear();
    auto style = std::make_shared<FTParagraphStyle>(parentControl, first);
    // The default paragraph style is id 0 wherever it comes from: paragraphs made from nothing
    // carry that id.
    style->setId(0);
    defaultParagraphStyle = style;
    parentControl->callXmlDecodeTag(FTXml::attributeText(first, "tg"), *style);
    for (pugi::xml_node child = nextElement(first); child; child = nextElement(child)) {
        auto registered = std::make_shared<FTParagraphStyle>(parentControl, child);
        addParagraphStyle(registered);
        parentControl->callXmlDecodeTag(FTXml::attributeText(child, "tg"), *registered);
    }
}

void FTDocument::xmlHandleCharacterStyle(pugi::xml_node element) {
    characterStyles.clear();
    for (pugi::xml_node child = firstElement(element); child; child = nextElement(child)) {
        auto style = std::make_shared<FTCharacterStyle>(parentControl, child);
        addCharacterStyle(style);
        parentControl->callXmlDecodeTag(FTXml::attributeText(child, "tg"), *style);
    }
}

void FTDocument::xmlHandleAddParagraphs(pugi::xml_node element) {
    for (pugi::xml_node child = firstElement(element); child; child = nextElement(child)) {
        FTParagraph* paragraph = addNewParagraph(nullptr);
        paragraph->addXmlNode(child);
    }
}

void FTDocument::insertXml(const QString& text, bool takeAttributesIfSingle, bool takeAttributesAlways) {
    if (text.isEmpty())
        return;
    if (insertionPoint->getCurrentParagraph()) {
        // Read the whole text first: a paste of something that is not engine XML must leave the
        // selection it was meant to replace.
        pugi::xml_document document;
        const pugi::xml_node root = parseEngineXml(text, document);
        checkPictureBudget(root, getPictureAllowance());
        if (isSelected())
            deleteSelected();
        parentControl->callXmlDecodeTag(FTXml::attributeText(root, "tg"), *this);
        // The caret passes through every paragraph that goes in: the control hears of one move, to
        // where it ends up.
        insertionPoint->holdReports();
        try {
            for (pugi::xml_node child = firstElement(root); child; child = nextElement(child)) {
                if (sameName(child, "Paragraphs"))
                    xmlHandleInsertParagraphs(child, takeAttributesIfSingle, takeAttributesAlways);
            }
        } catch (...) {
            insertionPoint->releaseReports(false);
            throw;
        }
        insertionPoint->releaseReports();
        // Content that brings a page break to the first paragraph gets the empty paragraph in
        // front of it now rather than at the next composition, so that the caret and whatever
        // the caller records after the insertion already count that paragraph.
        checkFirstParagraph();
    }
    markDirtyParagraphsForSpellCheck();
}

void FTDocument::xmlHandleInsertParagraphs(pugi::xml_node element, bool takeAttributesIfSingle,
                                           bool takeAttributesAlways) {
    pugi::xml_node child = firstElement(element);
    if (!child)
        return;
    int offset = 0;
    FTParagraph* paragraph = caretParagraph(offset);
    if (!paragraph)
        return;
    const bool several = elementCount(element) >= 2;
    bool takeAttributes = takeAttributesAlways;
    if (!takeAttributes)
        takeAttributes = several ? offset == 0 : takeAttributesIfSingle;
    // A first paragraph without text that goes in before existing text becomes a paragraph of its
    // own with its own run, which typing there takes; the run must not stay behind in the text
    // that moves down.
    std::shared_ptr<FTObject> emptyRun = several ? emptyRunOf(child) : nullptr;
    int inserted = 0;
    if (emptyRun && paragraph->getLength() > 0) {
        pugi::xml_document bare;
        pugi::xml_node attributesOnly = bare.append_copy(child);
        while (attributesOnly.first_child())
            attributesOnly.remove_child(attributesOnly.first_child());
        inserted = paragraph->insertXmlNode(attributesOnly, offset, takeAttributes);
    } else {
        emptyRun.reset();
        inserted = paragraph->insertXmlNode(child, offset, takeAttributes);
    }
    int caret = offset + inserted;
    insertionPoint->setInsertionPoint(paragraph, caret, false, false);
    FTParagraph* head = paragraph;
    for (child = nextElement(child); child; child = nextElement(child)) {
        paragraph = insertNewParagraph(paragraph, caret);
        if (emptyRun && head->getLength() == 0) {
            head->setOnlyItem(emptyRun);
        }
        emptyRun.reset();
        inserted = paragraph->insertXmlNode(child, 0, true);
        caret = inserted;
        insertionPoint->setInsertionPoint(paragraph, caret, false, false);
    }
}

std::shared_ptr<FTObject> FTDocument::emptyRunOf(pugi::xml_node element) const {
    const int styleId = defaultParagraphStyle ? defaultParagraphStyle->getId() : 0;
    FTParagraph fragment(parentControl, -1, styleId);
    fragment.addXmlNode(element);
    if (fragment.getLength() != 0 || fragment.getItemCount() != 1 ||
        !FTItemKinds::isRun(*fragment.getItem(0)))
        return nullptr;
    return fragment.getItem(0)->clone();
}

void FTDocument::appendFTC(FTControlServices* control) {
    if (!control || !control->getDoc())
        throw FTNilObjectError("FTDocument::appendFTC: no document to append");
    if (getParagraphCount() == 0)
        return;
    // The other document goes at the end, not in place of a selection.
    if (isSelected()) {
        setSelectionRange();
        setResizePicture();
    }
    const int last = getParagraphCount() - 1;
    setInsertionPoint(last, getParagraph(last)->getLength(), false);
    insertXml(control->getDoc()->getXML(), true, true);
}

// ---- fragments ----

template <class Visit>
void FTDocument::walkSegment(const FTInsertionOffset& start, const FTInsertionOffset& end,
                             Visit&& visit) const {
    if (start.compare(end) >= 0)
        return;
    const FTParagraph* first = getParagraph(start.paragraph);
    const FTParagraph* last = getParagraph(end.paragraph);
    if (!first || !last)
        return;
    if (first->getId() == last->getId()) {
        visit(*first, start.offset + 1, end.offset, false);
        return;
    }
    visit(*first, start.offset + 1, first->getLength(), false);
    for (int i = first->getAbsoluteIndex() + 1; i < getParagraphCount(); ++i) {
        const FTParagraph* paragraph = paragraphs[static_cast<size_t>(i)].get();
        if (paragraph->getId() == last->getId())
            break;
        visit(*paragraph, 1, paragraph->getLength(), true);
    }
    visit(*last, 1, end.offset, false);
}

template <class Visit>
void FTDocument::visitSegment(const FTInsertionOffset& start, const FTInsertionOffset& end,
                              Visit&& visit) const {
    if (start.compare(end) < 0 && getParagraph(start.paragraph) && getParagraph(end.paragraph))
        prepareRuns(start.paragraph, end.paragraph);
    walkSegment(start, end, std::forward<Visit>(visit));
}

std::unique_ptr<FTSegment> FTDocument::getSegment(const FTInsertionOffset& start,
                                                  const FTInsertionOffset& end) const {
    auto segment = std::make_unique<FTSegment>();
    visitSegment(start, end, [&segment](const FTParagraph& paragraph, int first, int last, bool whole) {
        if (whole)
            segment->addParagraph(&paragraph);
        else
            segment->addParagraph(&paragraph, first, last);
    });
    return segment;
}

std::vector<FTParagraph*> FTDocument::segmentParagraphs(const FTInsertionOffset& start,
                                                        const FTInsertionOffset& end,
                                                        std::vector<std::shared_ptr<FTParagraph>>& cuts) {
    std::vector<FTParagraph*> list;
    visitSegment(start, end, [&](const FTParagraph& paragraph, int first, int last, bool whole) {
        if (whole || (first <= 1 && last >= paragraph.getLength())) {
            // One of this document's own paragraphs, handed out as it is by the walk.
            list.push_back(const_cast<FTParagraph*>(&paragraph));
            return;
        }
        cuts.push_back(paragraph.clone(first, last));
        list.push_back(cuts.back().get());
    });
    return list;
}

std::unique_ptr<FTDocument> FTDocument::clone(FTControlServices* control, const FTInsertionOffset& start,
                                              const FTInsertionOffset& end,
                                              std::vector<int>& unprepared) const {
    std::unique_ptr<FTDocument> copy = cloneFrame(control);
    unprepared.clear();
    // A cut paragraph's runs come from its whole text: the two ends have theirs before they are cut.
    if (start.compare(end) < 0) {
        prepareRuns(start.paragraph, start.paragraph);
        prepareRuns(end.paragraph, end.paragraph);
    }
    walkSegment(start, end, [&](const FTParagraph& paragraph, int first, int last, bool whole) {
        if (whole && paragraph.isDirty())
            unprepared.push_back(copy->getParagraphCount());
        copy->adoptCopy(whole ? paragraph.clone() : paragraph.clone(first, last), control);
    });
    return copy;
}

void FTDocument::insertSegment(FTSegment& segment) {
    segment.setParent(parentControl);
    // The fragment travels as the XML of its paragraphs, written with this document's head, the way
    // a paste of it would arrive; no scratch document or window is needed for that.
    pugi::xml_document document;
    pugi::xml_node root;
    createXmlDocument(document, root);
    pugi::xml_node container = root.append_child("Paragraphs");
    if (segment.getNumberOfParagraphs() == 0) {
        FTParagraph empty(parentControl, -1, defaultParagraphStyle ? defaultParagraphStyle->getId() : 0);
        pugi::xml_node element = container.append_child("FTParagraph");
        empty.getXML(document, element);
    }
    for (int i = 0; i < segment.getNumberOfParagraphs(); ++i) {
        // Writing normalises a paragraph; the fragment's own paragraphs stay as they are.
        const FTParagraphPtr copy = segment.getParagraph(i)->asParagraph()->clone();
        pugi::xml_node element = container.append_child("FTParagraph");
        copy->getXML(document, element);
    }
    markDirtyParagraphsForSpellCheck();
    insertXml(xmlText(document), false, false);
}
