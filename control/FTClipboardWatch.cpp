/*
 * Answers whether the clipboard holds something pastable, and keeps the answer until the
 * clipboard's change signal empties it. The next question then asks the clipboard again.
 */
#include "control/FTClipboardWatch.h"

#include "control/FTDragItem.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

FTClipboardWatch::FTClipboardWatch(QObject* parent) : QObject(parent) {}

FTClipboardWatch::~FTClipboardWatch() = default;

bool FTClipboardWatch::clipboardHoldsPastable() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data)
        return false;
    return FTFlavours::carries(*data, FTFlavours::kEngineXml) ||
           FTFlavours::carries(*data, FTFlavours::kRtf) || FTFlavours::carriesText(*data) || data->hasImage();
}

bool FTClipboardWatch::holdsPastable() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard object is the application's; a watch made before it, or outliving one, follows it.
    if (watched != clipboard) {
        // Otherwise a change of the clipboard followed before would still empty the answer kept
        // for the new one.
        if (watched)
            disconnect(watched, nullptr, this, nullptr);
        watched = clipboard;
        // An answer kept from another clipboard object says nothing about this one.
        known.reset();
        if (clipboard)
            connect(clipboard, &QClipboard::dataChanged, this, [this] { known.reset(); });
    }
    if (!known)
        known = clipboardHoldsPastable();
    return *known;
}
