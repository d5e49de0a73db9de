#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class docWindow;

// "Find": finds and replaces text in the frontmost document window, which it takes as its parent each time
// it becomes active. Find selects the next occurrence (letter case ignored), wrapping once to the start of
// the document; Replace puts the replacement in place of the selected occurrence; Replace && Find does both;
// Replace All replaces every occurrence and says how many. Each replacement is one undo step "Replace" of
// the parent's editor. Closing the window only hides it, so its texts stay until the program ends.
class FindWindow : public QDialog {
    Q_OBJECT
public:
    explicit FindWindow(QWidget* parent = nullptr);
    ~FindWindow() override;

    // The one find window of the program, made (centred, titled "Find", both texts empty) on first use.
    static FindWindow* instance();
    // Shows the window in front and makes it active, with the focus in the Find field and its text selected.
    void showFind();

    // The document window worked on; none when no document window is open.
    QPointer<docWindow> parentWindow;

    // Sounds when a text is not found; the system beep unless a test puts its own in place.
    std::function<void()> beep;

    // ---- Events ----
    void Event_Open();
    // Takes the frontmost document window as the parent and refreshes the title and the buttons.
    void Event_Activate();
    void Event_Deactivate();

    // ---- Actions ----
    void pbFind_Action();
    void pbReplace_Action();
    void pbReplaceAndFind_Action();
    void pbReplaceAll_Action();
    // Sets the title, the caption of the Find button and which buttons are enabled.
    void updateButtons();

    QLineEdit* tfFind = nullptr;
    QLineEdit* tfReplace = nullptr;
    QPushButton* pbFind = nullptr;
    QPushButton* pbReplace = nullptr;
    QPushButton* pbReplaceAndFind = nullptr;
    QPushButton* pbReplaceAll = nullptr;

protected:
    bool event(QEvent* event) override;

private:
    void focusFindField();

    // The Find command showed the window, which the window system has not activated yet.
    bool findFieldOnActivation = false;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
};
