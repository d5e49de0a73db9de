#include "dialogs/PrefsWindow.h"

#include "app/App.h"
#include "app/AppPrefs.h"
#include "editor/docWindow.h"
#include "platform/DefaultButton.h"
#include "prefs/prefsClass.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int firstSize = 9;
constexpr int lastSize = 30;

QCheckBox* checkBox(QWidget* parent, const char* caption, QRect geometry) {
    auto* box = new QCheckBox(QString::fromLatin1(caption), parent);
    box->setGeometry(geometry);
    return box;
}

} // namespace

PrefsWindow::PrefsWindow(App& application, QWidget* parent) : QDialog(parent), app(application) {
    setWindowTitle(QStringLiteral("Preferences"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(600, 400);
    setModal(true);

    auto* group = new QGroupBox(QStringLiteral("Editor Defaults"), this);
    group->setGeometry(20, 14, 555, 265);
    QFont bold = group->font();
    bold.setBold(true);
    group->setFont(bold);
    // The group's caption only is bold: its controls keep a regular weight, set explicitly so that they do
    // not inherit the group's.
    QFont plain = font();
    plain.setBold(false);

    // The controls of the group lie in its frame; their places are given in the dialog's coordinates.
    const QPoint origin = group->pos();
    const auto inGroup = [&](int left, int top, int width, int height) {
        return QRect(left - origin.x(), top - origin.y(), width, height);
    };
    auto* fontLabel = new QLabel(QStringLiteral("Font:"), group);
    fontLabel->setGeometry(inGroup(34, 45, 50, 20));
    pmFont = new QComboBox(group);
    pmFont->setGeometry(inGroup(84, 44, 300, 20));
    auto* sizeLabel = new QLabel(QStringLiteral("Size:"), group);
    sizeLabel->setGeometry(inGroup(436, 45, 60, 20));
    pmSize = new QComboBox(group);
    pmSize->setGeometry(inGroup(484, 44, 70, 20));
    cbUseColorSyntaxing = checkBox(group, "Use Color Syntaxing", inGroup(34, 77, 263, 20));
    cbShowInvisibles = checkBox(group, "Show Invisible Characters", inGroup(34, 109, 263, 20));
    cbLiveWordCount = checkBox(group, "Live Word Count", inGroup(34, 141, 263, 20));
    bbSetDefaultSize =
        new QPushButton(QStringLiteral("Set Default Window Size Using Frontmost Document"), group);
    bbSetDefaultSize->setGeometry(inGroup(34, 173, 520, 20));
    // Tab reaches it, as the keyboard's only way to it; a click leaves the focus where it was.
    bbSetDefaultSize->setFocusPolicy(Qt::TabFocus);
    bbSetDefaultSize->setAutoDefault(false);
    for (QWidget* child : group->findChildren<QWidget*>())
        child->setFont(plain);

    cbCheckForUpdates = checkBox(this, "Check for Updates on Launch", QRect(20, 291, 500, 20));
    cbOpenBlankOnLaunch = checkBox(this, "Open blank document on Launch", QRect(20, 323, 500, 20));
    pbSave = new DefaultButton(QStringLiteral("Save"), this);
    pbSave->setGeometry(455, 360, 120, 20);
    pbSave->setDefault(true);

    setTabOrder(pmSize, pmFont);
    setTabOrder(pmFont, cbUseColorSyntaxing);
    setTabOrder(cbUseColorSyntaxing, cbShowInvisibles);
    setTabOrder(cbShowInvisibles, cbLiveWordCount);
    setTabOrder(cbLiveWordCount, bbSetDefaultSize);
    setTabOrder(bbSetDefaultSize, pbSave);
    setTabOrder(pbSave, cbCheckForUpdates);
    setTabOrder(cbCheckForUpdates, cbOpenBlankOnLaunch);
    // Opened from the keyboard, the dialog shows at once which control has the focus.
    showFocusFromTheStart(*this);

    // The controls show the stored values before they listen: showing a value is no change of it.
    prefsClass& prefs = *app.prefs;
    pmFont_Open();
    pmSize_Open();
    const std::pair<QCheckBox*, const AppPrefs::BooleanKey*> boxes[] = {
        {cbUseColorSyntaxing, &AppPrefs::useColorSyntaxing},
        {cbShowInvisibles, &AppPrefs::showInvisibles},
        {cbLiveWordCount, &AppPrefs::liveWordCount},
        {cbCheckForUpdates, &AppPrefs::checkForUpdatesOnLaunch},
        {cbOpenBlankOnLaunch, &AppPrefs::openBlankDocumentOnLaunch},
    };
    for (const auto& [box, boxKey] : boxes) {
        // A lambda may not capture a structured binding in every compiler this builds with.
        const auto* key = boxKey;
        box->setChecked(AppPrefs::read(prefs, *key));
        connect(box, &QCheckBox::toggled, this,
                [this, key](bool on) { AppPrefs::write(*app.prefs, *key, on); });
    }
    bbSetDefaultSize->setEnabled(app.getFrontmostWindow() != nullptr);

    connect(pmFont, &QComboBox::currentTextChanged, this,
            [this](const QString& family) { AppPrefs::write(*app.prefs, AppPrefs::textFont, family); });
    connect(pmSize, &QComboBox::currentTextChanged, this,
            [this](const QString& size) { AppPrefs::write(*app.prefs, AppPrefs::textSize, size.toInt()); });
    connect(bbSetDefaultSize, &QPushButton::clicked, this, &PrefsWindow::bbSetDefaultSize_Action);
    connect(pbSave, &QPushButton::clicked, this, &PrefsWindow::pbSave_Action);
}

// The pop-up shows the font the editor really uses, which is not the stored one when that is not installed;
// the stored name stays until the author picks a font.
void PrefsWindow::pmFont_Open() {
    const QString inUse = docWindow::fontFamilyInUse(AppPrefs::read(*app.prefs, AppPrefs::textFont));
    const QStringList families = QFontDatabase::families();
    int chosen = 0;
    for (int i = 0; i < families.size(); ++i) {
        pmFont->addItem(families.at(i));
        if (families.at(i).compare(inUse, Qt::CaseInsensitive) == 0)
            chosen = i;
    }
    pmFont->setCurrentIndex(chosen);
}

void PrefsWindow::pmSize_Open() {
    const qint32 stored = AppPrefs::read(*app.prefs, AppPrefs::textSize);
    int chosen = 0;
    for (int size = firstSize; size <= lastSize; ++size) {
        pmSize->addItem(QString::number(size));
        if (size == stored)
            chosen = size - firstSize;
    }
    pmSize->setCurrentIndex(chosen);
}

void PrefsWindow::bbSetDefaultSize_Action() {
    // The last document window may have closed while the dialog was open.
    const docWindow* front = app.getFrontmostWindow();
    if (!front)
        return;
    AppPrefs::write(*app.prefs, AppPrefs::defaultWindowSize, front->size());
}

void PrefsWindow::pbSave_Action() {
    app.updateAllDocuments();
    // Written now, not only at the quit: a crash in between would lose what the author just set.
    app.savePrefs();
    accept();
    deleteLater();
}

void PrefsWindow::reject() {
    pbSave_Action();
}
