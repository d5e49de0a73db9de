#include "dialogs/updateWindow.h"

#include "dialogs/UpdateFeed.h"
#include "dialogs/UpdateInteraction.h"
#include "prefs/prefsClass.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <utility>

const QString UpdateSettings::feedKey = QStringLiteral("updatefeedurl");
const QString UpdateSettings::defaultFeedUrl =
    QStringLiteral("https://www.quorvelmagazine.com/updates/author.xml");

UpdateSettings UpdateSettings::fromPreferences(const prefsClass& prefs) {
    UpdateSettings settings;
    settings.feedUrl = QUrl(prefs.getString(feedKey, defaultFeedUrl).trimmed());
    settings.running = AppVersion::running();
    settings.interaction = std::make_shared<DesktopUpdateInteraction>();
    return settings;
}

namespace {

QPointer<updateWindow> runningCheck;

bool isHttp(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

int httpStatus(const QNetworkReply* reply) {
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool isSuccess(int status) {
    return status >= 200 && status < 300;
}

// The body size a server announced, or -1.
qint64 announcedSize(const QNetworkReply* reply) {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() ? length.toLongLong() : -1;
}

QString existingFolder(QStandardPaths::StandardLocation location) {
    const QString path = QStandardPaths::writableLocation(location);
    return !path.isEmpty() && QFileInfo(path).isDir() ? path : QString();
}

} // namespace

updateWindow::updateWindow(UpdateSettings settingsIn, QWidget* parent)
    : QDialog(parent), settings(std::move(settingsIn)) {
    if (!settings.interaction)
        settings.interaction = std::make_shared<DesktopUpdateInteraction>();
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Update"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setModal(true);

    StaticText1 = new QLabel(tr("Checking for updates..."), this);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setTextVisible(false);
    // No known end while the feed is fetched: the bar shows that something is going on.
    ProgressBar1->setRange(0, 0);
    PushButton1 = new QPushButton(tr("Cancel"), this);
    PushButton1->setDefault(true);
    PushButton1->setMinimumWidth(80);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(PushButton1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(8);
    layout->addWidget(StaticText1);
    layout->addWidget(ProgressBar1);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(300, 120);

    hp = new QNetworkAccessManager(this);
    silence = new QTimer(this);
    silence->setSingleShot(true);
    silence->setInterval(settings.timeout);
    connect(silence, &QTimer::timeout, this, [this] { timedOut(tr("The server did not answer in time.")); });
    // The silence timer restarts with every piece; this one does not, so a server that trickles without end
    // cannot hold the check open.
    feedClock = new QTimer(this);
    feedClock->setSingleShot(true);
    feedClock->setInterval(settings.feedTimeLimit);
    connect(feedClock, &QTimer::timeout, this,
            [this] { timedOut(tr("The update information did not arrive in time.")); });
    connect(PushButton1, &QPushButton::clicked, this, &updateWindow::cancelPressed);
    // Escape and the close box end the check as Cancel does.
    connect(this, &QDialog::rejected, this, &updateWindow::cancelPressed);
}

updateWindow::~updateWindow() {
    if (reply) {
        reply->disconnect(this);
        reply->abort();
    }
}

updateWindow* updateWindow::instance(const UpdateSettings& settings) {
    if (!runningCheck) {
        runningCheck = new updateWindow(settings);
        runningCheck->start();
    }
    return runningCheck;
}

updateWindow* updateWindow::current() {
    return runningCheck;
}

void updateWindow::startLaunchCheck(const prefsClass& prefs) {
    if (!prefs.getBoolean(QStringLiteral("checkforupdatesonlaunch"), false))
        return;
    instance(UpdateSettings::fromPreferences(prefs))->automaticCheck = true;
}

void updateWindow::checkFromMenu(const prefsClass& prefs) {
    updateWindow* window = instance(UpdateSettings::fromPreferences(prefs));
    // A check that ended while it was hidden is already gone.
    if (window)
        window->exec();
}

QNetworkReply* updateWindow::get(QNetworkRequest request) {
    // Following a redirect never gives up HTTPS, and a plain HTTP address may only lead to its own host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         request.url().scheme().compare(u"https", Qt::CaseInsensitive) == 0
                             ? QNetworkRequest::NoLessSafeRedirectPolicy
                             : QNetworkRequest::SameOriginRedirectPolicy);
    QNetworkReply* started = hp->get(request);
    started->setParent(this);
    silence->start();
    connect(started, &QNetworkReply::downloadProgress, silence, qOverload<>(&QTimer::start));
    return started;
}

void updateWindow::start() {
    if (stage != Stage::Idle)
        return;
    stage = Stage::Feed;
    if (!isHttp(settings.feedUrl)) {
        // Deferred, so that the caller can still mark the check as automatic before anything is said.
        QTimer::singleShot(0, this, [this] {
            failed(QNetworkReply::ProtocolUnknownError,
                   tr("The update address \u201c%1\u201d is not a web address.")
                       .arg(settings.feedUrl.toString()));
        });
        return;
    }
    reply = get(QNetworkRequest(settings.feedUrl));
    feedClock->start();
    // Read as it comes, so that a feed too large is stopped at the limit instead of piling up in memory.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
        if (reply)
            feedWithinLimit(announcedSize(reply));
    });
    connect(reply, &QNetworkReply::readyRead, this, &updateWindow::feedData);
    connect(reply, &QNetworkReply::finished, this, &updateWindow::feedFinished);
}

void updateWindow::feedData() {
    if (!reply)
        return;
    feedBytes += reply->readAll();
    feedWithinLimit(-1);
}

bool updateWindow::feedWithinLimit(qint64 announcedSize) {
    if (feedBytes.size() <= settings.feedSizeLimit && announcedSize <= settings.feedSizeLimit)
        return true;
    failed(QNetworkReply::UnknownContentError, tr("The update information is larger than %1 bytes.")
                                                   .arg(QLocale().toString(settings.feedSizeLimit)));
    return false;
}

void updateWindow::feedFinished() {
    QNetworkReply* finished = takeSucceeded(Stage::Feed);
    if (!finished)
        return;
    feedBytes += finished->readAll();
    if (feedWithinLimit(-1))
        evaluateFeed(QString::fromUtf8(std::exchange(feedBytes, QByteArray())));
}

QNetworkReply* updateWindow::takeSucceeded(Stage expected) {
    QNetworkReply* finished = reply;
    if (!finished)
        return nullptr;
    reply = nullptr;
    silence->stop();
    feedClock->stop();
    finished->deleteLater();
    if (stage != expected)
        return nullptr;
    const int status = httpStatus(finished);
    if (finished->error() != QNetworkReply::NoError || !isSuccess(status)) {
        failed(status > 0 && !isSuccess(status) ? status : int(finished->error()), finished->errorString());
        return nullptr;
    }
    return finished;
}

void updateWindow::evaluateFeed(const QString& page) {
    if (page.isEmpty()) {
        finish();
        return;
    }
    const UpdateFeed feed = UpdateFeed::read(page);
    ProgressBar1->hide();
    const QString running = QStringLiteral("%1.%2.%3")
                                .arg(settings.running.major)
                                .arg(settings.running.minor)
                                .arg(settings.running.bugFix);
    if (UpdateRules::compareVersions(running, feed.currentVersion) < 0) {
        askUpgrade(feed);
        return;
    }
    StaticText1->setText(tr("This version is current."));
    StaticText1->repaint();
    if (!automaticCheck)
        settings.interaction->inform(messageParent(),
                                     tr("You are using the current version. No update is available."));
    finish();
}

void updateWindow::askUpgrade(const UpdateFeed& feed) {
    QString message = tr("Version %1 is now available. ").arg(feed.currentVersion) +
                      tr("(You are using version %1.) ").arg(settings.running.shortText());
    message += feed.free ? tr("This is a free upgrade. Would you like to automatically download this update?")
                         : tr("This is a paid upgrade. Would you like to download it automatically?");
    switch (settings.interaction->offerUpgrade(messageParent(), message, feed.description)) {
    case UpdateInteraction::Offer::Download:
        download(feed.downloadUrl);
        break;
    case UpdateInteraction::Offer::GoToWebsite: {
        QUrl site = settings.feedUrl.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                                              QUrl::RemoveUserInfo);
        site.setPath(QStringLiteral("/"));
        settings.interaction->openUrl(site);
        // The check has nothing more to do; a window left behind would be reused by a later check.
        finish();
        break;
    }
    case UpdateInteraction::Offer::Cancel:
        finish();
        break;
    }
}

void updateWindow::download(const QUrl& url) {
    stage = Stage::Download;
    if (!UpdateRules::isPermittedDownload(url, settings.feedUrl)) {
        failedWithMessage(
            tr("The update was not downloaded, because its address is not a secure (HTTPS) one."),
            url.toDisplayString());
        return;
    }
    downloadName = UpdateRules::downloadFileName(url);
    if (downloadName.isEmpty()) {
        failedWithMessage(tr("The update was not downloaded, because its address names no usable file."),
                          url.toDisplayString());
        return;
    }
    StaticText1->setText(tr("Downloading: %1KB downloaded...").arg(QString()));
    QNetworkRequest request(url);
    // The file exactly as the server holds it: unpacked on the way, a compressed file would be saved as
    // something else, and its size could not be held to the one announced.
    request.setRawHeader("Accept-Encoding", "identity");
    downloadReceived = 0;
    downloadAnnounced = -1;
    reply = get(request);
    connect(reply, &QNetworkReply::metaDataChanged, this, &updateWindow::downloadHeaders);
    connect(reply, &QNetworkReply::readyRead, this, &updateWindow::downloadData);
    connect(reply, &QNetworkReply::downloadProgress, this, &updateWindow::downloadProgress);
    connect(reply, &QNetworkReply::finished, this, &updateWindow::downloadFinished);
}

void updateWindow::downloadHeaders() {
    if (!reply)
        return;
    downloadAnnounced = announcedSize(reply);
    // Refused before a byte of it arrives.
    downloadWithinLimits(0);
}

bool updateWindow::downloadWithinLimits(qint64 bytes) {
    downloadReceived += bytes;
    if (downloadReceived > settings.downloadSizeLimit || downloadAnnounced > settings.downloadSizeLimit) {
        failedWithMessage(
            tr("The update was not downloaded, because it is too large."),
            tr("An update may have at most %1 bytes.").arg(QLocale().toString(settings.downloadSizeLimit)));
        return false;
    }
    if (downloadAnnounced >= 0 && downloadReceived > downloadAnnounced) {
        failedWithMessage(
            tr("The update was not downloaded, because the server sent more than it announced."),
            tr("It announced %1 bytes.").arg(QLocale().toString(downloadAnnounced)));
        return false;
    }
    return true;
}

void updateWindow::downloadData() {
    if (!reply)
        return;
    const QByteArray bytes = reply->readAll();
    // Only a successful answer is the file; an error page is not saved.
    if (!isSuccess(httpStatus(reply)))
        return;
    if (!downloadWithinLimits(bytes.size()))
        return;
    QString error;
    if (!target.isOpen() && !target.open(downloadFolder(), downloadName, &error)) {
        failedWithMessage(tr("The update could not be saved."), error);
        return;
    }
    if (!target.write(bytes, &error))
        failedWithMessage(tr("The update could not be saved."), error);
}

void updateWindow::downloadProgress(qint64 received, qint64 total) {
    const qint64 kilobytes = received / 1024;
    StaticText1->setText(tr("Downloading: %1KB downloaded...").arg(UpdateRules::kilobytesText(kilobytes)));
    ProgressBar1->show();
    if (total > 0)
        ProgressBar1->setMaximum(int(std::min<qint64>(total / 1024, std::numeric_limits<int>::max())));
    ProgressBar1->setValue(int(std::min<qint64>(kilobytes, std::numeric_limits<int>::max())));
}

void updateWindow::downloadFinished() {
    QNetworkReply* finished = takeSucceeded(Stage::Download);
    if (!finished)
        return;
    const QByteArray rest = finished->readAll();
    if (!downloadWithinLimits(rest.size()))
        return;
    QString error;
    // An empty file is still the whole download.
    if (!target.isOpen() && !target.open(downloadFolder(), downloadName, &error)) {
        failedWithMessage(tr("The update could not be saved."), error);
        return;
    }
    if (!target.write(rest, &error) || !target.commit(&error)) {
        failedWithMessage(tr("The update could not be saved."), error);
        return;
    }
    savedPath = target.path();
    stage = Stage::Done;
    const QString folder = QFileInfo(savedPath).absolutePath();
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString where = QDir(folder) == QDir(desktop)
                              ? tr("is on your Desktop.")
                              : tr("is in your folder \u201c%1\u201d.").arg(QDir(folder).dirName());
    const QString message = tr("The file '%1' %2 ").arg(QFileInfo(savedPath).fileName(), where) +
                            tr("Would you like to open it now?");
    if (settings.interaction->offerToOpen(messageParent(), message))
        settings.interaction->openUrl(QUrl::fromLocalFile(savedPath));
    finish();
}

void updateWindow::cancelPressed() {
    if (stage == Stage::Done)
        return;
    abandonTransfer();
    finish();
}

void updateWindow::abandonTransfer() {
    stage = Stage::Done;
    silence->stop();
    feedClock->stop();
    feedBytes.clear();
    if (reply) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
        reply = nullptr;
    }
    target.discard();
}

void updateWindow::timedOut(const QString& detail) {
    if (reply)
        failed(QNetworkReply::TimeoutError, detail);
}

void updateWindow::failed(int code, const QString& detail) {
    failedWithMessage(
        tr("There was a communication error with the website. Please try again later. (Code: %1)").arg(code),
        detail);
}

void updateWindow::failedWithMessage(const QString& message, const QString& detail) {
    if (stage == Stage::Done)
        return;
    // Offline at start-up is no news to the author: the check made on its own says nothing until there is
    // an update to offer, unless the author has since asked for it and sees this window.
    const bool quiet = stage == Stage::Feed && automaticCheck && !isVisible();
    abandonTransfer();
    if (quiet)
        qWarning().noquote() << "The update check at launch failed:" << message << detail;
    else
        settings.interaction->reportError(messageParent(), message, detail);
    finish();
}

void updateWindow::finish() {
    stage = Stage::Done;
    // A window on its way out is not the running check: the next one starts afresh.
    if (runningCheck == this)
        runningCheck = nullptr;
    close();
}

QString updateWindow::downloadFolder() const {
    if (!settings.downloadFolder.isEmpty())
        return settings.downloadFolder;
    if (const QString downloads = existingFolder(QStandardPaths::DownloadLocation); !downloads.isEmpty())
        return downloads;
    if (const QString desktop = existingFolder(QStandardPaths::DesktopLocation); !desktop.isEmpty())
        return desktop;
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    QDir().mkpath(downloads);
    return downloads;
}

QWidget* updateWindow::messageParent() {
    return isVisible() ? this : nullptr;
}
