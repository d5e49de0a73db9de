#pragma once

#include "engine/foundation/FTSmallVector.h"
#include "engine/paragraph/FTSharedTabStops.h"
#include "rtf/RTFReader.h"

#include <memory>
#include <optional>
#include <vector>

class FTDocument;
class FTObject;
class FTParagraph;

// The engine's RTF import: turns the reader's events into style runs, tabs, pictures and paragraphs
// inserted into a document at the caret. Each paragraph end inserts the pending items into the caret's
// paragraph in one step and splits it after them; the paragraph formatting of the RTF goes to every
// paragraph it starts (and to the first one only when the import starts at that paragraph's beginning or
// in an empty one). At the end the stylesheet's styles enter the document's registries and, for a whole
// document, the RTF's page size and margins replace the document's.
//
// The document's entry points (`FTDocument::setRTF`, `FTDocument::insertRtfString`) make one reader for
// one text.
class FtcRtfReader : public RTFReader {
public:
    // The most tab stops one read makes for its paragraphs in all (about 100 MB of them); paragraphs that
    // share the stops of the one before make none. No real document comes near it.
    static constexpr qint64 kMaxTabStops = 1000000;

    FtcRtfReader(FTDocument* document, bool useDocumentAttributes, bool applyStyles);
    ~FtcRtfReader() override;

protected:
    void AddPicture(const QImage& picture) override;
    void EndOfParsing(const RTFDocumentAttributes& attributes) override;
    void EscapedCharacter(const QString& text) override;
    void NewParagraph() override;
    void NonbreakingHyphen() override;
    void NonbreakingSpace() override;
    void TextSegment(const QString& text) override;

private:
    void addString(const QString& text);
    // The character state with the font size bounded; what every run and empty paragraph takes.
    RTFStyleAttributes& boundedCharacterState();
    void createNewParagraph(bool lastParagraph);
    // Makes the text read since the last change of look into a run among the pending items.
    void flushText();
    void updateParagraphAttributes();
    void updateStyleAttributes();

    FTParagraph* currentParagraph = nullptr;
    FTDocument* doc;
    // The pixels the pictures still to come may add to the document; counted at the first picture,
    // since counting walks the whole document and most insertions bring no picture.
    std::optional<qint64> pictureAllowance;
    qint64 tabStopsLeft = kMaxTabStops;
    // The stops of the paragraph being ended, in position order; the buffer serves paragraph after paragraph.
    std::vector<qint32> sortedTabStops;
    std::vector<FTSharedTabStops::Entry> paragraphTabStops;
    bool firstParagraph = true;
    // Text read but not yet made into a run, and the character state it was read in.
    QString pendingText;
    std::optional<RTFStyleAttributes> pendingLook;
    // The paragraph's item list type, so that the pending items go into it without a copy.
    FTSmallVector<std::shared_ptr<FTObject>, 1> items;
    bool useDocumentAttributes;
};
