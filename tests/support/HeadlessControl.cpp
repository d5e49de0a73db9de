/*
 * Stands in for the editing control: engine calls change plain state, are recorded in lists, or go
 * to handlers that a test may set. An owner event whose handler is unset gets an empty or false
 * answer, or does nothing.
 */
#include "HeadlessControl.h"

#include "engine/foundation/FTTextMeasurer.h"

#include <QByteArray>

HeadlessControl::HeadlessControl() = default;
HeadlessControl::~HeadlessControl() = default;

void HeadlessControl::setScale(double newScale, bool relayout) {
    // As the control does: no zoom in the edit and single views, and never 0 or less.
    if (newScale <= 0.0 || isEditViewMode() || isSingleViewMode())
        return;
    scale = newScale;
    // Zooming out leaves the display scale at 1: 0.5 gives scale 0.5 and display scale 1.0, while
    // 2.0 sets both.
    displayScale = newScale < 1.0 ? 1.0 : newScale;
}

void HeadlessControl::update(bool compose, bool redraw) {
    // Inhibited requests are dropped, not queued for later.
    if (inhibitUpdates)
        return;
    immediateUpdates.emplace_back(compose, redraw);
}

bool HeadlessControl::setInhibitUpdates(bool inhibit) {
    // Hands back the former state, so that a nested caller can restore it.
    return std::exchange(inhibitUpdates, inhibit);
}

const FTTextMeasurer& HeadlessControl::getTextMeasurer() const {
    return measurer ? *measurer : FTControlServices::getTextMeasurer();
}

QString HeadlessControl::callXmlEncodeTag(const FTBase& object) {
    return onXmlEncodeTag ? onXmlEncodeTag(object) : QString();
}

void HeadlessControl::callXmlDecodeTag(const QString& tagText, FTBase& object) {
    if (tagText.isEmpty() || !onXmlDecodeTag)
        return;
    // The tag arrives as Base64 over UTF-8; the handler gets the plain text.
    const QByteArray decoded = QByteArray::fromBase64(tagText.toLatin1());
    onXmlDecodeTag(QString::fromUtf8(decoded), object);
}

void HeadlessControl::callInsertionPointChangedEvent(FTInsertionOffset previous, FTInsertionOffset current) {
    insertionPointChanges.emplace_back(previous, current);
}

std::vector<FTSpellCheckWord> HeadlessControl::callSpellCheckParagraphEvent(const QString& text) {
    return onSpellCheckParagraph ? onSpellCheckParagraph(text) : std::vector<FTSpellCheckWord>{};
}

bool HeadlessControl::checkPicture(FTPicture* picture) {
    return onInsertImage ? onInsertImage(picture) : false;
}
