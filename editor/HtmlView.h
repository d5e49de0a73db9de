#pragma once

#include <QByteArray>
#include <QString>

class QWebEngineView;

// Sets `view` up to show pages of our own making: no JavaScript, no plugins, nothing fetched from the
// network, no navigation away from the page that was loaded (links within the page still work), nothing
// opened by dropping a file on it. An article is text, not a program. Replaces the view's page.
void makeSafeHtmlView(QWebEngineView* view);

// Whether `html` (as UTF-8) is small enough for QWebEngineView::setHtml, which turns it into a
// percent-encoded data: URL and refuses URLs over 2 MB.
bool fitsInDataUrl(const QByteArray& html);

// Loads `html` into `view` with no base location, so that relative references lead nowhere. A page too large
// for setHtml is written to a private temporary folder and loaded from there; the file lives until the view
// loads another page or goes. Returns false, with the reason in `failure`, when such a file cannot be
// written; the view then keeps its page.
bool loadHtmlPage(QWebEngineView* view, const QString& html, QString* failure = nullptr);
