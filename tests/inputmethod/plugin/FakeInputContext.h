#pragma once

#include "engine/foundation/QtPrivateFence.h"

#include <qpa/qplatforminputcontext.h>

#include <QString>

class QInputMethodEvent;

// An input method as the desktop's input bus serves one whose engine commits what it still holds when it is
// reset (a Korean syllable being composed, say): asked to commit, it sends its marked text as committed at
// once and resets its engine, whose own commit of the same text arrives later, through the event loop, at
// whatever has the focus by then. Tests drive its engine through the slots.
class FakeInputContext : public QPlatformInputContext {
    Q_OBJECT
public:
    bool isValid() const override { return true; }
    void reset() override;
    void commit() override;

public slots:
    // The engine shows marked text in the focus object.
    void compose(const QString& text);
    // The engine commits what it composed by itself, as a key that ends a syllable makes it do.
    void commitComposed();
    // Whether a reset engine commits what it held again, or drops it.
    void setRepeatsOnReset(bool repeats);

private:
    void resetEngine();
    static void send(QInputMethodEvent& event);

    // What the focus object was told is marked, and what the engine composes.
    QString shown;
    QString held;
    bool repeatsOnReset = true;
};
