#include "dialogs/updateWindow.h"

#include "dialogs/UpdateFeed.h"
#include "dialogs/UpdateInteraction.h"
#include "platform/FileIO.h"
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

// A redirect with a target is Qt's to follow, or to refuse with an error of its own.
bool isFollowedRedirect(const QNetworkReply* reply, int status) {
    return (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) &&
           reply->hasRawHeader("Location");
}

// The longest version an offer shows.
constexpr qsizetype maxVersionShown = 40;

// The feed's version as the offer shows it: the zeros before a number in any of its parts say nothing (the
// versions compare without them), and thousands of them would fill the shown line and hide the number.
QString shownVersion(const QString& version) {
    const QString simple = version.simplified();
    QString shown;
    shown.reserve(qMin(simple.size(), maxVersionShown + 1));
    bool partStart = true;
    for (qsizetype i = 0; i < simple.size() && shown.size() <= maxVersionShown; ++i) {
        const QChar c = simple.at(i);
        if (partStart && c == u'0' && i + 1 < simple.size() && simple.at(i + 1).isDigit() &&
            simple.at(i + 1).unicode() < 128)
            continue;
        shown.append(c);
        partStart = !(c.isDigit() && c.unicode() < 128);
    }
    if (shown.size() > maxVersionShown)
        shown = shown.left(maxVersionShown) + u'\u2026';
    return shown;
}

// What Qt keeps of an answer before the window has read it. The window reads every piece as it comes, so
// this only bounds what piles up while it is busy; without it Qt takes all the socket delivers.
constexpr qint64 readBufferSize = 256 * 1024;

// "30 minutes", "1 minute", "1.5 seconds".
QString durationText(std::chrono::milliseconds duration) {
    const qint64 ms = duration.count();
    if (ms >= 60000 && ms % 60000 == 0) {
        const qint64 minutes = ms / 60000;
        return minutes == 1 ? QObject::tr("1 minute") : QObject::tr("%1 minutes").arg(minutes);
    }
    return ms == 1000 ? QObject::tr("1 second")
                      : QObject::tr("%1 seconds").arg(QLocale().toString(ms / 1000.0));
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
    downloadClock = new QTimer(this);
    downloadClock->setSingleShot(true);
    downloadClock->setInterval(settings.downloadTimeLimit);
    connect(downloadClock, &QTimer::timeout, this, [this] {
        if (reply)
            failedWithMessage(
                tr("The update was not downloaded, because it took too long."),
                tr("A download may take at most %1.").arg(durationText(settings.downloadTimeLimit)));
    });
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
    // The bytes exactly as the server holds them: unpacked on the way, a compressed answer would escape the
    // count of what arrives (a small stream can unpack to nothing, or to far more than its size), and a
    // compressed file would be saved as something else.
    request.setRawHeader("Accept-Encoding", "identity");
    QNetworkReply* started = hp->get(request);
    started->setParent(this);
    started->setReadBufferSize(readBufferSize);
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
        if (reply && !endedOnErrorAnswer())
            feedWithinLimit(announcedSize(reply));
    });
    connect(reply, &QNetworkReply::readyRead, this, &updateWindow::feedData);
    connect(reply, &QNetworkReply::finished, this, &updateWindow::feedFinished);
}

bool updateWindow::endedOnErrorAnswer() {
    const int status = httpStatus(reply);
    if (status == 0 || isSuccess(status) || isFollowedRedirect(reply, status))
        return false;
    // The body of an error answer is not read at all: a server could send it without end.
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    failed(status, tr("The server answered \u201c%1 %2\u201d.").arg(status).arg(reason.left(80)));
    return true;
}

void updateWindow::feedData() {
    if (!reply || endedOnErrorAnswer())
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
    downloadClock->stop();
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
    // The feed's version is compared in full, but shown on one short line: a long one would push the offer's
    // buttons off the screen.
    QString message = tr("Version %1 is now available. ").arg(shownVersion(feed.currentVersion)) +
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
    // No known end until the server announces one.
    ProgressBar1->setRange(0, 0);
    ProgressBar1->show();
    // A download the author asked for is always in sight, with its progress and Cancel, also when the check
    // at launch offered it from its hidden window.
    if (!isVisible()) {
        show();
        raise();
        activateWindow();
    }
    downloadReceived = 0;
    downloadAnnounced = -1;
    reply = get(QNetworkRequest(url));
    downloadClock->start();
    connect(reply, &QNetworkReply::metaDataChanged, this, &updateWindow::downloadHeaders);
    connect(reply, &QNetworkReply::readyRead, this, &updateWindow::downloadData);
    connect(reply, &QNetworkReply::downloadProgress, this, &updateWindow::downloadProgress);
    connect(reply, &QNetworkReply::finished, this, &updateWindow::downloadFinished);
}

void updateWindow::downloadHeaders() {
    if (!reply || endedOnErrorAnswer())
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
    // Only a successful answer is the file; an error page is neither saved nor read.
    if (!reply || endedOnErrorAnswer())
        return;
    const QByteArray bytes = reply->readAll();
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
    downloadClock->stop();
    feedBytes.clear();
    if (QNetworkReply* const abandoned = std::exchange(reply, nullptr)) {
        abandoned->disconnect(this);
        // Aborted after the events Qt has already queued for it: the report of an error answer whose short
        // body has all arrived may be among them, and reaching an aborted reply it would be made twice.
        QMetaObject::invokeMethod(abandoned, &QNetworkReply::abort, Qt::QueuedConnection);
        abandoned->deleteLater();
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
    FileIO::makeFolders(downloads);
    return downloads;
}

QWidget* updateWindow::messageParent() {
    return isVisible() ? this : nullptr;
}
