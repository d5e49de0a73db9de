/*
 * Collects paragraph copies in a vector of shared pointers, so later changes to the source
 * paragraphs do not reach the fragment, and hands them out by index or moves them to another
 * control.
 */
#include "engine/foundation/FTSegment.h"

#include "engine/foundation/FTExceptions.h"
#include "engine/foundation/FTModelServices.h"

#include <string>

void FTSegment::addParagraph(const FTParagraphServices* paragraph) {
    if (!paragraph)
        throw FTNilObjectError("FTSegment::addParagraph: no paragraph");
    items.push_back(paragraph->cloneParagraph());
}

void FTSegment::addParagraph(const FTParagraphServices* paragraph, int first, int last) {
    if (!paragraph)
        throw FTNilObjectError("FTSegment::addParagraph: no paragraph");
    // The cut copy is temporary: addParagraph clones it again, and that second copy is the one
    // kept.
    const std::shared_ptr<FTParagraphServices> cut = paragraph->cloneParagraph(first, last);
    addParagraph(cut.get());
}

std::shared_ptr<FTParagraphServices> FTSegment::getParagraph(int index) const {
    if (index < 0 || index >= getNumberOfParagraphs())
        throw FTOutOfRangeError("FTSegment::getParagraph: index " + std::to_string(index));
    return items[static_cast<size_t>(index)];
}

void FTSegment::setParent(FTControlServices* control) {
    for (const auto& paragraph : items)
        paragraph->setParent(control);
}
