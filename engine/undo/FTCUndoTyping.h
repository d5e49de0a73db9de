#pragma once

#include "engine/undo/FTCUndoBase.h"

#include <memory>
#include <vector>

class FTCUndoDelete;

// One item of a typing record: a run of text typed at consecutive positions of one paragraph, or
// one typed Return.
class FTCUndoContentItem {
public:
    FTCUndoContentItem(const FTInsertionOffset& position, bool isReturn);

    QString getContent() const { return content; }
    bool hasContent() const { return hasTyping; }
    bool hasEndPoint() const { return endOffset.isSet(); }
    void setContent(const QString& text);
    // The position of the latest key and its length in characters: a text committed at once by
    // an input method is one key of several characters.
    void setEndPosition(const FTInsertionOffset& position, int keyLength);
    // Where the next key must stand to continue this item's record.
    FTInsertionOffset nextPosition() const;
    // The end (exclusive) of the item's text.
    FTInsertionOffset afterEnd() const;

    FTInsertionOffset startOffset;
    FTInsertionOffset endOffset;
    bool isReturn = false;

private:
    QString content;
    int endLength = 0;
    bool hasTyping = false;
};

// Typed text: runs of keys and Returns, undone as one step. Undo deletes by position; redo
// re-inserts each run from the engine XML taken of it when it was undone. Typing that replaced a
// selection holds the selection's deletion too: its undo brings the selection back, selected.
class FTCUndoTyping : public FTCUndoBase {
public:
    // overSelection: the record is made for text about to replace the selection, whose deletion keeps the
    // paragraphs the selection holds whole as they are.
    FTCUndoTyping(FTCUndoManager* manager, const FTInsertionOffset& position, bool overSelection = false);
    ~FTCUndoTyping() override;

    void finish() override;
    bool isUndoable() const override;
    void redo() override;
    void undo() override;

    // One key: a carriage return alone, or text without one.
    void addKey(const FTInsertionOffset& position, const QString& key);
    // Whether a key at the position continues this record's text.
    bool follows(const FTInsertionOffset& position) const;
    // Whether the text, typed at the position, goes on in this record. A step ends at each paragraph
    // break: a record that holds a Return takes nothing more, and text with a Return starts a record
    // of its own unless this one holds no key yet (the Return replaces the selection it deleted).
    bool takes(const FTInsertionOffset& position, const QString& text) const;
    // The deletion of the selection that the record's first key replaces, made before it is deleted.
    void setReplacedSelection(std::unique_ptr<FTCUndoDelete> deletion);
    // A closed record takes no more keys (the document moved on under it through an undo).
    void close() { closed = true; }
    void reopen() { closed = false; }
    bool isClosed() const { return closed; }
    int getItemCount() const { return static_cast<int>(contents.size()); }
    const FTCUndoContentItem& getItem(int index) const { return contents[static_cast<size_t>(index)]; }

protected:
    Span spanBefore() const override;
    Span spanAfter() const override;

private:
    void completeLastItem();
    void redoItem(int index);
    bool holdsKeys() const;

    std::vector<FTCUndoContentItem> contents;
    std::unique_ptr<FTCUndoDelete> replaced;
    bool closed = false;
};
