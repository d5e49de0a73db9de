#include "editor/BackupTexts.h"

#include "engine/document/FTDocument.h"
#include "engine/paragraph/FTParagraph.h"

#include <QTimer>

#include <algorithm>
#include <climits>

BackupTexts::BackupTexts(FTDocument& document) : document(document) {
    watch(&document);
}

BackupTexts::~BackupTexts() = default;

void BackupTexts::prepare() {
    if (prepared() || (filling && filling->isActive()))
        return;
    if (!filling) {
        filling = std::make_unique<QTimer>();
        filling->setInterval(0);
        QObject::connect(filling.get(), &QTimer::timeout, [this] {
            if (!fillSome(kSlice))
                filling->stop();
        });
    }
    filling->start();
}

void BackupTexts::leaving(const FTParagraph&) {
    moved = true;
}

void BackupTexts::allLeaving() {
    // A new text: the list is taken anew.
    if (filling)
        filling->stop();
    order.clear();
    texts.clear();
    filled = 0;
    moved = false;
    complete = false;
}

void BackupTexts::takeText(size_t index) {
    const QString& now = order[index]->textView(false);
    QString& kept = texts[static_cast<qsizetype>(index)];
    // While the list holds them, the characters cannot be freed and their place taken by others: the same
    // place and length are the same text, which costs no reference taken anew.
    if (kept.constData() != now.constData() || kept.size() != now.size())
        kept = now;
}

bool BackupTexts::fillSome(int count) {
    const size_t total = static_cast<size_t>(document.getParagraphCount());
    if (filled == 0) {
        // Every paragraph is taken from here on: what the log holds is in the texts taken.
        discard();
        moved = false;
        countSeen = total;
        order.clear();
        order.reserve(total);
        texts.clear();
        texts.reserve(static_cast<qsizetype>(total));
    }
    // A paragraph that came meanwhile moved those after it.
    if (total != countSeen) {
        moved = true;
        countSeen = total;
    }
    // Each slice takes the paragraphs that stand at its indexes now (an edit between two slices may have
    // moved them): the list is set right when a copy takes it. Those a few places ahead are asked for early,
    // so that the waits for memory overlap.
    constexpr size_t handleAhead = 32;
    constexpr size_t textAhead = 16;
    const size_t end = std::min(total, filled + static_cast<size_t>(std::max(count, 0)));
    for (size_t i = filled; i < end; ++i)
        order.push_back(document.getParagraph(static_cast<int>(i)));
    for (size_t i = filled; i < end; ++i) {
        if (i + handleAhead < end)
            order[i + handleAhead]->prefetchTextHandle();
        if (i + textAhead < end)
            order[i + textAhead]->prefetchText();
        texts.append(order[i]->textView(false));
    }
    filled = order.size();
    complete = filled >= total;
    return !complete;
}

const QStringList& BackupTexts::take() {
    if (filling)
        filling->stop();
    // A copy before the list was filled takes the rest now.
    if (!complete)
        fillSome(INT_MAX);
    const std::vector<FTParagraph*> changed = ChangedParagraphs::take();

    // Paragraphs joined, split, pasted or deleted: the paragraphs as they stand now against those the list
    // holds. The same ones at both ends keep their texts; those between are taken anew. Without such a change
    // every paragraph stands where it stood, and only those that changed are looked at.
    const size_t count = static_cast<size_t>(document.getParagraphCount());
    if (moved || count != order.size()) {
        std::vector<const FTParagraph*> now = std::move(spare);
        now.clear();
        now.reserve(count);
        for (size_t i = 0; i < count; ++i)
            now.push_back(document.getParagraph(static_cast<int>(i)));
        const size_t common = std::min(order.size(), now.size());
        size_t before = 0;
        while (before < common && order[before] == now[before])
            ++before;
        size_t after = 0;
        while (after < common - before && order[order.size() - 1 - after] == now[now.size() - 1 - after])
            ++after;
        const auto from = static_cast<qsizetype>(before);
        texts.remove(from, static_cast<qsizetype>(order.size() - before - after));
        texts.insert(from, static_cast<qsizetype>(now.size() - before - after), QString());
        order.swap(now);
        spare = std::move(now);
        filled = order.size();
        for (size_t i = before; i < order.size() - after; ++i)
            takeText(i);
    }
    moved = false;
    complete = true;

    // The paragraphs that changed in place.
    for (const FTParagraph* paragraph : changed) {
        const int index = paragraph->getAbsoluteIndex();
        if (index >= 0 && static_cast<size_t>(index) < order.size() &&
            order[static_cast<size_t>(index)] == paragraph)
            takeText(static_cast<size_t>(index));
    }
    return texts;
}
