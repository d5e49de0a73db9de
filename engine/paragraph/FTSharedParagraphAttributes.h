#pragma once

#include "engine/foundation/FTValueStructures.h"

#include <QExplicitlySharedDataPointer>
#include <QSharedData>

// A paragraph's attributes, kept in a block that paragraphs with the same values share: a document's
// paragraphs mostly take one of a few sets of attributes from their styles, and each would otherwise
// carry all of them. A change gives the holder a block with the new values (one given out lately
// with the same values, else a new one); every other holder keeps its own.
//
// Values are shared only when they are the same to the last bit: 0.0 and -0.0 stay apart, and so do
// colours that compare equal without being the same (an extended colour and a plain one).
class FTSharedParagraphAttributes {
public:
    using Values = FTUtilities::ParagraphAttributes;

    // Every value as a new record has it.
    FTSharedParagraphAttributes();

    const Values& operator*() const { return block->values; }
    const Values* operator->() const { return &block->values; }

    void assign(const Values& values);
    // One value; setting the value already held changes nothing.
    template <class T> void set(T Values::*field, const T& value) {
        if (sameValue(block->values.*field, value))
            return;
        Values changed = block->values;
        changed.*field = value;
        assign(changed);
    }
    // Several values at once: change gets a copy of the present values to alter.
    template <class Change> void change(Change&& alter) {
        Values changed = block->values;
        alter(changed);
        assign(changed);
    }

    static bool sameValues(const Values& a, const Values& b);

private:
    static bool sameValue(double a, double b);
    static bool sameValue(const QColor& a, const QColor& b);
    static bool sameValue(int a, int b) { return a == b; }
    static bool sameValue(bool a, bool b) { return a == b; }

    struct Block : QSharedData {
        explicit Block(const Values& v) : values(v) {}
        Values values;
    };
    // Never null.
    QExplicitlySharedDataPointer<Block> block;
};
