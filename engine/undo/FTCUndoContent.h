#pragma once

#include "engine/document/FTStyleRegistries.h"
#include "engine/foundation/FTValueStructures.h"
#include "engine/undo/FTCUndoBase.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class FTObject;
class FTParagraph;
using FTParagraphPtr = std::shared_ptr<FTParagraph>;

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

// The deletion of a selection, recorded right before it is deleted. The paragraphs the range holds
// whole go into the record as they are: it takes them out of the document at once and leaves the rest
// of the range (the two end paragraphs, cut) selected for the deletion that follows, and each replay
// moves them between the document and the record. Only the cut ends travel as engine XML, so that a
// step over a whole document costs what its two end paragraphs cost, not what its text does.
class FTCUndoDelete : public FTCUndoBase {
public:
    FTCUndoDelete(FTCUndoManager* manager, const QString& name, const FTInsertionOffset& start,
                  const FTInsertionOffset& end);

    void redo() override;
    void undo() override;

protected:
    Span spanBefore() const override;
    Span spanAfter() const override;

private:
    // Takes the whole paragraphs of the range out of the document and, when it holds a selection of
    // the range, leaves it over what remains.
    void takeWholeParagraphs();
    // Where the range ends while its whole paragraphs are out.
    FTInsertionOffset cutEnd() const;

    FTUtilities::ParagraphAttributes firstPa;
    FTUtilities::ParagraphAttributes lastPa;
    // The paragraphs between the range's ends while the deletion stands (empty while it is undone).
    std::vector<FTParagraphPtr> wholeParagraphs;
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
