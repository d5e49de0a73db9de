/*
 * Turns calls into QInputMethodEvents for the focus object. Two strings carry the state: compose
 * fills both, while commit and reset empty the marked one and hand the other to resetEngine, which
 * may queue it for a second commit. Events all leave through send, so the receiver is whatever has
 * the focus at that moment.
 */
#include "FakeInputContext.h"

#include <qpa/qplatforminputcontextplugin_p.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>

#include <utility>

void FakeInputContext::reset() {
    QPlatformInputContext::reset();
    shown.clear();
    resetEngine();
}

void FakeInputContext::commit() {
    QPlatformInputContext::commit();
    if (!shown.isEmpty()) {
        QInputMethodEvent event;
        // Emptied before the event goes out, so a handler that calls commit again finds nothing to
        // send.
        event.setCommitString(std::exchange(shown, QString()));
        send(event);
    }
    resetEngine();
}

void FakeInputContext::compose(const QString& text) {
    held = shown = text;
    const QList<QInputMethodEvent::Attribute> attributes = {QInputMethodEvent::Attribute(
        QInputMethodEvent::Cursor, static_cast<int>(text.size()), 1, QVariant())};
    QInputMethodEvent event(text, attributes);
    send(event);
}

void FakeInputContext::commitComposed() {
    shown.clear();
    QInputMethodEvent event;
    // With held emptied here, a later reset has nothing to repeat.
    event.setCommitString(std::exchange(held, QString()));
    send(event);
}

void FakeInputContext::setRepeatsOnReset(bool repeats) {
    repeatsOnReset = repeats;
}

void FakeInputContext::resetEngine() {
    // Taken even when repeating is off, so the text is dropped and a second reset finds nothing.
    const QString flushed = std::exchange(held, QString());
    if (flushed.isEmpty() || !repeatsOnReset)
        return;
    // The engine's answer comes over the bus: it clears its marked text, then commits what it held.
    QMetaObject::invokeMethod(
        this,
        [flushed] {
            QInputMethodEvent cleared;
            send(cleared);
            QInputMethodEvent committed;
            committed.setCommitString(flushed);
            send(committed);
        },
        Qt::QueuedConnection);
}

void FakeInputContext::send(QInputMethodEvent& event) {
    if (QObject* target = QGuiApplication::focusObject())
        QCoreApplication::sendEvent(target, &event);
}

class FakeInputContextPlugin : public QPlatformInputContextPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QPlatformInputContextFactoryInterface_iid FILE "FakeInputContext.json")
public:
    QPlatformInputContext* create(const QString& key, const QStringList&) override {
        // A null return tells Qt that this plugin does not serve the key.
        return key.compare(QLatin1String("quorveltest"), Qt::CaseInsensitive) == 0 ? new FakeInputContext
                                                                                   : nullptr;
    }
};

#include "FakeInputContext.moc"
