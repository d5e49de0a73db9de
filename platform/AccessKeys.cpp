#include "platform/AccessKeys.h"

#include <QAction>
#include <QMenu>
#include <QSet>
#include <QString>

namespace {

bool canBeKey(QChar c) {
    return c.isLetterOrNumber();
}

// Where the caption's shown characters start in its text: "&&" shows one ampersand, a lone "&" nothing.
QList<qsizetype> shownPositions(const QString& caption) {
    QList<qsizetype> positions;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == u'&') {
            if (i + 1 < caption.size() && caption.at(i + 1) == u'&')
                positions.append(i++);
            continue;
        }
        positions.append(i);
    }
    return positions;
}

} // namespace

namespace AccessKeys {

QChar of(const QString& caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != u'&')
            continue;
        if (caption.at(i + 1) == u'&') {
            ++i;
            continue;
        }
        return caption.at(i + 1).toUpper();
    }
    return QChar();
}

void complete(QMenu& menu) {
    const QList<QAction*> items = menu.actions();
    const auto needsKey = [](const QAction* item) {
        return item->isVisible() && !item->isSeparator() && !item->text().isEmpty();
    };
    QSet<QChar> taken;
    for (const QAction* item : items) {
        if (needsKey(item)) {
            if (const QChar key = of(item->text()); !key.isNull())
                taken.insert(key);
        }
    }
    for (QAction* item : items) {
        const QString caption = item->text();
        if (!needsKey(item) || !of(caption).isNull())
            continue;
        const QList<qsizetype> shown = shownPositions(caption);
        // A word's first character first, then any other.
        QList<qsizetype> candidates;
        for (qsizetype k = 0; k < shown.size(); ++k) {
            const QChar c = caption.at(shown[k]);
            if (canBeKey(c) && (k == 0 || !canBeKey(caption.at(shown[k - 1]))))
                candidates.append(shown[k]);
        }
        for (const qsizetype at : shown) {
            if (canBeKey(caption.at(at)) && !candidates.contains(at))
                candidates.append(at);
        }
        for (const qsizetype at : std::as_const(candidates)) {
            const QChar key = caption.at(at).toUpper();
            if (taken.contains(key))
                continue;
            taken.insert(key);
            item->setText(QString(caption).insert(at, u'&'));
            break;
        }
    }
}

} // namespace AccessKeys
