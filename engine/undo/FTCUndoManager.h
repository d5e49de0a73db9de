#pragma once

#include "engine/foundation/FTInsertionOffset.h"
#include "engine/foundation/FTValueStructures.h"
#include "engine/undo/FTCUndoEffect.h"
#include "engine/undo/FTCUndoEmptyRuns.h"
#include "engine/undo/UndoItemInterface.h"

#include <QString>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

class FTBase;
class FTControlServices;
class FTDocument;
class FTInsertionPoint;
class FTObject;
struct FTReplacedParagraph;
struct FTStyleRegistries;

// The undo and redo stacks of one editing control. The control's commands record each edit
// through one of the save operations; its caret moves start a new typing record; Undo and Redo
// replay the records through the document's own operations with the control's updates switched
// off, and update the control once afterwards.
//
// The undo stack holds at most limit + 1 records while the limit is 0 or more (the latest changes
// and, between edits, an empty typing record on top); -1 means no limit.
class FTCUndoManager {
public:
    // A limit of 0 is taken as 1. A missing control raises FTNilObjectError.
    FTCUndoManager(FTControlServices* control, int limit);
    ~FTCUndoManager();

    FTCUndoManager(const FTCUndoManager&) = delete;
    FTCUndoManager& operator=(const FTCUndoManager&) = delete;

    // A record that changed nothing (a drop of a file that inserts nothing) keeps the state it found, so that
    // neither it nor its undo or redo takes the text away from a state an owner noted.
    void appendItem(std::unique_ptr<UndoItemInterface> record,
                    FTCUndoEffect effect = FTCUndoEffect::ChangedDocument);
    // Empties both stacks and starts a new typing record at the start of the document.
    void clear();
    // Empties both stacks.
    void dispose();
    FTControlServices* getControl() const { return parentControl; }
    FTDocument* getDocument() const { return doc; }
    QString getRedoName() const;
    QString getUndoName() const;
    bool isRedoable() const;
    bool isUndoable() const;
    // The document's state as far as the records know it: every recorded change makes a new one, and undo
    // and redo bring back the one they return to, so two equal states hold the same text. An owner that
    // notes the state when it saves tells from it when undo or redo has brought the text back to the file.
    // Emptying the stacks makes a state no earlier moment had.
    quint64 getState() const;
    // A record whose replay fails leaves the history (which no longer matches the document): both
    // stacks are emptied, the control's update setting is restored and updated, and the failure
    // goes on to the caller.
    void redo();
    void undo();

    // ---- recorders ----

    // A command that records its change once made (a style command, a replacement, a paste, a drop,
    // a move, a page break over a selection) names first the paragraphs it is about to change. Its record then gives back, when
    // undone, the empty runs those paragraphs and the caret's or selection's have now; without this
    // it knows them only around the place where the caret or the selection was last put. Holds for
    // the next record; a caret move, typing, undo or redo forgets it.
    void noteStateBefore(int first, int last);

    // The object stands for what one Backspace deleted; the caret stands after the deletion. A
    // missing object (the key deleted nothing) records nothing.
    void saveBackspace(const std::shared_ptr<FTBase>& removed, const FTInsertionPoint& caret);
    // A length-keeping change of a range: one range for both states.
    void saveContent(const QString& name, const FTInsertionOffset& start, const FTInsertionOffset& end,
                     const QString& before, const QString& after);
    // A change that may alter the range's length: the range before ends at endBefore, after it at
    // endAfter.
    void saveContent(const QString& name, const FTInsertionOffset& start, const FTInsertionOffset& endBefore,
                     const FTInsertionOffset& endAfter, const QString& before, const QString& after);
    // emptyRun: what getEmptyRun gave before the insertion (none when the paragraph had text).
    // registriesBefore: the document's named styles before the insertion, given when it may register
    // styles of its own; the record then puts back each state's styles with its text.
    // effect: ChangedNothing where the insertion put nothing in (appendItem).
    void saveCustomInsertion(const QString& name, const FTInsertionOffset& start,
                             const FTInsertionOffset& end, const FTInsertionOffset& newOffset,
                             const QString& replaced, const QString& inserted,
                             const FTUtilities::ParagraphAttributes& firstPa,
                             const std::shared_ptr<FTObject>& emptyRun = nullptr,
                             const FTStyleRegistries* registriesBefore = nullptr,
                             FTCUndoEffect effect = FTCUndoEffect::ChangedDocument);
    // The selection start to end, about to be deleted: the record takes its whole paragraphs out of the
    // document at once and leaves the rest of it selected, so the deletion must follow right away.
    void saveDelete(const QString& name, const FTInsertionOffset& start, const FTInsertionOffset& end);
    void saveDrop(const FTInsertionOffset& start, const FTInsertionOffset& end, const QString& xml,
                  const FTInsertionOffset& selectStart, const FTInsertionOffset& selectEnd);
    void saveForwardDelete(const std::shared_ptr<FTBase>& removed, const FTInsertionPoint& caret);
    // Sizes in pixels at scale 1. A size below 1, an unchanged size, or an offset at which no
    // picture ends (and no picture in resize mode to take the place from) records nothing.
    void saveImageChange(const FTInsertionOffset& offset, int oldWidth, int oldHeight, int newWidth,
                         int newHeight);
    // targetPa: the attributes of the paragraph at the new place right before the content went in.
    void saveMove(const FTInsertionOffset& origin, const FTInsertionOffset& newStart,
                  const FTInsertionOffset& newEnd, const QString& xml,
                  const FTUtilities::ParagraphAttributes& firstPa,
                  const FTUtilities::ParagraphAttributes& lastPa,
                  const std::optional<FTUtilities::ParagraphAttributes>& targetPa = std::nullopt);
    void saveNewMargins();
    void saveNewPage();
    void saveNewParagraph();
    void saveOriginalMargins(const QString& name);
    void saveOriginalPage(const QString& name);
    void saveOriginalParagraph(const QString& name);
    // The whole paragraphs first to last, whatever the selection.
    void saveOriginalParagraph(const QString& name, int first, int last);
    // Replacements made paragraph by paragraph (Replace All), with the paragraphs they changed.
    void saveReplacements(const QString& name, std::vector<FTReplacedParagraph> changed);
    // end unset: nothing was selected.
    void savePageBreak(const FTInsertionOffset& start, const FTInsertionOffset& end, const QString& replaced);
    void savePaste(const FTInsertionOffset& start, const FTInsertionOffset& end,
                   const FTInsertionOffset& newOffset, const QString& replaced, const QString& inserted,
                   const FTUtilities::ParagraphAttributes& firstPa,
                   const std::shared_ptr<FTObject>& emptyRun = nullptr);
    // Text about to be inserted at the position (where its first character will stand). A text
    // of several characters is recorded whole; carriage returns in it become Returns. A typing step
    // ends at each paragraph break: a Return is a step of its own, as is the text typed after it.
    void saveTyping(const QString& key, const FTInsertionOffset& position);
    // Text about to replace the selection start to end: the deletion and the typing that follows it are
    // one step, whose undo brings the selection back. position: where the text's first character will
    // stand. As with saveDelete, the text must go in right away.
    void saveTypingOver(const QString& key, const FTInsertionOffset& position, const FTInsertionOffset& start,
                        const FTInsertionOffset& end);
    // Ends the step on top: the next key, typed or deleting, starts a step of its own, now and
    // whenever undo or redo bring the text back to this state. Saving does this, so that the saved
    // text is a step of the history that undo can return to.
    void endCurrentStep();

    // What a deletion key is about to delete, as the object its recorder keeps: a copy of the
    // item holding the character (cut to it), the picture in resize mode, a copy of an empty
    // paragraph that the key will merge away, or none when the key will delete nothing or join a
    // paragraph with text (the document then hands back that paragraph's attributes). The control
    // deletes, takes the document's paragraph when it joined two and has no object yet, and records.
    static std::shared_ptr<FTBase> getDeletionObject(const FTDocument& document, bool forward);
    // The same for the manager's document, which the control asks right before the key deletes:
    // the manager also takes the empty runs around the caret, which a new run of the key's kind
    // gives back when it is undone.
    std::shared_ptr<FTBase> getDeletionObject(bool forward);

    // A copy of the run of the paragraph at the index when it holds no text, else none. Inserting
    // content into an empty paragraph replaces that run, and with it the style typing there
    // takes; a paste records it (taken before inserting) so that undo can give it back.
    static std::shared_ptr<FTObject> getEmptyRun(const FTDocument& document, int paragraph);

    void setStackLimit(int limit);
    int getStackLimit() const { return stackLimit; }
    void startNewInsertion();
    void startNewInsertion(const FTInsertionOffset& position);

    // Inspection: the stack sizes, and a record of the undo stack counted from the top (none
    // past the bottom).
    int getUndoStackSize() const { return static_cast<int>(undoStack.size()); }
    int getRedoStackSize() const { return static_cast<int>(redoStack.size()); }
    const UndoItemInterface* peekUndo(int depth) const { return peek(depth); }
    bool getNewInsertionFlag() const { return newInsertionFlag; }

private:
    UndoItemInterface* peek(int depth) const;
    // overSelection: the new typing record is for text about to replace the selection.
    void startNewInsertion(const FTInsertionOffset& position, bool overSelection);
    void pop();
    // Drops the oldest record, whose state then becomes the one that undoing everything leads to.
    void dropOldest();
    // The record takes in a change: it now leaves a state of its own behind.
    void stamp(UndoItemInterface& record) { record.setState(++lastState); }
    // The stacks were emptied over the content they knew.
    void forgetStates() { baseState = ++lastState; }
    void push(std::unique_ptr<UndoItemInterface> record);
    void trimToLimit();
    // The record of that kind on top or right under the top, or none.
    template <class Kind> Kind* findPending() const;
    // Whether the record was the step on top when endCurrentStep ended it.
    bool endedAt(const UndoItemInterface& record) const { return endedState == record.getState(); }
    template <class Kind>
    void saveDeletion(const std::shared_ptr<FTBase>& removed, const FTInsertionPoint& caret);
    // Runs one replay with updates off; on failure drops the history and passes the failure on.
    template <class Step> void replay(Step step);

    FTDocument* doc = nullptr;
    // The empty runs around the caret before the latest deletion key.
    FTCUndoEmptyRuns runsBeforeDeletion;
    int caretBeforeDeletion = 0;
    // The empty runs over the selection that the latest record left selected.
    FTCUndoEmptyRuns runsAtSelection;
    // The empty runs of the paragraphs a command named before changing them.
    FTCUndoEmptyRuns runsAhead;
    bool newInsertionFlag = false;
    FTControlServices* parentControl = nullptr;
    std::vector<std::unique_ptr<UndoItemInterface>> redoStack;
    int stackLimit = 128;
    std::deque<std::unique_ptr<UndoItemInterface>> undoStack;
    // The last state number given out, and the state below the oldest record of the undo stack.
    quint64 lastState = 0;
    quint64 baseState = 0;
    // The state at which the latest endCurrentStep ended a step: the record that leaves it takes no
    // more keys.
    std::optional<quint64> endedState;
};
