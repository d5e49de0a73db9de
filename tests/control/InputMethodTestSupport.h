#pragma once

// What an input method sends a widget: marked text (its preedit) with its cursor, a commit that may replace
// characters around the caret, and the empty event that cancels the composition.

#include <QApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QTest>
#include <QTextCharFormat>
#include <QWidget>

#include <vector>

namespace input_method {

// Marked text with the input method's cursor at `cursor` in it (its end unless given).
inline void preedit(QWidget& widget, const QString& text, int cursor = -1) {
    QList<QInputMethodEvent::Attribute> attributes;
    attributes << QInputMethodEvent::Attribute(
        QInputMethodEvent::Cursor, cursor < 0 ? static_cast<int>(text.size()) : cursor, 1, QVariant());
    QInputMethodEvent event(text, attributes);
    QApplication::sendEvent(&widget, &event);
}

inline void commit(QWidget& widget, const QString& text, int replaceFrom = 0, int replaceLength = 0) {
    QInputMethodEvent event;
    event.setCommitString(text, replaceFrom, replaceLength);
    QApplication::sendEvent(&widget, &event);
}

inline void cancel(QWidget& widget) {
    QInputMethodEvent event;
    QApplication::sendEvent(&widget, &event);
}

inline QVariant query(QWidget& widget, Qt::InputMethodQuery what) {
    QInputMethodQueryEvent event(what);
    QApplication::sendEvent(&widget, &event);
    return event.value(what);
}

// What the desktop's input bus sends through Qt's input context for it, as the real program received it from
// the Korean engine: marked text carries two format ranges and a visible cursor after it; a composition ends
// in two events, the marked text emptied and then the commit; a key the engine lets through (a Space, a
// digit, a Ctrl) arrives after the commit, with empty events around it.
namespace input_bus {

struct Step {
    enum Kind { Preedit, Empty, Commit, Key };
    Kind kind;
    QString text;
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

inline Step preedit(const QString& text) {
    return {Step::Preedit, text};
}
inline Step empty() {
    return {Step::Empty, QString()};
}
inline Step commit(const QString& text) {
    return {Step::Commit, text};
}
// A key press and release the input method let through.
inline Step key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return {Step::Key, QString(), key, modifiers};
}

inline void send(QWidget& widget, const Step& step) {
    switch (step.kind) {
    case Step::Preedit: {
        QTextCharFormat underlined;
        underlined.setUnderlineStyle(QTextCharFormat::SingleUnderline);
        const int length = static_cast<int>(step.text.size());
        QList<QInputMethodEvent::Attribute> attributes{
            {QInputMethodEvent::TextFormat, 0, length, QVariant::fromValue<QTextFormat>(underlined)},
            {QInputMethodEvent::TextFormat, 0, length, QVariant::fromValue<QTextFormat>(QTextCharFormat())},
            {QInputMethodEvent::Cursor, length, 1, QVariant()}};
        QInputMethodEvent event(step.text, attributes);
        QApplication::sendEvent(&widget, &event);
        break;
    }
    case Step::Empty:
        input_method::cancel(widget);
        break;
    case Step::Commit:
        input_method::commit(widget, step.text);
        break;
    case Step::Key:
        // Through the application, so that a shortcut (Ctrl+Z) reaches the menu command it belongs to.
        QTest::keyClick(&widget, step.key, step.modifiers);
        break;
    }
}

inline void replay(QWidget& widget, const std::vector<Step>& steps) {
    for (const Step& step : steps)
        send(widget, step);
}

// The Korean engine composing the syllable of g then k (the 2-set layout), and ending the composition on a
// key it lets through: the commit comes first, then the key.
inline std::vector<Step> composeHa() {
    return {preedit(QString::fromUtf8("\xE3\x85\x8E")), preedit(QString::fromUtf8("\xED\x95\x98"))};
}
inline std::vector<Step> commitHaBefore(const Step& letThrough) {
    return {empty(), commit(QString::fromUtf8("\xED\x95\x98")), empty(), empty(), letThrough, empty(),
            empty()};
}

} // namespace input_bus

} // namespace input_method
