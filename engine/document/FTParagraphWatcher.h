#pragma once

class FTDocument;
class FTParagraph;

// Something kept beside a document per paragraph (counts, colouring) that must follow the edits in
// proportion to them instead of walking every paragraph after each one. The dirty set cannot serve:
// composition empties it, and some edits compose before their caller looks.
//
// The calls come in the middle of an edit, when the paragraph list may be half rearranged: a watcher
// only notes what it is told and does its work later.
class FTParagraphWatcher {
public:
    virtual ~FTParagraphWatcher();

    // The paragraph is marked changed (its content may differ), or it has just entered the list.
    virtual void paragraphChanged(FTParagraph& paragraph) = 0;
    // Every paragraph in the document's list is marked changed at once (a new text, a new width), in
    // place of a call for each. By default each is reported in turn.
    virtual void allParagraphsChanged(FTDocument& document);
    // The paragraph is leaving the list; it is still whole during the call.
    virtual void paragraphRemoved(FTParagraph& paragraph) = 0;
    // The paragraphs at first .. first + count - 1 are leaving the list together (whole paragraphs
    // taken into an undo record), in place of a call for each; they are still listed and whole during
    // the call. By default each is reported in turn.
    virtual void paragraphsRemoved(FTDocument& document, int first, int count);
    // Every paragraph is leaving the list at once.
    virtual void allParagraphsRemoved() = 0;
    // The document is going away; the watcher must not reach it afterwards.
    virtual void documentDestroyed() = 0;
};
