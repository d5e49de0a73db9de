#pragma once

#include "engine/foundation/FTBase.h"
#include "engine/foundation/FTValueStructures.h"

#include <memory>

class FTControlServices;
class FTDocument;
class FTInsertionPoint;
class FTParagraph;
class FTParagraphProxy;
class FTParagraphProxyServices;

// What positions, the caret, paragraph styles and fragments ask of the document, its paragraphs and
// their page slices. The foundation sits below those classes, so it reaches them through these
// interfaces: FTDocument, FTParagraph and FTParagraphProxy implement them (their getParagraph,
// getProxyItem, getProxyById and getParent may return their own types, covariantly).

// A paragraph is an engine object of its control, so the interface stands on the engine's root
// class: every paragraph then carries one table of virtual functions, not one for each.
class FTParagraphServices : public FTBase {
public:
    using FTBase::FTBase;
    ~FTParagraphServices() override;

    // The paragraph itself, for callers that need the full class.
    virtual FTParagraph* asParagraph() = 0;

    // Length in characters, the sum of the items' lengths.
    virtual int getLength() const = 0;
    // The paragraph's 0-based index in the document's list, as stored in the paragraph.
    virtual int getAbsoluteIndex() const = 0;
    // From startLine on, the composed line whose span holds the offset, and the offset within it;
    // the bias moves a line-end offset on to the next line.
    virtual void findLine(int startLine, int offset, bool bias, int& lineIndex, int& offsetInLine) const = 0;
    // The sum of the lengths of lines first to last; 0 when last < first.
    virtual int getLineLength(int firstLine, int lastLine) const = 0;
    // Adds the caret's horizontal position in its line (display pixels) to x and sets the other
    // three; leaves all four unchanged when the paragraph has no composed lines.
    virtual void getInsertionPoint(int startLine, FTInsertionPoint& caret, double& x, double& y,
                                   double& ascent, double& descent) = 0;
    virtual int getProxyItemCount() const = 0;
    // Raises FTOutOfRangeError for an index outside the slice list.
    virtual FTParagraphProxyServices* getProxyItem(int index) = 0;
    // The first slice with that id, or none.
    virtual FTParagraphProxyServices* getProxyById(int id) = 0;

    // A copy of the paragraph's attributes.
    virtual FTUtilities::ParagraphAttributes getParagraphAttributes() const = 0;

    // Full copies (a new id, the same attributes and tag, copies of the items), and copies cut down
    // to the 1-based positions first to last. Fragments hold these.
    virtual std::shared_ptr<FTParagraphServices> cloneParagraph() const = 0;
    virtual std::shared_ptr<FTParagraphServices> cloneParagraph(int first, int last) const = 0;
    // Moves the paragraph and its items to another control.
    void setParent(FTControlServices* control) override = 0;
};

class FTParagraphProxyServices {
public:
    virtual ~FTParagraphProxyServices();

    virtual FTParagraphProxy* asProxy() = 0;

    virtual int getProxyId() const = 0;
    virtual void getStartAndEndLines(int& firstLine, int& lastLine) const = 0;
    virtual int getLineStart() const = 0;
    virtual FTParagraphServices* getParent() const = 0;
    // Height of the slice's lines down to the line holding the offset (to its top when toTop).
    virtual double findLineHeightToOffset(int offset, bool toTop, double scale) const = 0;
};

class FTDocumentServices {
public:
    virtual ~FTDocumentServices();

    virtual FTDocument* asDocument() = 0;

    virtual int getParagraphCount() const = 0;
    // None for a negative index or one past the last.
    virtual FTParagraphServices* getParagraph(int index) const = 0;
    // Recomposes the dirty paragraphs and lets the caret find its page slice again.
    virtual void compose() = 0;
};
