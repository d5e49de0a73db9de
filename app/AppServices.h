#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QDialog;
class QWidget;

// What the application object asks of the windows and services around it. Start-up connects each one;
// tests put their own in place, so that no dialog waits, no browser starts and no event loop ends.
struct AppServices {
    // The splash screen at start-up: returns once its wait has ended, with the window, which stays on the
    // screen holding the keyboard until the start closes it (none when there is no such window).
    std::function<QWidget*()> waitAtStartSplash;
    // The splash screen shown modally by the About command: returns once it has closed.
    std::function<void()> showSplashScreen;
    // The About box, shown without waiting.
    std::function<void()> showAboutBox;
    // The update check: at start-up (`automatic` true) in its hidden window, from the Help menu modally.
    std::function<void(bool automatic)> runUpdateCheck;
    // The Markdown quick reference window, brought to the front.
    std::function<void()> showQuickReference;
    // Loads the main and phonetic word lists and the user dictionary and marks the speller initialised.
    std::function<void(const QString& mainList, const QString& phoneticList, const QString& userDictionary)>
        initSpellingSystem;
    // The same with the lists read on another thread: returns at once, and the speller is initialised
    // when a later question takes them. Without it, initSpellingSystem is called.
    std::function<void(const QString& mainList, const QString& phoneticList, const QString& userDictionary)>
        startSpellingSystem;
    // Whether the speller has been initialised.
    std::function<bool()> spellingInitialized;

    // The Open dialog: the chosen file, or the empty text when it was cancelled.
    std::function<QString()> chooseFileToOpen;
    // The Save As dialog of a document window, proposing `proposedFile`: the chosen file, or the empty text
    // when it was cancelled.
    std::function<QString(QWidget* parent, const QString& proposedFile)> chooseFileToSave;
    // Opens a URL (a web page, a local file) with the desktop's default program.
    std::function<bool(const QUrl&)> openUrl;
    // Runs a dialog modally.
    std::function<void(QDialog&)> runModal;
    // Whether the Option key (Alt here) is down now.
    std::function<bool()> optionKeyDown;
    // Ends the event loop, once the application has closed.
    std::function<void()> exitEventLoop;

    // The services of the running program: the platform's dialogs, desktop and event loop. The splash
    // screen, About box, update check, quick reference and speller are connected by start-up as they come.
    static AppServices platformDefaults();
};
