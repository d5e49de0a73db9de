#pragma once

#include <QString>
#include <QtGlobal>

// What the undo manager sees of every record: finishing what the record gathers while it is on
// top, its name for the Edit menu, whether it can be undone and redone, and the replays.
class UndoItemInterface {
public:
    virtual ~UndoItemInterface() = default;

    virtual void finish() = 0;
    virtual QString getUndoName() const = 0;
    virtual bool isRedoable() const = 0;
    virtual bool isUndoable() const = 0;
    virtual void redo() = 0;
    virtual void undo() = 0;
    // Called by the manager right before and right after each undo (undoing) or redo.
    virtual void aboutToReplay(bool /*undoing*/) {}
    virtual void replayed(bool /*undoing*/) {}

    // The state of the document that the record leaves behind, as its manager numbers the states.
    quint64 getState() const { return state; }
    void setState(quint64 value) { state = value; }

private:
    quint64 state = 0;
};
