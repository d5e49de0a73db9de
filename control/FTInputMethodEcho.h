#pragma once

#include <QObject>
#include <QString>

// An input method asked to end a composition (by the control before a click, a paste or an undo, or by Qt
// before the focus moves) commits its marked text at once; some commit the same text a second time a
// moment later, when their engine, reset behind the commit, flushes what it still held. By then the caret
// has moved, or another widget has the focus, and the text would go in twice. While such a repeat may
// come, this watches the whole program's input-method events and drops it: the first commit of the same
// text with nothing composed. Anything else the input method sends first, or a key it lets through, means
// that no repeat is coming.
class FTInputMethodEcho : public QObject {
public:
    FTInputMethodEcho() = default;
    ~FTInputMethodEcho() override;
    FTInputMethodEcho(const FTInputMethodEcho&) = delete;
    FTInputMethodEcho& operator=(const FTInputMethodEcho&) = delete;

    // The text the input method may commit again; nothing when it is empty.
    void expect(const QString& text);
    void forget();
    bool isExpecting() const { return !expected.isEmpty(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString expected;
};
