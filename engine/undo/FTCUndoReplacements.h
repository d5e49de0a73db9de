#pragma once

#include "engine/undo/FTCUndoBase.h"

#include <QString>

#include <vector>

// One paragraph that Replace All changed: where it stands once replaced, how many paragraphs it became
// (a replacement holding paragraph ends splits it) and its engine XML before and after.
struct FTReplacedParagraph {
    int index = 0;
    int count = 1;
    QString before;
    QString after;
};

// Replacements made paragraph by paragraph, as one step: it holds the paragraphs they changed and
// nothing of the rest, and a replay puts back only those, each from its own XML.
class FTCUndoReplacements : public FTCUndoBase {
public:
    // The paragraphs in document order.
    FTCUndoReplacements(FTCUndoManager* manager, const QString& name,
                        std::vector<FTReplacedParagraph> changed);

    void redo() override;
    void undo() override;
    // How many paragraphs the step holds.
    int getParagraphCount() const { return static_cast<int>(changed.size()); }

protected:
    Span spanBefore() const override;
    Span spanAfter() const override;

private:
    // The XML in place of paragraphs first to last as they stand.
    void replaceParagraphs(int first, int last, const QString& xml);
    // Selects paragraphs first to last whole, as a replay of a change of a range leaves it selected.
    void selectParagraphs(int first, int last);

    std::vector<FTReplacedParagraph> changed;
};
