#include "editor/quickRefWindow.h"

#include "app/ShippedResources.h"
#include "editor/HtmlView.h"
#include "editor/MarkdownClass.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QWebEngineView>

namespace {

QPointer<quickRefWindow> openWindow;

constexpr int windowWidth = 550;
constexpr int windowHeight = 400;
// The view leaves a strip of the window's white below it.
constexpr int viewHeight = 384;

} // namespace

quickRefWindow::quickRefWindow() {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    setWindowTitle(QStringLiteral("Markdown Reference"));
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    resize(windowWidth, windowHeight);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    HTMLViewer1 = new QWebEngineView(this);
    HTMLViewer1->setObjectName(QStringLiteral("HTMLViewer1"));
    HTMLViewer1->setGeometry(0, 0, windowWidth, viewHeight);
    makeSafeHtmlView(HTMLViewer1);
    connect(HTMLViewer1, &QWebEngineView::loadFinished, this, &quickRefWindow::pageLoaded);
    // The keys that close a window on this desktop, also while the page has the focus.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);
    fillView();
}

quickRefWindow::~quickRefWindow() = default;

void quickRefWindow::fillView() {
    // Converted in the background: the window opens at once and the page follows.
    conversion = new MarkdownConversion(std::make_unique<MarkdownClass>(), this);
    conversion->converter().CSStoInsert = markdown_reference_css();
    connect(conversion, &MarkdownConversion::finished, this, [this](const QString& html) {
        conversion->deleteLater();
        conversion = nullptr;
        if (!loadHtmlPage(HTMLViewer1, html))
            HTMLViewer1->setHtml(tr("The Markdown reference is too large to show."), QUrl());
    });
    conversion->start(markdown_reference_md(), true);
}

void quickRefWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Anchored to all four sides: the view keeps its distance to each edge.
    HTMLViewer1->setGeometry(0, 0, width(), std::max(0, height() - (windowHeight - viewHeight)));
}

QPoint quickRefWindow::centredPosition(const QRect& available, const QSize& size) {
    QPoint at(available.left() + (available.width() - size.width()) / 2,
              available.top() + (available.height() - size.height()) / 2);
    // A window larger than the area keeps its top left corner (and with it the title bar) on the screen.
    at.setX(std::max(at.x(), available.left()));
    at.setY(std::max(at.y(), available.top()));
    return at;
}

quickRefWindow* quickRefWindow::instance(QWidget* near) {
    if (openWindow)
        return openWindow;
    openWindow = new quickRefWindow();
    QScreen* screen = near ? near->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        openWindow->move(centredPosition(screen->availableGeometry(), openWindow->size()));
    return openWindow;
}

quickRefWindow* quickRefWindow::showReference(QWidget* near) {
    quickRefWindow* window = instance(near);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
