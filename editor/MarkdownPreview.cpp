#include "editor/MarkdownPreview.h"

#include "app/ShippedResources.h"
#include "app/vorlLibrary.h"
#include "editor/HtmlView.h"
#include "editor/MarkdownClass.h"
#include "editor/prepMarkdown.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QStringList>
#include <QWebEngineView>

namespace {

QString pageTemplate() {
    static const QStringList lines{
        QStringLiteral("<!DOCTYPE html>"),
        QStringLiteral("<html lang=\"en\">"),
        QStringLiteral("<head>"),
        QStringLiteral("<meta charset=\"utf-8\" />"),
        QStringLiteral("<title>{title}</title>"),
        QString(),
        QStringLiteral("<style>"),
        QString(),
        QStringLiteral("{css}"),
        QString(),
        QStringLiteral("</style>"),
        QString(),
        QString(),
        QStringLiteral("</head>"),
        QStringLiteral("<body>"),
        QString(),
        QStringLiteral("{body}"),
        QString(),
        QStringLiteral("</body>"),
        QStringLiteral("</html>"),
    };
    // Joined with the platform's line ending, so that the page put on the clipboard reads line by line in
    // any editor here.
    return lines.join(vorlLibrary::platformLineEnding());
}

void replaceFirst(QString& text, const QString& placeholder, const QString& replacement) {
    const qsizetype at = text.indexOf(placeholder);
    if (at >= 0)
        text.replace(at, placeholder.size(), replacement);
}

} // namespace

QString previewPage(const QString& body, const QString& css) {
    QString page = pageTemplate();
    replaceFirst(page, QStringLiteral("{body}"), body);
    replaceFirst(page, QStringLiteral("{css}"), css);
    return page;
}

QString buildPreviewPage(const QString& documentText) {
    MarkdownClass converter;
    return previewPage(converter.convert(prepMarkdown(documentText), true), kvxcss());
}

MarkdownPreview::MarkdownPreview(QWebEngineView* view, QObject* parent) : QObject(parent), htmlView(view) {
    makeConverter = [] { return std::make_unique<MarkdownClass>(); };
    styleSheet = [] { return kvxcss(); };
    optionKeyDown = [] { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier); };
    showMessage = [](QWidget* parent, const QString& message) {
        QMessageBox box(QMessageBox::NoIcon, QString(), message, QMessageBox::Ok, parent);
        box.exec();
    };
    makeSafeHtmlView(view);
    connect(view, &QWebEngineView::loadFinished, this, [this](bool ok) {
        if (!awaitingLoad)
            return;
        awaitingLoad = false;
        emit pageLoaded(ok);
    });
}

MarkdownPreview::~MarkdownPreview() {
    cancel();
}

bool MarkdownPreview::isBusy() const {
    return conversion != nullptr;
}

void MarkdownPreview::cancel() {
    if (conversion) {
        conversion->disconnect(this);
        conversion->deleteLater(); // stops the scripts
        conversion = nullptr;
    }
    whenShown = nullptr;
    setBusy(false);
}

void MarkdownPreview::show(const QString& documentText, std::function<void()> shown) {
    cancel();
    whenShown = std::move(shown);
    conversion = new MarkdownConversion(makeConverter(), this);
    connect(conversion, &MarkdownConversion::finished, this, &MarkdownPreview::converted);
    setBusy(true);
    conversion->start(prepMarkdown(documentText), true);
}

void MarkdownPreview::converted(const QString& body) {
    conversion->deleteLater();
    conversion = nullptr;
    setBusy(false);
    // Taken now: a new request made while the message box below is open brings its own.
    const std::function<void()> shown = std::exchange(whenShown, nullptr);
    if (!htmlView)
        return;
    lastPage = previewPage(body, styleSheet());

    // The key is read now, when the conversion has ended, not when the preview was asked for.
    if (optionKeyDown()) {
        QGuiApplication::clipboard()->setText(lastPage);
        showMessage(htmlView->window(), tr("The Preview HTML has been put on the clipboard."));
        if (!htmlView)
            return;
    }

    awaitingLoad = true;
    QString failure;
    if (!loadHtmlPage(htmlView, lastPage, &failure)) {
        // The view cannot take the page: say why instead, in a page small enough for any view.
        lastPage =
            previewPage(tr("The preview could not be shown: %1").arg(failure).toHtmlEscaped(), styleSheet());
        loadHtmlPage(htmlView, lastPage);
    }
    if (shown)
        shown();
}

void MarkdownPreview::setBusy(bool busy) {
    if (busy == busyCursor)
        return;
    busyCursor = busy;
    // The busy pointer, not the wait one: every window stays usable meanwhile.
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

QWebEngineView* MarkdownPreview::view() const {
    return htmlView;
}
