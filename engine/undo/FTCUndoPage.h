#pragma once

#include "engine/foundation/FTValueStructures.h"
#include "engine/undo/FTCUndoBase.h"

// The page size before and after a change.
class FTCUndoPage : public FTCUndoBase {
public:
    FTCUndoPage(FTCUndoManager* manager, const QString& name, const FTUtilities::DocumentMargins& size);

    void setNewContent(const FTUtilities::DocumentMargins& size) { newDocMargins = size; }
    void redo() override;
    void undo() override;

private:
    void apply(const FTUtilities::DocumentMargins& size);

    FTUtilities::DocumentMargins newDocMargins;
    FTUtilities::DocumentMargins oldDocMargins;
};

// The four page margins before and after a change.
class FTCUndoMargins : public FTCUndoBase {
public:
    FTCUndoMargins(FTCUndoManager* manager, const QString& name, const FTUtilities::DisplayMargins& values);

    void setNewContent(const FTUtilities::DisplayMargins& values) { newMargins = values; }
    void redo() override;
    void undo() override;

private:
    void apply(const FTUtilities::DisplayMargins& values);

    FTUtilities::DisplayMargins newMargins;
    FTUtilities::DisplayMargins oldMargins;
};

// One picture's size before and after a resize; the picture is the one ending at startPosition.
class FTCUndoImage : public FTCUndoBase {
public:
    FTCUndoImage(FTCUndoManager* manager, const QString& name, const FTInsertionOffset& offset, int oldWidth,
                 int oldHeight, int newWidth, int newHeight);

    // Raises FTCUndoReplayError when no picture ends at the stored offset any more.
    void changePictureSize(int width, int height);
    void redo() override;
    void undo() override;

private:
    int newHeight = 0;
    int newWidth = 0;
    int oldHeight = 0;
    int oldWidth = 0;
};
