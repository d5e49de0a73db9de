#include "platform/AccessKeys.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>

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

// Swallows a key typed without Alt, Ctrl or Meta that is the letter of one of the box's buttons, before the
// box's own key handling presses that button. The key reaches the box after its focused button let it pass,
// so Space and Return on that button are untouched.
class PlainLetterGuard final : public QObject {
public:
    explicit PlainLetterGuard(QMessageBox& box) : QObject(&box), box(box) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &box || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))
            return false;
        const QList<QAbstractButton*> buttons = box.buttons();
        return std::any_of(buttons.begin(), buttons.end(), [key](const QAbstractButton* button) {
            const QKeySequence shortcut = button->shortcut();
            return !shortcut.isEmpty() && shortcut[0].key() == Qt::Key(key->key());
        });
    }

private:
    QMessageBox& box;
};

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

QStringList completed(const QStringList& captions) {
    QStringList result = captions;
    QSet<QChar> taken;
    for (const QString& caption : captions) {
        if (const QChar key = of(caption); !key.isNull())
            taken.insert(key);
    }
    for (QString& caption : result) {
        if (caption.isEmpty() || !of(caption).isNull())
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
            caption.insert(at, u'&');
            break;
        }
    }
    return result;
}

void complete(QMenu& menu) {
    QList<QAction*> items;
    QStringList captions;
    for (QAction* item : menu.actions()) {
        if (item->isVisible() && !item->isSeparator() && !item->text().isEmpty()) {
            items.append(item);
            captions.append(item->text());
        }
    }
    const QStringList keyed = completed(captions);
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (keyed.at(i) != captions.at(i))
            items.at(i)->setText(keyed.at(i));
    }
}

void complete(const QList<QAbstractButton*>& buttons) {
    QStringList captions;
    for (const QAbstractButton* button : buttons)
        captions.append(button->text());
    const QStringList keyed = completed(captions);
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        if (keyed.at(i) != captions.at(i))
            buttons.at(i)->setText(keyed.at(i));
    }
}

void answerOnlyWithAlt(QMessageBox& box) {
    box.installEventFilter(new PlainLetterGuard(box));
}

} // namespace AccessKeys
