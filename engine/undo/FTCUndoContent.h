#pragma once

#include "engine/document/FTStyleRegistries.h"
#include "engine/foundation/FTValueStructures.h"
#include "engine/undo/FTCUndoBase.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class FTObject;

// A named change of a range: its engine XML before and after, each with its own extent, so that
// an edit that changes the length of the range replays exactly.
class FTCUndoContent : public FTCUndoBase {
public:
    // endBefore ends the range as it was, endAfter as it is; either is corrected to the extent of
    // its XML when that can be read.
    FTCUndoContent(FTCUndoManager* manager, const QString& name, const FTInsertionOffset& start,
                   const FTInsertionOffset& endBefore, const FTInsertionOffset& endAfter,
                   const QString& before, const QString& after);

    void redo() override;
    void undo() override;
    void aboutToReplay(bool undoing) override;

    FTInsertionOffset getNewEndPosition() {
        readEnds();
        return newEndPosition;
    }

protected:
    Span spanBefore() const override;
    Span spanAfter() const override;

private:
    void changeContent(const QString& xml, const FTInsertionOffset& currentEnd,
                       const FTInsertionOffset& resultEnd);
    // Corrects the ends to the extents of the XML, once, when a replay first needs them: reading the
    // XML of a whole document twice would cost a command that records it (Replace All) as much as
    // writing it.
    void readEnds();

    FTInsertionOffset newEndPosition;
    QString newContent;
    QString originalContent;
    bool endsRead = false;
};

// A change of paragraph attributes over whole paragraphs, completed after the change.
class FTCUndoParagraph : public FTCUndoBase {
public:
    FTCUndoParagraph(FTCUndoManager* manager, const QString& name, const FTInsertionOffset& start,
                     const FTInsertionOffset& end);

    void setNewContent();
    bool hasNewContent() const { return completed; }
    void redo() override;
    void undo() override;

protected:
    Span spanBefore() const override;
    Span spanAfter() const override;

private:
    void changeContent(const QString& xml, const std::vector<FTUtilities::ParagraphAttributes>& attributes);
    std::vector<FTUtilities::ParagraphAttributes> attributesNow() const;

    bool completed = false;
    QString newContent;
    QString originalContent;
    // Each paragraph's attributes in both states: the XML of an empty paragraph's range is empty and
    // carries none.
    std::vector<FTUtilities::ParagraphAttributes> newAttributes;
    std::vector<FTUtilities::ParagraphAttributes> originalAttributes;
};

// The deletion of a selection, recorded before it is deleted.
class FTCUndoDelete : public FTCUndoBase {
public:
    FTCUndoDelete(FTCUndoManager* manager, const QString& name, const FTInsertionOffset& start,
                  const FTInsertionOffset& end, const QString& xml);

    void redo() override;
    void undo() override;

protected:
    Span spanBefore() const override;
    Span spanAfter() const override;

private:
    FTUtilities::ParagraphAttributes firstPa;
    FTUtilities::ParagraphAttributes lastPa;
};

// An insertion that replaced the selection (or went in at the caret), recorded after it.
class FTCUndoPaste : public FTCUndoBase {
public:
    FTCUndoPaste(const QString& name, FTCUndoManager* manager, const FTInsertionOffset& start,
                 const FTInsertionOffset& end, const FTInsertionOffset& newOffset, const QString& selected,
                 const QString& inserted, const FTUtilities::ParagraphAttributes& firstPa,
                 const std::shared_ptr<FTObject>& emptyRun);

    void redo() override;
    void undo() override;
    // The insertion registered named styles: each replay leaves the registries as its state had them.
    void keepStyleRegistries(FTStyleRegistries before, FTStyleRegistries after) {
        registries.emplace(std::move(before), std::move(after));
    }

protected:
    Span spanBefore() const override;
    Span spanAfter() const override;

private:
    // The registries before and after, when they differ.
    std::optional<std::pair<FTStyleRegistries, FTStyleRegistries>> registries;
    // The run of the paragraph at the start when it held no text (the insertion replaced it).
    std::shared_ptr<FTObject> emptyRun;
    FTUtilities::ParagraphAttributes firstPa;
    QString newContent;
    FTInsertionOffset newOffset;
    QString selectedContent;
};
