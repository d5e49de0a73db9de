#pragma once

#include <QObject>
#include <QPointer>

#include <optional>

class QClipboard;

// Whether the clipboard holds something the editing controls can paste: the engine's XML, RTF, text or a
// picture (a file reference alone does not count). The Edit menu is enabled after every typed key, and
// asking the clipboard costs a round trip to whichever program owns it, so the answer is kept until the
// clipboard says it changed. The application owns one and hands it to the controls of its windows; a
// control without one asks the clipboard every time.
class FTClipboardWatch : public QObject {
    Q_OBJECT
public:
    // Watches the application's clipboard.
    explicit FTClipboardWatch(QObject* parent = nullptr);
    ~FTClipboardWatch() override;

    // The answer, asked of the clipboard only when it changed since the last question.
    bool holdsPastable();

    // Asks the clipboard now.
    static bool clipboardHoldsPastable();

private:
    QPointer<QClipboard> watched;
    std::optional<bool> known;
};
