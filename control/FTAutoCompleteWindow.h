#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class FormattedText;
class QKeyEvent;
class QListWidget;

// The completion pop-up of an editing control: a borderless pop-up window filled by one list of the
// words that complete the prefix before the caret. The control makes it, fills it (Display), places
// it beside the caret and shows it, and drops it when it hides it; the window lives as the control's
// child. While it shows, the list has the keyboard: Tab and Return type the rest of the highlighted
// word, Escape closes it, the up and down arrows move the highlight, and every other key goes to the
// control as if typed there, after which the list follows the longer or shorter prefix. A click
// released on a row picks it; a click elsewhere closes the window.
class FTAutoCompleteWindow : public QWidget {
    Q_OBJECT
public:
    explicit FTAutoCompleteWindow(FormattedText* control);
    ~FTAutoCompleteWindow() override;

    // Fills the list, highlights its first row and sizes the window: each row's height for each
    // option (at most the control's height) and the widest of the first 100 options, held between
    // 150 and 300 pixels. Neither moves nor shows the window.
    void Display(const QString& prefix, const QStringList& options);

    QListWidget* getOptionList() const { return lbOption; }
    QString getPrefix() const { return m_sPrefix; }

protected:
    // The list's keys, clicks and focus reach the window here.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The key table: true when the key is used up (handled here, or by the control).
    bool keyDown(QKeyEvent* event);
    // Closes the window and types the option's characters after the prefix.
    void pick(int row);
    // Asks the control again for the prefix and its options; none left closes the window.
    void updateAutoComplete();
    // The window is going while its control still counts it as shown: the control lets go of it.
    void letControlHide();

    FormattedText* m_ftc;
    QString m_sPrefix;
    QListWidget* lbOption;
    // Display hides the list while it fills it; the focus it loses then closes nothing.
    bool filling = false;
};
