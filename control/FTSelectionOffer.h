#pragma once

#include "engine/document/FTParagraphWatcher.h"

#include <QMimeData>
#include <QString>

#include <optional>

class FTDocument;
class FTInsertionOffset;

// A selection offered to the selection clipboard as plain text, made only when a program asks for it: an
// author selects far more often than anyone pastes, and a selection of a whole long article would
// otherwise be joined into one string at every Select All.
//
// Until asked, the offer holds only the range and follows the document's paragraphs. Once the text
// changes (or the document goes), what the range held is gone, and the offer holds no text from then on:
// never text the selection did not hold. Once made, the text is kept, whatever the document does.
class FTSelectionOffer : public QMimeData, private FTParagraphWatcher {
public:
    FTSelectionOffer(FTDocument& document, const FTInsertionOffset& start, const FTInsertionOffset& end);
    ~FTSelectionOffer() override;

    FTSelectionOffer(const FTSelectionOffer&) = delete;
    FTSelectionOffer& operator=(const FTSelectionOffer&) = delete;

    // Whether the text has been made: a program asked for it.
    bool holdsText() const { return made.has_value(); }
    // Whether it can still give the selection's text (made, or the document's text unchanged since).
    bool offersText() const { return made || (watched && unchanged); }

    bool hasFormat(const QString& mimeType) const override;
    QStringList formats() const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    void paragraphChanged(FTParagraph& paragraph) override;
    void allParagraphsChanged(FTDocument& document) override;
    void paragraphRemoved(FTParagraph& paragraph) override;
    void allParagraphsRemoved() override;
    void documentDestroyed() override;

    // The document followed; none once it went or the text was made. Mutable: the text is made, and the
    // document let go, on the first request, which Qt makes of a const QMimeData.
    mutable FTDocument* watched = nullptr;
    // Whether the document's text is still the one the range was taken from.
    bool unchanged = true;
    // The range, as paragraph index and offset pairs.
    int startParagraph = 0;
    int startOffset = 0;
    int endParagraph = 0;
    int endOffset = 0;
    mutable std::optional<QString> made;
};
