/*
 * Captures a document's two style lists as shared pointers and registers the same objects again
 * later.
 */
#include "engine/document/FTStyleRegistries.h"

#include "engine/document/FTDocument.h"

FTStyleRegistries FTStyleRegistries::of(const FTDocument& document) {
    return {document.getCharacterStyles(), document.getParagraphStyles()};
}

void FTStyleRegistries::restoreTo(FTDocument& document) const {
    // The pointers held here keep the styles alive through the clearing.
    document.clearCharacterStyles();
    for (const auto& style : character)
        document.addCharacterStyle(style);
    document.clearParagraphStyles();
    for (const auto& style : paragraph)
        document.addParagraphStyle(style);
}
