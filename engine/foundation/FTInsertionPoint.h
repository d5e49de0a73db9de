#pragma once

#include "engine/foundation/FTBase.h"
#include "engine/foundation/FTInsertionOffset.h"

class FTDocumentServices;
class FTParagraphProxyServices;
class FTParagraphServices;

// The caret of a document: its position, a copy of the position as it stood after the last change
// (so that every real move can be reported to the control), the horizontal caret offset at the
// display scale, the blink state and the id of the page slice that shows it.
class FTInsertionPoint : public FTBase {
public:
    // At paragraph 0, offset 0, bias false. With trackChanges, real moves are reported to the control.
    FTInsertionPoint(FTControlServices* control, FTDocumentServices* document, bool trackChanges);

    // The core move: clamps the request to the document, searches the page slice, measures when
    // recompute is set and reports a real move. A request equal to the last change does nothing
    // but the optional measuring.
    void setInsertionPoint(int paragraph, int offset, bool recompute, bool bias);
    // None: to the start of the document.
    void setInsertionPoint(const FTInsertionOffset* position, bool recompute);
    void setInsertionPoint(const FTInsertionOffset& position, bool recompute) {
        setInsertionPoint(&position, recompute);
    }
    // None: nothing.
    void setInsertionPoint(FTParagraphServices* paragraph, int offset, bool recompute, bool bias);
    // The offset counts from the slice's first line; the slice stays the caret's slice for the next
    // search. A missing slice raises FTNilObjectError.
    void setInsertionPoint(FTParagraphProxyServices* slice, int offset, bool recompute, bool bias);

    // A copy of the position that the caller may change freely.
    FTInsertionOffset getOffset() const { return io.clone(); }
    // The caret's own position, for reading.
    const FTInsertionOffset& position() const { return io; }

    FTParagraphServices* getCurrentParagraph() const;
    // The slice showing the caret; a stale id makes the document compose and search again.
    FTParagraphProxyServices* getCurrentProxyParagraph();
    void findProxy();
    void calculateCaretOffset();
    double getCaretOffset(bool recompute);
    // The column kept as it was measured, for a caret put back where it stood.
    void setCaretOffset(double offset) { caretOffset = offset; }
    int getHeightToOffset();

    bool getBias() const { return io.bias; }
    void setBias(bool bias) { io.bias = bias; }
    bool getCaretState() const { return caretState; }
    void setCaretState(bool state) { caretState = state; }
    // True only after the paragraph end (offset length + 1).
    bool isAtEndOfParagraph() const;
    // Unsets the position and forgets the slice and the measured offset; the previous copy stays.
    void reset();

    int getCurrentProxyId() const { return currentProxyParagraph; }

    // Moves made between holdReports and releaseReports are reported as one, from where the caret
    // stood at the hold to where it stands at the release (none where that is the same place): an
    // insertion of many paragraphs moves the caret through each of them, and the control's answer to
    // a move (the spelling of the word left, the input method's place) is for the caret the author
    // sees. Holds nest; releaseReports(false) drops the report (the operation failed).
    void holdReports();
    void releaseReports(bool report = true);

private:
    FTDocumentServices* documentServices() const;

    double caretOffset = 0.0;
    bool caretState = false;
    int currentProxyParagraph = -1;
    FTInsertionOffset io;
    FTInsertionOffset previousInsertionOffset;
    bool setProxy = true;
    bool trackChanges = false;
    int reportsHeld = 0;
    FTInsertionOffset heldFrom;
};
