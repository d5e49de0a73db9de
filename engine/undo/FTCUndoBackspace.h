#pragma once

#include "engine/undo/FTCUndoBase.h"

// A run of one deletion key: the deleted characters as copies of their items (one character
// each) and the paragraph ends as paragraphs carrying the attributes of the paragraph that went
// away, with the caret after the latest deletion.
class FTCUndoDeletionRun : public FTCUndoBase {
public:
    FTCUndoDeletionRun(FTCUndoManager* manager, const QString& name, const FTInsertionOffset& position);

    // Forward deletions from the left end of the run.
    void redo() override;

    // The paragraph ends the run deleted so far: each joined one more paragraph to the caret's.
    int joinCount() const;

protected:
    Span spanBefore() const override;
    Span spanAfter() const override;
    // n deletions from the caret, tidied after each.
    void deleteCharacters(size_t n, bool forward);
    // Puts one recorded object back at the caret.
    void insertObject(const FTBase& object);
};

// Backspace: the objects from right to left; undo leaves the caret after the restored text.
class FTCUndoBackspace : public FTCUndoDeletionRun {
public:
    FTCUndoBackspace(FTCUndoManager* manager, const FTInsertionOffset& position);
    // Backspaces again from where the run began (the caret that undo left), in the order they
    // were typed: deleting the same characters from the other end can join paragraphs in
    // another order and leave another empty run behind.
    void redo() override;
    void undo() override;

private:
    FTInsertionOffset runStart;
    bool hasRunStart = false;
};

// Forward delete: the objects from left to right; undo leaves the caret before the restored text.
class FTCUndoForwardDelete : public FTCUndoDeletionRun {
public:
    FTCUndoForwardDelete(FTCUndoManager* manager, const FTInsertionOffset& position);
    void undo() override;
};
