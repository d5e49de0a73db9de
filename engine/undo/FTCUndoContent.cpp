/*
 * Replays changes of ranges: replaced content, paragraph attributes, a deleted selection and a
 * paste. A step typically selects what the document holds now, deletes it, inserts the stored XML
 * of the other state at the recorded start and selects the result, so the stored ends have to
 * match the document. The deletion differs: it moves whole paragraphs in and out of the document
 * and keeps XML just for the cut ends.
 */
#include "engine/undo/FTCUndoContent.h"
#include "engine/undo/FTCUndoParagraphAttributes.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/foundation/FTParagraphStyle.h"
#include "engine/items/FTObject.h"
#include "engine/paragraph/FTParagraph.h"

#include <pugixml.hpp>

#include <algorithm>
#include <utility>

using FTCUndoParagraphAttributes::attributesAt;
using FTCUndoParagraphAttributes::setAttributesAt;

namespace {

bool sameName(const pugi::xml_node& node, const char* name) {
    return QString::fromUtf8(node.name()).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// The end of the range that a fragment of engine XML covers when it stands at start: its
// paragraphs' count and the length of its last paragraph. Unset when the text cannot be read.
FTInsertionOffset fragmentEnd(FTDocument& document, const FTInsertionOffset& start, const QString& xml) {
    FTInsertionOffset end;
    end.clear();
    const QByteArray bytes = xml.toUtf8();
    pugi::xml_document parsed;
    // A failed parse returns the cleared position, which tells the caller to keep the end it has.
    if (!parsed.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()), pugi::parse_default,
                            pugi::encoding_utf8))
        return end;
    pugi::xml_node last;
    int count = 0;
    for (pugi::xml_node child = parsed.document_element().first_child(); child;
         child = child.next_sibling()) {
        if (child.type() != pugi::node_element || !sameName(child, "Paragraphs"))
            continue;
        // The count runs on across all matching containers, and last ends up as the final
        // paragraph of the fragment.
        for (pugi::xml_node p = child.first_child(); p; p = p.next_sibling()) {
            if (p.type() != pugi::node_element)
                continue;
            last = p;
            ++count;
        }
    }
    if (count == 0)
        return end;
    const auto style = document.getDefaultParagraphStyle();
    // A scratch paragraph reads the last paragraph's XML, so that its length is counted as the
    // engine counts it.
    FTParagraph scratch(document.parentControl, -1, style ? style->getId() : 0);
    scratch.addXmlNode(last);
    const int length = scratch.getLength();
    // A lone paragraph continues the one it starts in: from paragraph 3, offset 5, a length of 4
    // ends at offset 9.
    if (count == 1)
        return FTInsertionOffset(&document, start.paragraph, start.offset + length, false);
    // Three paragraphs from paragraph 3 end in paragraph 5, at the last one's own length, without
    // the start offset.
    return FTInsertionOffset(&document, start.paragraph + count - 1, length, length == 0);
}

} // namespace

// ---- content ----

FTCUndoContent::FTCUndoContent(FTCUndoManager* manager, const QString& name, const FTInsertionOffset& start,
                               const FTInsertionOffset& endBefore, const FTInsertionOffset& endAfter,
                               const QString& before, const QString& after)
    : FTCUndoBase(manager, name), newContent(after), originalContent(before) {
    startPosition = start.clone();
    endPosition = endBefore.clone();
    newEndPosition = endAfter.clone();
}

void FTCUndoContent::readEnds() {
    if (endsRead)
        return;
    // Set before reading, so that an attempt that yields no end is not repeated at each replay.
    endsRead = true;
    // The XML itself tells how far each state reaches, whatever range the caller passed for it.
    if (doc) {
        const FTInsertionOffset beforeEnd = fragmentEnd(*doc, startPosition, originalContent);
        if (beforeEnd.isSet())
            endPosition = beforeEnd;
        const FTInsertionOffset afterEnd = fragmentEnd(*doc, startPosition, newContent);
        if (afterEnd.isSet())
            newEndPosition = afterEnd;
    }
}

void FTCUndoContent::aboutToReplay(bool undoing) {
    // The ends come first, because the base captures empty runs over spans computed from them.
    readEnds();
    FTCUndoBase::aboutToReplay(undoing);
}

void FTCUndoContent::changeContent(const QString& xml, const FTInsertionOffset& currentEnd,
                                   const FTInsertionOffset& resultEnd) {
    FTDocument& d = document();
    // currentEnd bounds what the document holds now, resultEnd what the XML will cover. Swapping
    // them would delete too little or too much when the two states differ in length.
    d.selectSegment(startPosition, currentEnd);
    d.deleteSelected();
    d.deselectAll();
    d.setInsertionPoint(startPosition, false);
    // The fragment's paragraphs carry the attributes of their state, a lone one included.
    d.insertXml(xml, true, false);
    d.selectSegment(startPosition, resultEnd);
}

FTCUndoBase::Span FTCUndoContent::spanBefore() const {
    return {startPosition.paragraph, endPosition.paragraph};
}

FTCUndoBase::Span FTCUndoContent::spanAfter() const {
    return {startPosition.paragraph, newEndPosition.paragraph};
}

void FTCUndoContent::undo() {
    readEnds();
    changeContent(originalContent, newEndPosition, endPosition);
}

void FTCUndoContent::redo() {
    readEnds();
    changeContent(newContent, endPosition, newEndPosition);
}

// ---- paragraphs ----

FTCUndoParagraph::FTCUndoParagraph(FTCUndoManager* manager, const QString& name,
                                   const FTInsertionOffset& start, const FTInsertionOffset& end)
    : FTCUndoBase(manager, name) {
    FTDocument& d = document();
    startPosition = start.clone();
    // The range is widened to whole paragraphs, from offset 0 of the first to the full length of
    // the last, and the same two positions then serve both states.
    startPosition.offset = 0;
    startPosition.bias = true;
    endPosition = end.clone();
    const FTParagraph* last = d.getParagraph(endPosition.paragraph);
    endPosition.offset = last ? last->getLength() : 0;
    endPosition.bias = false;
    originalContent = d.getXML(startPosition, endPosition);
    originalAttributes = attributesNow();
    madeBeforeChange = true;
    takeRunsBefore(startPosition.paragraph, endPosition.paragraph);
}

std::vector<FTUtilities::ParagraphAttributes> FTCUndoParagraph::attributesNow() const {
    std::vector<FTUtilities::ParagraphAttributes> list;
    // Entry 0 belongs to the start paragraph; changeContent relies on this order to hand the
    // attributes back by index.
    for (int i = startPosition.paragraph; i <= endPosition.paragraph; ++i)
        list.push_back(attributesAt(document(), i));
    return list;
}

FTCUndoBase::Span FTCUndoParagraph::spanBefore() const {
    return {startPosition.paragraph, endPosition.paragraph};
}

FTCUndoBase::Span FTCUndoParagraph::spanAfter() const {
    // Without new content there is nothing to replay, so the empty span keeps an undo from
    // capturing runs.
    return completed ? Span{startPosition.paragraph, endPosition.paragraph} : Span{0, -1};
}

void FTCUndoParagraph::setNewContent() {
    // This reads the same range as the constructor did, so the change in between must keep the
    // paragraph count and the last paragraph's length.
    newContent = document().getXML(startPosition, endPosition);
    newAttributes = attributesNow();
    completed = true;
}

void FTCUndoParagraph::changeContent(const QString& xml,
                                     const std::vector<FTUtilities::ParagraphAttributes>& attributes) {
    FTDocument& d = document();
    d.selectSegment(startPosition, endPosition);
    d.deleteSelected();
    d.deselectAll();
    d.setInsertionPoint(startPosition, false);
    d.insertXml(xml, true, false);
    // The attributes follow the XML, since the paragraphs must stand at their indices first.
    for (size_t i = 0; i < attributes.size(); ++i)
        setAttributesAt(d, startPosition.paragraph + static_cast<int>(i), attributes[i]);
    d.selectSegment(startPosition, endPosition);
}

void FTCUndoParagraph::undo() {
    if (completed)
        changeContent(originalContent, originalAttributes);
}

void FTCUndoParagraph::redo() {
    if (completed)
        changeContent(newContent, newAttributes);
}

// ---- deletion of a selection ----

FTCUndoDelete::FTCUndoDelete(FTCUndoManager* manager, const QString& name, const FTInsertionOffset& start,
                             const FTInsertionOffset& end)
    : FTCUndoBase(manager, name) {
    startPosition = start.clone();
    endPosition = end.clone();
    FTDocument& d = document();
    // Attributes and empty runs are taken before takeWholeParagraphs, while endPosition still
    // names the last paragraph; afterwards that paragraph has moved up.
    firstPa = attributesAt(d, startPosition.paragraph);
    lastPa = attributesAt(d, endPosition.paragraph);
    madeBeforeChange = true;
    takeRunsBefore(startPosition.paragraph, endPosition.paragraph, startPosition.paragraph + 1,
                   endPosition.paragraph - 1);
    takeWholeParagraphs();
    content = d.getXML(startPosition, cutEnd());
}

FTInsertionOffset FTCUndoDelete::cutEnd() const {
    FTInsertionOffset end = endPosition.clone();
    // For a range from paragraph 2 to 6, paragraphs 3 to 5 are out and the last one stands at 3;
    // for a range within paragraph 2 the minimum stays 2.
    end.paragraph = std::min(end.paragraph, startPosition.paragraph + 1);
    return end;
}

void FTCUndoDelete::takeWholeParagraphs() {
    const int first = startPosition.paragraph + 1;
    // From 2 to 6 gives first 3 and count 3. A range within one paragraph gives -1 and one over
    // two neighbours 0; neither holds a whole paragraph.
    const int count = endPosition.paragraph - first;
    if (count <= 0)
        return;
    FTDocument& d = document();
    // A range that reaches outside the document would take the wrong paragraphs, so this throws
    // before any is moved.
    if (startPosition.paragraph < 0 || endPosition.paragraph >= d.getParagraphCount())
        throw FTCUndoReplayError("FTCUndoDelete: the document no longer holds the deleted paragraphs");
    wholeParagraphs = d.takeParagraphs(first, count);
}

FTCUndoBase::Span FTCUndoDelete::spanBefore() const {
    return {startPosition.paragraph, endPosition.paragraph};
}

FTCUndoBase::Span FTCUndoDelete::spanAfter() const {
    return {startPosition.paragraph, startPosition.paragraph};
}

void FTCUndoDelete::undo() {
    FTDocument& d = document();
    d.deselectAll();
    d.setInsertionPoint(startPosition, false);
    // The caret passes the cut ends and moves down with the whole paragraphs: the control hears of one move.
    FTInsertionPoint& caret = *d.getInsertionPoint();
    caret.holdReports();
    try {
        d.insertXml(content, false, false);
    } catch (...) {
        caret.releaseReports(false);
        // The history goes with the failure; the text the record held stays with the document.
        if (!wholeParagraphs.empty())
            d.putParagraphs(std::min(startPosition.paragraph + 1, d.getParagraphCount()),
                            std::exchange(wholeParagraphs, {}));
        throw;
    }
    // The whole paragraphs go back in front of the last one, where the caret stands after the cut ends.
    if (!wholeParagraphs.empty())
        d.putParagraphs(d.getInsertionOffset().paragraph, std::exchange(wholeParagraphs, {}));
    caret.releaseReports();
    // endPosition names the right paragraph again now that the whole ones are back, so the
    // selection and the attributes below can use it as recorded.
    d.selectSegment(startPosition, endPosition);
    setAttributesAt(d, startPosition.paragraph, firstPa);
    setAttributesAt(d, endPosition.paragraph, lastPa);
    // What went back in is composed again (the whole paragraphs as they went in); the paragraphs after
    // it are only moved down.
    for (const int i : {startPosition.paragraph, endPosition.paragraph}) {
        if (FTParagraph* paragraph = d.getParagraph(i))
            paragraph->makeDirty();
    }
}

void FTCUndoDelete::redo() {
    FTDocument& d = document();
    // Out first, so that nothing the selection's change sets off (a count of the text) reads them.
    takeWholeParagraphs();
    // With the whole paragraphs out, the selection reaches to cutEnd, for example paragraph 3 in
    // place of 6.
    d.selectSegment(startPosition, cutEnd());
    d.deleteSelected();
}

// ---- paste ----

FTCUndoPaste::FTCUndoPaste(const QString& name, FTCUndoManager* manager, const FTInsertionOffset& start,
                           const FTInsertionOffset& end, const FTInsertionOffset& newOffset,
                           const QString& selected, const QString& inserted,
                           const FTUtilities::ParagraphAttributes& firstPa,
                           const std::shared_ptr<FTObject>& emptyRun)
    : FTCUndoBase(manager, name), emptyRun(emptyRun ? emptyRun->clone() : nullptr), firstPa(firstPa),
      newContent(inserted), newOffset(newOffset.clone()), selectedContent(selected) {
    startPosition = start.clone();
    endPosition = end.clone();
}

FTCUndoBase::Span FTCUndoPaste::spanBefore() const {
    // Without replaced content the state before covers the start paragraph alone.
    const int last =
        selectedContent.isEmpty() || !endPosition.isSet() ? startPosition.paragraph : endPosition.paragraph;
    return {startPosition.paragraph, last};
}

FTCUndoBase::Span FTCUndoPaste::spanAfter() const {
    return {startPosition.paragraph, newOffset.paragraph};
}

void FTCUndoPaste::undo() {
    FTDocument& d = document();
    d.selectSegment(startPosition, newOffset);
    d.deleteSelected();
    d.deselectAll();
    d.setInsertionPoint(startPosition, false);
    if (FTParagraph* paragraph = d.getParagraph(startPosition.paragraph)) {
        // The paste can have changed the start paragraph's attributes, so the recorded ones go
        // back before any replaced content does.
        paragraph->setParagraphAttributes(firstPa);
        // The run goes back only into a paragraph without text, and as a clone, so that the record
        // can undo again.
        if (emptyRun && paragraph->getLength() == 0) {
            paragraph->setOnlyItem(emptyRun->clone());
        }
        paragraph->makeDirty();
    }
    if (!selectedContent.isEmpty()) {
        d.insertXml(selectedContent, true, true);
        d.selectSegment(startPosition, endPosition);
    }
    // The registries go back last, once the pasted content is out; redo restores its own before
    // inserting.
    if (registries)
        registries->first.restoreTo(d);
}

void FTCUndoPaste::redo() {
    FTDocument& d = document();
    d.deselectAll();
    if (!selectedContent.isEmpty()) {
        d.selectSegment(startPosition, endPosition);
        // The replaced selection has to be out before the insertion, or newOffset would not mark
        // the end of the inserted content.
        d.deleteSelected();
        d.deselectAll();
    }
    d.setInsertionPoint(startPosition, false);
    // The styles the content came with are registered before it goes in again.
    if (registries)
        registries->second.restoreTo(d);
    // The inserted content's first paragraph carries the attributes the paste left there.
    d.insertXml(newContent, true, true);
    d.selectSegment(startPosition, newOffset);
}
