#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class MarkdownClass;
class MarkdownConversion;
class QWebEngineView;
class QWidget;

// The preview page around a converted article: the page template with "{body}" replaced by `body` and then
// "{css}" by `css`, each the first occurrence only. "{title}" stays as it is.
QString previewPage(const QString& body, const QString& css);

// The whole preview of a document's plain text, made while the caller waits: prepared (prepMarkdown),
// converted with SmartyPants (MarkdownClass::convert) and put into the page with the magazine style sheet.
QString buildPreviewPage(const QString& documentText);

// The preview of a document window. It owns nothing of the window: it is given the HTML view that shows the
// preview, sets it up so that articles cannot run scripts, plugins or remote loads (makeSafeHtmlView), and
// fills it on request.
//
// The conversion runs in the background; the window stays responsive, with a busy cursor, until the page has
// been handed to the view. The document window's "Switch to Preview" needs one call:
//
//     preview.show(ftcArea->getDoc()->getText(), [this] { showPreviewPage(); });
//
// where the callback shows the view's page of the page panel and sets the button's caption.
class MarkdownPreview : public QObject {
    Q_OBJECT
public:
    explicit MarkdownPreview(QWebEngineView* view, QObject* parent = nullptr);
    ~MarkdownPreview() override;

    // Prepares and converts `documentText` and loads the page into the view, then calls `shown`. With the
    // Option (Alt) key held when the conversion ends, the page is first put on the clipboard and the message
    // "The Preview HTML has been put on the clipboard." is shown. A call while a conversion still runs
    // replaces it: only the newest text is shown, and only its `shown` is called.
    void show(const QString& documentText, std::function<void()> shown = {});
    // Stops a conversion that still runs; its page is not shown.
    void cancel();
    bool isBusy() const;

    // The last page handed to the view.
    const QString& page() const { return lastPage; }
    QWebEngineView* view() const;

    // Seams for tests and benchmarks; the defaults are the real ones.
    std::function<std::unique_ptr<MarkdownClass>()> makeConverter; // a new MarkdownClass with its defaults
    std::function<QString()> styleSheet;                           // kvxcss()
    std::function<bool()> optionKeyDown;                           // the Alt key, read when asked
    std::function<void(QWidget* parent, const QString& message)> showMessage; // a modal box with OK

signals:
    // The view has finished loading a page made here (ok false when the engine could not show it).
    void pageLoaded(bool ok);

private:
    void converted(const QString& body);
    void setBusy(bool busy);

    QPointer<QWebEngineView> htmlView;
    MarkdownConversion* conversion = nullptr;
    std::function<void()> whenShown;
    QString lastPage;
    bool busyCursor = false;
    bool awaitingLoad = false;
};
