#pragma once

#include "dialogs/AppVersion.h"
#include "dialogs/DownloadTarget.h"

#include <QByteArray>
#include <QDialog>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <memory>

class QLabel;
class QNetworkRequest;
class QNetworkAccessManager;
class QNetworkReply;
class QProgressBar;
class QPushButton;
class QTimer;
class UpdateInteraction;
class prefsClass;
struct UpdateFeed;

// How an update check is made: where the feed is, which version runs, where downloads go, how long the
// server may stay silent, and who answers the questions.
struct UpdateSettings {
    // The preference that holds the feed's address (text); absent, the magazine's own feed is used.
    static const QString feedKey;        // "updatefeedurl"
    static const QString defaultFeedUrl; // "https://www.quorvelmagazine.com/updates/author.xml"

    QUrl feedUrl;
    AppVersion running;
    // Empty: the user's download folder, or the Desktop when there is none.
    QString downloadFolder;
    // How long the server may send nothing before the check or the download counts as failed.
    std::chrono::milliseconds timeout{30000};
    // How long fetching the feed, and downloading the update, may take in all, however steadily the server
    // keeps sending. The download's is long enough for a large update over a slow line; the author can
    // cancel it sooner, as its window shows it under way.
    std::chrono::milliseconds feedTimeLimit{60000};
    std::chrono::milliseconds downloadTimeLimit{std::chrono::minutes(30)};
    // The largest feed and the largest download taken: far above any real feed (four short elements) and any
    // real update, so that a server cannot fill memory or the disk by sending without end.
    qint64 feedSizeLimit = 256 * 1024;
    qint64 downloadSizeLimit = qint64(1024) * 1024 * 1024;
    std::shared_ptr<UpdateInteraction> interaction;

    // The program's own: the feed named in `prefs`, the running version and real message boxes.
    static UpdateSettings fromPreferences(const prefsClass& prefs);
};

// The update check: fetches the feed, compares its version with the running one, offers a newer version,
// downloads it with progress and offers to open it. It is created hidden and starts at once; every ending
// of a check closes and destroys it, so that the next check starts afresh.
class updateWindow : public QDialog {
    Q_OBJECT
public:
    explicit updateWindow(UpdateSettings settings, QWidget* parent = nullptr);
    ~updateWindow() override;

    // True for the check made at start-up: a current version is then not announced, and a feed that cannot
    // be fetched is only logged unless the author has asked to see the check.
    bool automaticCheck = false;

    // Starts fetching the feed; returns at once.
    void start();

    // The running check, or a new one started with `settings`.
    static updateWindow* instance(const UpdateSettings& settings);
    // The running check, or none.
    static updateWindow* current();
    // At start-up: when "checkforupdatesonlaunch" is on, starts a hidden check and returns at once; the
    // person sees it only when there is something to say.
    static void startLaunchCheck(const prefsClass& prefs);
    // "Check for Updates...": shows the running check (or a new one) modally until it ends.
    static void checkFromMenu(const prefsClass& prefs);

    QLabel* statusLabel() const { return StaticText1; }
    QProgressBar* progressBar() const { return ProgressBar1; }
    QPushButton* cancelButton() const { return PushButton1; }
    // Where the last download was saved; empty until one has been.
    QString downloadedFile() const { return savedPath; }

private:
    enum class Stage { Idle, Feed, Download, Done };

    QNetworkReply* get(QNetworkRequest request);
    // Ends the transfer when its answer is not a success (a redirect Qt follows or refuses on its own);
    // true when it did.
    bool endedOnErrorAnswer();
    void feedData();
    void feedFinished();
    bool feedWithinLimit(qint64 announcedSize);
    // The transfer that has just finished, when it succeeded with a 2xx answer; otherwise null, after the
    // failure has been reported (or when the check had already moved on).
    QNetworkReply* takeSucceeded(Stage expected);
    void evaluateFeed(const QString& page);
    void askUpgrade(const UpdateFeed& feed);
    void download(const QUrl& url);
    void downloadHeaders();
    void downloadData();
    // Counts `bytes` as received; false, after reporting, when the download has grown past what is taken.
    bool downloadWithinLimits(qint64 bytes);
    void downloadProgress(qint64 received, qint64 total);
    void downloadFinished();
    void cancelPressed();
    // Stops the transfer under way and gives up its file; the check is over.
    void abandonTransfer();
    void timedOut(const QString& detail);
    // The communication error message with its code, said once per check; closes the window.
    void failed(int code, const QString& detail);
    void failedWithMessage(const QString& message, const QString& detail);
    void finish();
    QString downloadFolder() const;
    QWidget* messageParent();

    UpdateSettings settings;
    QLabel* StaticText1;
    QProgressBar* ProgressBar1;
    QPushButton* PushButton1;
    QNetworkAccessManager* hp;
    QPointer<QNetworkReply> reply;
    QTimer* silence;
    QTimer* feedClock;
    QTimer* downloadClock;
    Stage stage = Stage::Idle;
    QByteArray feedBytes;
    // The download's bytes so far, and the size its server announced (-1: none).
    qint64 downloadReceived = 0;
    qint64 downloadAnnounced = -1;
    DownloadTarget target;
    QString downloadName;
    QString savedPath;
};
