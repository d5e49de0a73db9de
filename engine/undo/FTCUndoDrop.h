#pragma once

#include "engine/foundation/FTValueStructures.h"
#include "engine/undo/FTCUndoBase.h"

#include <optional>

// Content dropped at a position.
class FTCUndoDrop : public FTCUndoBase {
public:
    FTCUndoDrop(FTCUndoManager* manager, const FTInsertionOffset& start, const FTInsertionOffset& end,
                const QString& xml, const FTInsertionOffset& selectStart, const FTInsertionOffset& selectEnd);

    void redo() override;
    void undo() override;

protected:
    Span spanBefore() const override;
    Span spanAfter() const override;

private:
    FTInsertionOffset selectEnd;
    FTInsertionOffset selectStart;
};

// A selection dragged to another place of the same document.
class FTCUndoMove : public FTCUndoBase {
public:
    // targetPa: the attributes the paragraph at the new place had before the content went in,
    // which content of several paragraphs put at its start takes over; none when unknown.
    FTCUndoMove(FTCUndoManager* manager, const FTInsertionOffset& origin, const FTInsertionOffset& newStart,
                const FTInsertionOffset& newEnd, const QString& xml,
                const FTUtilities::ParagraphAttributes& firstPa,
                const FTUtilities::ParagraphAttributes& lastPa,
                const std::optional<FTUtilities::ParagraphAttributes>& targetPa = std::nullopt);

    void redo() override;
    void undo() override;

private:
    FTUtilities::ParagraphAttributes firstPa;
    FTUtilities::ParagraphAttributes lastPa;
    FTInsertionOffset selectEnd;
    FTUtilities::ParagraphAttributes selectEndPa;
    FTInsertionOffset selectStart;
    FTUtilities::ParagraphAttributes selectStartPa;
    std::optional<FTUtilities::ParagraphAttributes> targetPa;
};

// A page break inserted at a position, in place of the selection when there was one.
class FTCUndoPageBreak : public FTCUndoBase {
public:
    // end is unset when nothing was selected.
    FTCUndoPageBreak(FTCUndoManager* manager, const FTInsertionOffset& start, const FTInsertionOffset& end,
                     const QString& xml);

    void redo() override;
    void undo() override;

protected:
    Span spanBefore() const override;
    Span spanAfter() const override;
};
