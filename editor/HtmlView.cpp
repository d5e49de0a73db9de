#include "editor/HtmlView.h"

#include "platform/AtomicSave.h"
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

namespace {

// Lets through what a page of ours is made of and nothing from the network.
class LocalOnlyInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        static const QStringList local{QStringLiteral("data"), QStringLiteral("file"),
                                       QStringLiteral("about"), QStringLiteral("blob")};
        if (!local.contains(info.requestUrl().scheme(), Qt::CaseInsensitive))
            info.block(true);
    }
};

class LocalPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (!isMainFrame)
            return false;
        // A click or a form may move within the page, not away from it.
        if (type == NavigationTypeLinkClicked || type == NavigationTypeFormSubmitted ||
            type == NavigationTypeBackForward || type == NavigationTypeRedirect)
            return url.matches(this->url(), QUrl::RemoveFragment);
        return true;
    }
};

// The file of a page too large for a data: URL, in a folder of its own that nobody else can write to.
class LargePageFile : public QObject {
public:
    explicit LargePageFile(const QString& temporary)
        : folder(QDir(temporary).filePath(QStringLiteral("quorvel-preview-XXXXXX"))) {
        setObjectName(name());
    }
    // Found by name: the class has no meta-object of its own to be found by.
    static QString name() { return QStringLiteral("quorvel-large-page-file"); }
    QTemporaryDir folder;
};

constexpr qsizetype dataUrlLimit = 2 * 1024 * 1024;

} // namespace

void makeSafeHtmlView(QWebEngineView* view) {
    auto* page = new LocalPage(view);
    page->setUrlRequestInterceptor(new LocalOnlyInterceptor(page));
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    // A page the view made or owned itself goes with the change.
    view->setPage(page);
}

bool fitsInDataUrl(const QByteArray& html) {
    // The engine percent-encodes the page into the URL, with "data:text/html;charset=UTF-8," in front.
    qsizetype percentEncoded = 0;
    for (const char c : html) {
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        percentEncoded += unreserved ? 1 : 3;
    }
    return percentEncoded + 64 <= dataUrlLimit;
}

bool loadHtmlPage(QWebEngineView* view, const QString& html, QString* failure) {
    const QByteArray bytes = html.toUtf8();
    QObject* previous = view->findChild<QObject*>(LargePageFile::name(), Qt::FindDirectChildrenOnly);
    if (fitsInDataUrl(bytes)) {
        view->setHtml(html, QUrl());
        delete previous;
        return true;
    }
    const QString temporary = SpecialFolders::temporary();
    if (temporary.isEmpty()) {
        if (failure)
            *failure = QObject::tr("there is no folder for temporary files.");
        return false;
    }
    auto file = std::make_unique<LargePageFile>(temporary);
    QString reason;
    if (file->folder.isValid()) {
        const QString page = file->folder.filePath(QStringLiteral("page.html"));
        if (AtomicSave::writeFile(page, bytes, &reason)) {
            file->setParent(view);
            view->load(QUrl::fromLocalFile(page));
            delete previous;
            file.release();
            return true;
        }
    } else {
        reason = file->folder.errorString();
    }
    if (failure)
        *failure = reason;
    return false;
}
