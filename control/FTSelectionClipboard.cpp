/*
 * Passes the offer and the read to Qt's clipboard in its Selection mode, through one shared object
 * without state.
 */
#include "control/FTSelectionClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

class PlatformSelection : public FTSelectionClipboard {
public:
    void offer(std::unique_ptr<QMimeData> data) override {
        // QClipboard takes ownership of the data, so the unique_ptr has to let go of it here.
        QGuiApplication::clipboard()->setMimeData(data.release(), QClipboard::Selection);
    }
    QString text() const override { return QGuiApplication::clipboard()->text(QClipboard::Selection); }
};

} // namespace

FTSelectionClipboard* FTSelectionClipboard::platform() {
    static PlatformSelection selection;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard && clipboard->supportsSelection() ? &selection : nullptr;
}
