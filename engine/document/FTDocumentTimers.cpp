/*
 * Walks the document in the background, one paragraph per timer tick, so that long work is spread
 * out. The base timer keeps the place and decides when to stop, while each derived step does the
 * work on one paragraph: refreshing picture data or checking spelling.
 */
#include "engine/document/FTDocumentTimers.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTControlServices.h"
#include "engine/items/FTPicture.h"
#include "engine/paragraph/FTItemKinds.h"
#include "engine/paragraph/FTParagraph.h"

FTBaseTimer::FTBaseTimer(FTDocument* document, int periodMilliseconds) : doc(document) {
    setInterval(periodMilliseconds);
    setSingleShot(false);
    QObject::connect(this, &QTimer::timeout, this, [this] { tick(); });
}

// A request made mid-walk does not jump back; the current walk finishes and another follows.
void FTBaseTimer::restart() {
    needsRestart = true;
    if (!isActive())
        start();
}

void FTBaseTimer::kill() {
    stop();
    doc = nullptr;
}

void FTBaseTimer::tick() {
    if (!doc) {
        stop();
        return;
    }
    // A walk that begins now covers every paragraph, which satisfies an earlier restart request.
    if (index == 0)
        needsRestart = false;
    if (FTParagraph* paragraph = doc->getParagraph(index)) {
        // Advanced before the step, so the next tick goes on to the following paragraph whatever
        // the step does.
        ++index;
        step(*paragraph);
        return;
    }
    index = 0;
    if (!needsRestart)
        stop();
    needsRestart = false;
}

void FTUpdateDataTimer::step(FTParagraph& paragraph) {
    if (!paragraph.parentControl || !paragraph.parentControl->AllowBackgroundUpdates())
        return;
    for (int i = 0; i < paragraph.getItemCount(); ++i) {
        const auto item = paragraph.getItem(i);
        if (!item || !FTItemKinds::isPicture(*item))
            continue;
        auto* picture = static_cast<FTPicture*>(item.get());
        if (picture->needsDataUpdate())
            picture->updateData(false);
    }
}

void FTSpellCheckTimer::step(FTParagraph& paragraph) {
    paragraph.spellCheckParagraph(true);
}
