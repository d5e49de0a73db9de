#include "engine/paragraph/FTSharedParagraphAttributes.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstddef>

bool FTSharedParagraphAttributes::sameValue(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool FTSharedParagraphAttributes::sameValue(const QColor& a, const QColor& b) {
    // QColor compares some specs approximately, and an extended colour equal to a plain one: only
    // plain colours, which it compares component by component, are taken as the same.
    const auto plain = [](const QColor& c) { return c.spec() == QColor::Rgb || c.spec() == QColor::Invalid; };
    return plain(a) && plain(b) && a.spec() == b.spec() && a == b;
}

FTSharedParagraphAttributes::FTSharedParagraphAttributes() {
    // One block for every holder made with the defaults (each paragraph starts as one).
    static const QExplicitlySharedDataPointer<Block> defaults(new Block(Values()));
    block = defaults;
}

bool FTSharedParagraphAttributes::sameValues(const Values& a, const Values& b) {
    // The record's own comparison last, so that a field added to it is compared too.
    return a.alignment == b.alignment && a.paragraphStyle == b.paragraphStyle && a.pageBreak == b.pageBreak &&
           sameValue(a.lineSpacing, b.lineSpacing) && sameValue(a.afterParagraphSpace, b.afterParagraphSpace) &&
           sameValue(a.beforeParagraphSpace, b.beforeParagraphSpace) &&
           sameValue(a.firstIndent, b.firstIndent) && sameValue(a.leftMargin, b.leftMargin) &&
           sameValue(a.rightMargin, b.rightMargin) && sameValue(a.backgroundColor, b.backgroundColor) && a == b;
}

void FTSharedParagraphAttributes::assign(const Values& values) {
    if (sameValues(block->values, values))
        return;
    // The blocks given out last on this thread: a document's paragraphs are made one after another
    // with the same few sets of values.
    thread_local std::array<QExplicitlySharedDataPointer<Block>, 4> recent;
    thread_local std::size_t next = 0;
    for (const auto& candidate : recent) {
        if (candidate && sameValues(candidate->values, values)) {
            block = candidate;
            return;
        }
    }
    block = new Block(values);
    recent[next] = block;
    next = (next + 1) % recent.size();
}
