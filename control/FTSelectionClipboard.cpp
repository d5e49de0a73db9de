#include "control/FTSelectionClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

class PlatformSelection : public FTSelectionClipboard {
public:
    void offer(const QString& text) override {
        QGuiApplication::clipboard()->setText(text, QClipboard::Selection);
    }
    QString text() const override { return QGuiApplication::clipboard()->text(QClipboard::Selection); }
};

} // namespace

FTSelectionClipboard* FTSelectionClipboard::platform() {
    static PlatformSelection selection;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard && clipboard->supportsSelection() ? &selection : nullptr;
}
