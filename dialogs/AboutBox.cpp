/*
 * Builds a fixed-size window from the content handed to its constructor and keeps at most one
 * shared instance for the static functions. The constructor calls each content loader once, lays
 * the results out from top to bottom and keeps the licence text beside its view. Closing the
 * window also destroys it; the guarded pointer then reads null, and the next request builds a new
 * one.
 */
#include "dialogs/AboutBox.h"

#include "dialogs/CenterPictCanvas.h"
#include "platform/IOFailure.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// An unset loader gives a null image: the canvas then paints nothing but keeps its place in the
// layout.
QImage pictureOf(const std::function<QImage()>& load) {
    return load ? load() : QImage();
}

// The parent owns the canvas. The picture is set before the first paint, so no update() is needed.
CenterPictCanvas* canvas(QWidget* parent, int width, int height, const QImage& picture) {
    auto* canvas = new CenterPictCanvas(parent);
    canvas->setFixedSize(width, height);
    canvas->thePict = picture;
    return canvas;
}

} // namespace

AboutBox::AboutBox(InfoWindowContent content, QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("About Quorvel Vezuvi"));
    InfoWindowStyle::paintWhite(this);
    // Side margins of 20 leave 360 of the 400 across, the width of the lower canvases and the
    // licence view; in the top row 360 - 225 - 12 leaves 123 for the label.
    setFixedSize(400, 522);

    Canvas1 = canvas(this, 225, 100, pictureOf(content.magazineLogo));

    Label2 = new QLabel(aboutVersionText(content.version, content.built), this);
    Label2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label2->setFont(InfoWindowStyle::small(font()));

    Canvas3 = canvas(this, 360, 50, pictureOf(content.authorLogo));
    Canvas2 = canvas(this, 360, 140, pictureOf(content.appIcon));

    // An unreadable licence file shows an empty page; the rest of the window is unaffected.
    if (content.licence) {
        try {
            licence = content.licence();
        } catch (const IOFailure&) {
            licence.clear();
        }
    }
    HTMLViewer1 = new QWebEngineView(this);
    HTMLViewer1->setFixedSize(360, 157);
    QWebEngineSettings* settings = HTMLViewer1->settings();
    // Set before the page is handed over, so that it loads with scripts, plugins and images
    // already off.
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, false);
    // No base location: the page cannot reach files through relative references.
    HTMLViewer1->setHtml(licence, QUrl());

    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(Canvas1, 0, Qt::AlignTop);
    top->addWidget(Label2, 1, Qt::AlignTop);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 14, 20, 20);
    layout->setSpacing(10);
    layout->addLayout(top);
    layout->addWidget(Canvas3);
    layout->addWidget(Canvas2);
    layout->addStretch();
    layout->addWidget(HTMLViewer1);
    // The keys that close a window on this desktop, whichever part of it has the focus (the licence view
    // takes it at a click).
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);
}

namespace {
QPointer<AboutBox> openAbout;
}

AboutBox* AboutBox::instance() {
    if (!openAbout)
        openAbout = new AboutBox();
    return openAbout;
}

void AboutBox::showAbout() {
    AboutBox* box = instance();
    box->show();
    box->raise();
    box->activateWindow();
}

// close() leaves the deletion to the event loop, so this object and the event are still valid on
// the next line.
void AboutBox::mousePressEvent(QMouseEvent* event) {
    close();
    event->ignore();
}
