#pragma once

#include "engine/foundation/FTBase.h"
#include "engine/foundation/FTInsertionOffset.h"
#include "engine/undo/FTCUndoEmptyRuns.h"
#include "engine/undo/UndoItemInterface.h"

#include <QString>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class FTCUndoManager;

// A record that can no longer apply to the document: the place it names holds something else.
// The manager drops the history when a replay raises it, since no later record could apply either.
class FTCUndoReplayError : public std::runtime_error {
public:
    explicit FTCUndoReplayError(const std::string& what) : std::runtime_error(what) {}
};

// The base of every undo record: bound to the manager's control and its document, with the fields
// the kinds share. Every position a record keeps is its own copy.
class FTCUndoBase : public FTBase, public UndoItemInterface {
public:
    FTCUndoBase(FTCUndoManager* manager, const QString& name);
    ~FTCUndoBase() override;

    void finish() override {}
    QString getUndoName() const override { return undoName; }
    bool isRedoable() const override { return true; }
    bool isUndoable() const override { return true; }
    void redo() override {}
    void undo() override {}
    // The state a replay leaves gets back the empty runs it had: those after the change are
    // taken right before each undo, those before it when the record is made before its change,
    // else right before its first redo.
    void aboutToReplay(bool undoing) override;
    void replayed(bool undoing) override;
    // A record made after its change takes over the empty runs that the empty typing record
    // waiting on top took before the change.
    void adoptRunsBefore(const FTCUndoBase& waiting) { adoptRunsBefore(waiting.runsBefore); }
    void adoptRunsBefore(const FTCUndoEmptyRuns& runs);
    // Whether the record is made before its change: the empty typing record pushed over it then
    // waits in a state that the change is still to alter.
    bool isMadeBeforeChange() const { return madeBeforeChange; }
    void forgetRunsBefore() { runsBefore.clear(); }
    bool hasRunsBefore() const { return runsBefore.isSet(); }
    void setRunsBefore(const FTCUndoEmptyRuns& runs) { runsBefore = runs; }
    void addRunsBefore(const FTCUndoEmptyRuns& later, int caret, int joins) {
        runsBefore.addLater(later, caret, joins);
    }

    QString content;
    FTInsertionOffset endPosition;
    int length = 0;
    std::vector<std::shared_ptr<FTBase>> obj;
    FTInsertionOffset paragraphPosition;
    FTCUndoManager* parent = nullptr;
    FTInsertionOffset startPosition;
    QString undoName;

protected:
    using Span = std::pair<int, int>;
    // The paragraphs (first, last) that the change covers in the state before it and in the
    // state after it; none (last below first) for a change that leaves the text alone.
    virtual Span spanBefore() const { return {0, -1}; }
    virtual Span spanAfter() const { return {0, -1}; }
    // For records made before their change.
    // Leaves out the paragraphs skipFirst to skipLast, which the record keeps as they are.
    void takeRunsBefore(int first, int last, int skipFirst = 0, int skipLast = -1);
    bool madeBeforeChange = false;

    // The document the record replays on; a control without one raises FTNilObjectError.
    FTDocument& document() const;
    FTDocument* documentIfAny() const;
    // Between two keys the control composes, and composing tidies the runs of the paragraphs a
    // key changed (a split or a join leaves empty runs that tidying drops). The next key depends
    // on that, so a replay of several keys tidies after each one: the caret's paragraph and the
    // one before it, which a Return or a join may have changed.
    void tidyAfterKey() const;

private:
    FTCUndoEmptyRuns runsAfter;
    FTCUndoEmptyRuns runsBefore;
};
