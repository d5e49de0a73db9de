#pragma once

#include "engine/foundation/FTValueStructures.h"
#include "engine/undo/FTCUndoBase.h"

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
    FTCUndoMove(FTCUndoManager* manager, const FTInsertionOffset& origin, const FTInsertionOffset& newStart,
                const FTInsertionOffset& newEnd, const QString& xml,
                const FTUtilities::ParagraphAttributes& firstPa,
                const FTUtilities::ParagraphAttributes& lastPa);

    void redo() override;
    void undo() override;

private:
    FTUtilities::ParagraphAttributes firstPa;
    FTUtilities::ParagraphAttributes lastPa;
    FTInsertionOffset selectEnd;
    FTUtilities::ParagraphAttributes selectEndPa;
    FTInsertionOffset selectStart;
    FTUtilities::ParagraphAttributes selectStartPa;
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
