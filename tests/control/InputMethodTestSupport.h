#pragma once

// What an input method sends a widget: marked text (its preedit) with its cursor, a commit that may replace
// characters around the caret, and the empty event that cancels the composition.

#include <QApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QWidget>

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

} // namespace input_method
