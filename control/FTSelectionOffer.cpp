#include "control/FTSelectionOffer.h"

#include "control/FTDragItem.h"
#include "engine/document/FTDocument.h"
#include "engine/foundation/FTInsertionOffset.h"

namespace {

const QString kPlainText = QStringLiteral("text/plain");

} // namespace

FTSelectionOffer::FTSelectionOffer(FTDocument& document, const FTInsertionOffset& start,
                                   const FTInsertionOffset& end)
    : watched(&document), startParagraph(start.paragraph), startOffset(start.offset),
      endParagraph(end.paragraph), endOffset(end.offset) {
    document.addParagraphWatcher(this);
}

FTSelectionOffer::~FTSelectionOffer() {
    if (watched)
        watched->removeParagraphWatcher(this);
}

bool FTSelectionOffer::hasFormat(const QString& mimeType) const {
    return mimeType == kPlainText && offersText();
}

QStringList FTSelectionOffer::formats() const {
    return offersText() ? QStringList{kPlainText} : QStringList{};
}

QVariant FTSelectionOffer::retrieveData(const QString& mimeType, QMetaType type) const {
    if (mimeType != kPlainText || !offersText())
        return {};
    if (!made) {
        FTDocument& document = *watched;
        made = FTFlavours::withPlatformLineEnds(
            document.getText(FTInsertionOffset(&document, startParagraph, startOffset, false),
                             FTInsertionOffset(&document, endParagraph, endOffset, false)));
        // Made once: what the document does from now on no longer concerns the offer.
        document.removeParagraphWatcher(const_cast<FTSelectionOffer*>(this));
        watched = nullptr;
    }
    if (type.id() == QMetaType::QByteArray)
        return made->toUtf8();
    return *made;
}

// The reports come from inside the document's walk over its watchers, where the offer cannot leave the
// list: it stays on it, a call per report, until it goes.

void FTSelectionOffer::paragraphChanged(FTParagraph&) {
    unchanged = false;
}

void FTSelectionOffer::allParagraphsChanged(FTDocument&) {
    // Every paragraph at once is marked for a new width or font, which leaves the text as it was; a new
    // text empties the list first, which the offer hears of.
}

void FTSelectionOffer::paragraphRemoved(FTParagraph&) {
    unchanged = false;
}

void FTSelectionOffer::allParagraphsRemoved() {
    unchanged = false;
}

void FTSelectionOffer::documentDestroyed() {
    watched = nullptr;
    unchanged = false;
}
