#include "platform/AccessKeys.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdlib>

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

bool isArrow(int key) {
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

// The guard of one question (see guardAnswers). It watches the box for letters, which reach the box after its
// focused button let them pass, so Space and Return on that button are untouched; and it watches the
// buttons for arrows, which a button takes itself to move the focus.
class AnswerGuard final : public QObject {
public:
    explicit AnswerGuard(QMessageBox& box) : QObject(&box), box(box) { box.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &box) {
            // The box has all its buttons once it shows.
            if (event->type() == QEvent::Show) {
                for (QAbstractButton* button : box.buttons())
                    button->installEventFilter(this);
            }
            return event->type() == QEvent::KeyPress && isButtonsLetter(*static_cast<QKeyEvent*>(event));
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (!button || !isArrow(key->key()))
            return false;
        moveFocusAlongRow(*button, key->key());
        return true;
    }

private:
    // A key typed without Alt, Ctrl or Meta that is the letter of one of the box's buttons.
    bool isButtonsLetter(const QKeyEvent& key) const {
        if (key.modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))
            return false;
        const QList<QAbstractButton*> buttons = box.buttons();
        return std::any_of(buttons.begin(), buttons.end(), [&key](const QAbstractButton* button) {
            const QKeySequence shortcut = button->shortcut();
            return !shortcut.isEmpty() && shortcut[0].key() == Qt::Key(key.key());
        });
    }

    // The buttons an arrow may bring the focus to: Return's and Escape's, which answer from the keyboard
    // anyway, and any other that declines.
    bool reachableByArrow(QAbstractButton* button) const {
        if (!button->isVisible() || !button->isEnabled())
            return false;
        const QMessageBox::ButtonRole role = box.buttonRole(button);
        return button == box.defaultButton() || button == box.escapeButton() ||
               role == QMessageBox::RejectRole || role == QMessageBox::NoRole;
    }

    // Moves the focus to the nearest reachable button on the side the arrow points to (Up as towards the
    // row's start, Down as towards its end), or leaves it where it is.
    void moveFocusAlongRow(QAbstractButton& from, int arrow) const {
        const bool towardsStart = arrow == Qt::Key_Left || arrow == Qt::Key_Up;
        const bool leftwards = arrow == Qt::Key_Up || arrow == Qt::Key_Down
                                   ? towardsStart != (box.layoutDirection() == Qt::RightToLeft)
                                   : arrow == Qt::Key_Left;
        const auto centre = [this](const QAbstractButton& button) {
            return button.mapTo(&box, button.rect().center()).x();
        };
        const int here = centre(from);
        QAbstractButton* nearest = nullptr;
        for (QAbstractButton* button : box.buttons()) {
            if (button == &from || !reachableByArrow(button))
                continue;
            const int x = centre(*button);
            if (leftwards ? x >= here : x <= here)
                continue;
            if (!nearest || std::abs(x - here) < std::abs(centre(*nearest) - here))
                nearest = button;
        }
        if (nearest)
            nearest->setFocus(towardsStart ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    }

    QMessageBox& box;
};

// Guards each message box its dialog raises, as the box is polished on its first showing: by then the box
// is whole, and the guard takes its buttons when it shows.
class QuestionWatch final : public QObject {
public:
    explicit QuestionWatch(QWidget& dialog) : QObject(&dialog) { dialog.installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ChildPolished) {
            if (auto* box = qobject_cast<QMessageBox*>(static_cast<QChildEvent*>(event)->child()))
                AccessKeys::guardAnswers(*box);
        }
        return false;
    }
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

void guardAnswers(QMessageBox& box) {
    const QObjectList& children = box.children();
    const bool guarded = std::any_of(children.begin(), children.end(), [](const QObject* child) {
        return dynamic_cast<const AnswerGuard*>(child) != nullptr;
    });
    if (!guarded)
        new AnswerGuard(box);
}

void guardQuestionsRaisedBy(QWidget& dialog) {
    new QuestionWatch(dialog);
}

} // namespace AccessKeys
