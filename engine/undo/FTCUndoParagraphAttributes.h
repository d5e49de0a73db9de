#pragma once

#include "engine/document/FTDocument.h"
#include "engine/paragraph/FTParagraph.h"

// Records that replace a range keep the attributes of the paragraphs at its ends, because putting the
// range's XML back merges into those paragraphs and would otherwise leave them with the inserted ones'.
namespace FTCUndoParagraphAttributes {

inline FTUtilities::ParagraphAttributes attributesAt(const FTDocument& document, int index) {
    const FTParagraph* paragraph = document.getParagraph(index);
    return paragraph ? paragraph->getParagraphAttributes() : FTUtilities::ParagraphAttributes();
}

inline void setAttributesAt(FTDocument& document, int index,
                            const FTUtilities::ParagraphAttributes& attributes) {
    if (FTParagraph* paragraph = document.getParagraph(index)) {
        paragraph->setParagraphAttributes(attributes);
        paragraph->makeDirty();
    }
}

} // namespace FTCUndoParagraphAttributes
