#pragma once

#include <QDialog>

class App;
class QCheckBox;
class QComboBox;
class QPushButton;

// The preferences dialog: the editor defaults, the size of new document windows and the launch options.
// Each control writes its value to the application's preferences as soon as the author changes it; Save
// applies the preferences to every open document window, writes the preferences file and closes the dialog,
// which is then discarded.
// Nothing here is cancelled: what was changed stays changed.
class PrefsWindow : public QDialog {
    Q_OBJECT
public:
    explicit PrefsWindow(App& app, QWidget* parent = nullptr);

    QComboBox* pmFont = nullptr;
    QComboBox* pmSize = nullptr;
    QCheckBox* cbUseColorSyntaxing = nullptr;
    QCheckBox* cbShowInvisibles = nullptr;
    QCheckBox* cbLiveWordCount = nullptr;
    QPushButton* bbSetDefaultSize = nullptr;
    QCheckBox* cbCheckForUpdates = nullptr;
    QCheckBox* cbOpenBlankOnLaunch = nullptr;
    QPushButton* pbSave = nullptr;

    // Closing the dialog by the window's close or Escape also applies the preferences: the values are
    // already in the store, and the open windows should show them.
    void reject() override;

private:
    void pmFont_Open();
    void pmSize_Open();
    void bbSetDefaultSize_Action();
    void pbSave_Action();

    App& app;
};
