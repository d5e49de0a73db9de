#pragma once

#include <QString>

class QUrl;
class QWidget;

// What the update check asks of the person and the desktop: its message boxes, the beep and opening a
// page or file. The program's own shows real message boxes; tests answer in their place.
class UpdateInteraction {
public:
    enum class Offer { Download, Cancel, GoToWebsite };

    virtual ~UpdateInteraction() = default;

    // A plain notice ("You are using the current version...").
    virtual void inform(QWidget* parent, const QString& message) = 0;
    // A failure: the beep, then the message with `detail` as its explanation.
    virtual void reportError(QWidget* parent, const QString& message, const QString& detail) = 0;
    // "New version available!" with Download, Cancel and Go to Website.
    virtual Offer offerUpgrade(QWidget* parent, const QString& message, const QString& explanation) = 0;
    // "Download Complete!": true when the person wants the file opened now.
    virtual bool offerToOpen(QWidget* parent, const QString& message) = 0;
    // Opens a web page or a local file with the desktop's default application.
    virtual bool openUrl(const QUrl& url) = 0;
};

// Real message boxes and the desktop's handlers. Every box shows its texts as plain text, and no more of an
// explanation than leaves its buttons on the screen: a long one is cut short, whole in the box's details.
class DesktopUpdateInteraction : public UpdateInteraction {
public:
    void inform(QWidget* parent, const QString& message) override;
    void reportError(QWidget* parent, const QString& message, const QString& detail) override;
    Offer offerUpgrade(QWidget* parent, const QString& message, const QString& explanation) override;
    bool offerToOpen(QWidget* parent, const QString& message) override;
    bool openUrl(const QUrl& url) override;
};
