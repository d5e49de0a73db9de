#include "editor/docWindow.h"

#include "app/App.h"
#include "app/vorlLibrary.h"
#include "control/FTScrollbar.h"
#include "control/FormattedTextOwner.h"
#include "editor/BackupCopies.h"
#include "editor/BackupTexts.h"
#include "editor/BackupWriter.h"
#include "editor/LiveWordCount.h"
#include "editor/MarkdownCommands.h"
#include "editor/MarkdownPreview.h"
#include "editor/SpellingMenu.h"
#include "editor/ftcMarkdown.h"
#include "editor/myLabelClass.h"
#include "editor/windowRefClass.h"
#include "engine/document/FTDocument.h"
#include "engine/foundation/QtPrivateFence.h"
#include "engine/undo/FTCUndoManager.h"
#include "prefs/prefsClass.h"

#include <QAction>
#include <QBackingStore>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QKeySequence>
#include <QMenuBar>
#include <QPushButton>
#include <QQuickWindow>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtGui/private/qbackingstorerhisupport_p.h>
#include <qpa/qplatformbackingstore.h>

#include <algorithm>
#include <chrono>

namespace {

// A backup copy every 30 seconds; a test may shorten the interval of a window's timer.
constexpr std::chrono::milliseconds autoBackupInterval{30000};

constexpr char switchToPreview[] = "Switch to Preview";
constexpr char switchToEdit[] = "Switch to Edit";

// A caption with the keys that do the same, as the button's tooltip shows it.
QString withKeys(const QString& caption, const QKeySequence& keys) {
    return caption + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) + u')';
}

} // namespace

class docWindow::EditorEvents : public FormattedTextOwner {
public:
    explicit EditorEvents(docWindow& window) : window(window) {}

    FTScrollbar* GetVerticalScrollbar(FormattedText&) override {
        return window.ftcArea_GetVerticalScrollbar();
    }
    FTScrollbar* GetHorizontalScrollbar(FormattedText&) override {
        return window.ftcArea_GetHorizontalScrollbar();
    }
    void Open(FormattedText&) override { window.ftcArea_open(); }
    void TextChanged(FormattedText&) override { window.ftcArea_TextChanged(); }
    void SelectionChanged(FormattedText&) override { window.ftcArea_SelectionChanged(); }
    bool KeyDown(FormattedText&, const QString& key) override {
        return window.commands && window.commands->KeyDown(key);
    }
    bool PasteAction(FormattedText&) override { return window.commands && window.commands->PasteAction(); }
    bool ConstructContextualMenu(FormattedText& editor, QMenu* base, int x, int y) override {
        return SpellingMenu::program().construct(editor, base, x, y, [this] { window.ftcArea->selectCurrentWord(); });
    }
    bool ContextualMenuAction(FormattedText& editor, QAction* item) override {
        return SpellingMenu::program().action(editor, item);
    }
    bool SpellCheckWord(FormattedText&, const QString&) override { return SpellingMenu::program().spellCheckWord(); }

private:
    docWindow& window;
};

docWindow::docWindow(FTClipboardWatch* clipboard)
    : backupWriter(
          std::make_unique<BackupWriter>([this](const BackupResult& result) { backupFinished(result); })),
      backupNotice(std::make_shared<BackupCopies::FailureNotice>()),
      editorEvents(std::make_unique<EditorEvents>(*this)) {
    App* app = App::instance();
    Q_ASSERT_X(app, "docWindow", "document windows belong to the application object");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    makeSurfaceForPreview();
    setDocumentTitle(QStringLiteral("Untitled"));
    resize(600, 400);
    setMinimumSize(500, 350);
    setMaximumSize(32000, 32000);
    setMenuBar(app->menus().buildMenuBar(this));
    makeControls();
    ftcArea->setClipboardWatch(clipboard);
    setUpFileOnDisk();
    fitControlsToWindow();
    app->windowCreated(this);
    bindHandlers();
    commands = new MarkdownCommands(*this);
    // Opening the editor raises its Open event, which applies the preferences to it.
    ftcArea->Event_Open();
    setContentsChanged(false);
    TimerAutoBackup->start();
}

docWindow::~docWindow() {
    // A copy being written finishes while the window still holds the lock on its name.
    backupWriter.reset();
    backupNotice->cleared(this);
    if (App* app = App::instance())
        app->forgetWindow(this);
}

// ---- Controls ----

void docWindow::makeControls() {
    auto* contents = new QWidget(this);
    contents->setAutoFillBackground(true);
    QPalette white = contents->palette();
    white.setColor(QPalette::Window, Qt::white);
    contents->setPalette(white);
    setCentralWidget(contents);

    ppMode = new QStackedWidget(contents);
    auto* editPage = new QWidget(ppMode);
    auto* previewPage = new QWidget(ppMode);
    for (QWidget* page : {editPage, previewPage}) {
        auto* fill = new QVBoxLayout(page);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->setSpacing(0);
        ppMode->addWidget(page);
    }
    ppMode->setCurrentIndex(0);

    ftcArea = new ftcMarkdown(editPage);
    // Opening a file steps through several redraws before the window shows; a Korean screen drawn for
    // each cost more than the opening's text work.
    ftcArea->setDrawnOnlyWhenShown(true);
    editPage->layout()->addWidget(ftcArea);
    setUpEditor();

    sbVert = new FTScrollbar(Qt::Vertical, ftcArea);
    sbVert->setRange(0, 100);
    sbVert->setSingleStep(1);
    sbVert->setPageStep(20);
    sbVert->setTracking(true);
    sbVert->setValue(0);

    status = new myLabelClass(contents);

    Separator1 = new QFrame(contents);
    Separator1->setFrameShape(QFrame::HLine);
    Separator1->setFrameShadow(QFrame::Sunken);

    bbHeading = new QToolButton(contents);
    bbHeading->setText(QStringLiteral("#"));
    bbHeading->setFocusPolicy(Qt::NoFocus);
    QFont small = bbHeading->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    bbHeading->setFont(small);
    bbHeading->setToolTip(withKeys(QStringLiteral("Headings"), headingsKeys()));

    sbHorz = new FTScrollbar(Qt::Horizontal, ftcArea);
    sbHorz->setRange(0, 100);
    sbHorz->setSingleStep(1);
    sbHorz->setPageStep(20);
    sbHorz->hide();

    bbEditPreview = new QPushButton(QString::fromLatin1(switchToPreview), contents);
    bbEditPreview->setFocusPolicy(Qt::NoFocus);
    bbEditPreview->setToolTip(withKeys(bbEditPreview->text(), switchKeys()));
    connect(bbEditPreview, &QPushButton::clicked, this, &docWindow::bbEditPreview_Action);
    // The strip's buttons take no focus, and Tab in the text indents: their keys belong to the window, so
    // that they work from the editor and from the preview alike.
    auto* switchAction = new QAction(this);
    switchAction->setShortcut(switchKeys());
    switchAction->setShortcutContext(Qt::WindowShortcut);
    connect(switchAction, &QAction::triggered, bbEditPreview, &QPushButton::click);
    addAction(switchAction);

    TimerAutoBackup = new QTimer(this);
    TimerAutoBackup->setSingleShot(false);
    TimerAutoBackup->setInterval(autoBackupInterval);
    connect(TimerAutoBackup, &QTimer::timeout, this, &docWindow::TimerAutoBackup_Action);

    contents->installEventFilter(this);
}

// A hidden window hears of its size only when it is shown. The editor breaks its text into lines at its
// own width, so it is given the width it will have before a text goes in: the text is composed once, not
// first at a placeholder width and again when the window appears.
void docWindow::fitControlsToWindow() {
    const int menuHeight = menuBar() ? menuBar()->sizeHint().height() : 0;
    centralWidget()->resize(width(), std::max(height() - menuHeight, 0));
    layOutControls();
    for (int page = 0; page < ppMode->count(); ++page)
        ppMode->widget(page)->setGeometry(ppMode->rect());
    ftcArea->setGeometry(ppMode->rect());
    ftcArea->resize();
}

void docWindow::setUpEditor() {
    ftcMarkdown& editor = *ftcArea;
    editor.setOwner(editorEvents.get());
    editor.setMode(EditViewMode);
    editor.setUndoLimit(128);
    editor.setDefaultFont(QStringLiteral("Monaco"));
    editor.setDefaultFontSize(12);
    editor.setDefaultTabStop(1.0);
    editor.setDefaultTextColor(QColor(0x00, 0x00, 0x00));
    editor.setTopMargin(0.5);
    editor.setBottomMargin(0.5);
    editor.setLeftMargin(0.5);
    editor.setRightMargin(0.5);
    editor.setPageWidth(8.5);
    editor.setPageHeight(11.0);
    editor.setEditViewMargin(0.25);
    editor.setEditViewPrintMargin(0.5);
    editor.setShowInvisibles(true);
    editor.setShowPilcrows(true);
    editor.setShowMarginGuides(false);
    editor.setSpellCheckWhileTyping(true);
    editor.setAutoComplete(false);
    editor.setAllowPictures(false);
    editor.setAllowBackgroundUpdates(true);
    editor.setDragAndDrop(true);
    editor.setInhibitSelections(false);
    editor.setDrawControlBorder(false);
    editor.setVScrollbarAutoHide(true);
    editor.setHScrollbarAutoHide(false);
    editor.setBackgroundColor(QColor(0xA0, 0xAD, 0xCD));
    editor.setBorderColor(QColor(0xA0, 0xA0, 0xA0));
    editor.setCaretColor(QColor(0x00, 0x00, 0x00));
    editor.setInvisiblesColor(QColor(0xB3, 0xB3, 0xB3));
    editor.setMarginGuideColor(QColor(0xCA, 0xCA, 0xCA));
    editor.setDisplayAlignment(0);
    editor.setDefaultHyperLinkColor(QColor(0x00, 0x00, 0xFF));
    editor.setDefaultHyperLinkColorDisabled(QColor(0xCC, 0xCC, 0xCC));
    editor.setDefaultHyperLinkColorRollover(QColor(0xFF, 0x00, 0x00));
    editor.setDefaultHyperLinkColorVisited(QColor(0x80, 0x00, 0x80));
    editor.coloring.Plaintext = QColor(0x00, 0x00, 0x00);
    editor.coloring.Strings = QColor(0x65, 0x00, 0xFE);
    editor.coloring.setPreferences(App::instance()->prefs.get());
    editor.replaceCount = 0;
    editor.setFocusPolicy(Qt::StrongFocus);
}

// The strip keeps the switch at the left edge and the status label and the headings button at the right;
// the panel fills what is below the separator.
void docWindow::layOutControls() {
    QWidget* contents = centralWidget();
    const int width = contents->width();
    const int height = contents->height();
    bbEditPreview->setGeometry(13, 5, 150, 22);
    // The label holds the two lines of the count: 24 pixels where they fit, else as high as they need,
    // centred in the strip above the separator.
    const int statusHeight = std::max(24, 2 * QFontMetrics(myLabelClass::labelFont()).height());
    status->setGeometry(width - 259, statusHeight > 24 ? std::max((33 - statusHeight) / 2, 0) : 5, 205,
                        statusHeight);
    bbHeading->setGeometry(width - 36, 6, 30, 20);
    Separator1->setGeometry(0, 33, width, 4);
    ppMode->setGeometry(0, 36, width, std::max(height - 36, 0));
}

bool docWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == centralWidget())
        layOutControls();
    return QMainWindow::eventFilter(watched, event);
}

// ---- Menus ----

QAction* docWindow::menuItem(const QString& name) const {
    return App::instance()->menus().item(name);
}

QAction* docWindow::menuItem(const QString& name, qint32 index) const {
    return App::instance()->menus().item(name, index);
}

void docWindow::bindMenuHandler(const QString& name, MenuBar1::Handler handler) {
    App::instance()->menus().bind(this, name, std::move(handler));
}

// The window's commands are bound by item name here, each reporting itself handled; they reach the window
// while it is in front.
void docWindow::bindHandlers() {
    bindMenuHandler(QStringLiteral("FileSave"), [this](qint32) { return FileSave(); });
    bindMenuHandler(QStringLiteral("FileSaveAs"), [this](qint32) { return FileSaveAs(); });
    bindMenuHandler(QStringLiteral("FileClose"), [this](qint32) { return FileClose(); });

    // The editor's Edit items work while it has the focus.
    MenuBar1& menus = App::instance()->menus();
    FTEditMenuItems items;
    items.undo = menus.item(QStringLiteral("EditUndo"));
    items.redo = menus.item(QStringLiteral("EditRedo"));
    items.cut = menus.item(QStringLiteral("EditCut"));
    items.copy = menus.item(QStringLiteral("EditCopy"));
    items.paste = menus.item(QStringLiteral("EditPaste"));
    items.clear = menus.item(QStringLiteral("EditClear"));
    items.autoEnable = &MenuBar1::autoEnable;
    items.setAutoEnable = &MenuBar1::setAutoEnable;
    ftcArea->setEditMenuItems(items);
    const struct {
        const char* item;
        bool (FormattedText::*handler)();
    } editCommands[] = {{"EditCut", &FormattedText::_EditCut_Action},
                        {"EditCopy", &FormattedText::_EditCopy_Action},
                        {"EditPaste", &FormattedText::_EditPaste_Action},
                        {"EditClear", &FormattedText::_EditClear_Action}};
    for (const auto& command : editCommands) {
        const auto handler = command.handler;
        menus.bind(ftcArea, QString::fromLatin1(command.item),
                   [this, handler](qint32) { return (ftcArea->*handler)(); });
    }
    bindUndoItems(menus);
    menus.bind(ftcArea, QStringLiteral("EditSelectAll"),
               [this](qint32) { return ftcArea->_EditSelectAll_Action(); });
    menus.setEnabler(ftcArea, [this] { ftcArea->callEnableMenuItems(); });
}

void docWindow::bindPreviewEditItems() {
    MenuBar1& menus = App::instance()->menus();
    const struct {
        const char* item;
        QWebEnginePage::WebAction action;
    } commands[] = {{"EditCut", QWebEnginePage::Cut},
                    {"EditCopy", QWebEnginePage::Copy},
                    {"EditPaste", QWebEnginePage::Paste},
                    {"EditClear", QWebEnginePage::Cut},
                    {"EditSelectAll", QWebEnginePage::SelectAll}};
    QPointer<QWebEngineView> view = hvPreview;
    for (const auto& command : commands) {
        const QWebEnginePage::WebAction action = command.action;
        menus.bind(hvPreview, QString::fromLatin1(command.item), [view, action](qint32) {
            if (view)
                view->triggerPageAction(action);
            return true;
        });
    }
}

void docWindow::EnableMenuItems() {
    const bool atStart = caretAtDocumentStart();
    for (qint32 index : {0, 1}) {
        if (QAction* templateItem = menuItem(QStringLiteral("TemplatesItem"), index))
            templateItem->setEnabled(atStart);
    }
    if (hasSelection()) {
        for (const char* name : {"FormatBold", "FormatItalic", "FormatCodeinline", "FormatBullet",
                                 "FormatNumberedBullet", "InsertConvertTabbedTable"}) {
            if (QAction* item = menuItem(QString::fromLatin1(name)))
                item->setEnabled(true);
        }
    }
    for (const char* name : {"FileSave", "FileSaveAs"}) {
        if (QAction* item = menuItem(QString::fromLatin1(name)))
            item->setEnabled(true);
    }
}

bool docWindow::caretAtDocumentStart() const {
    const FTDocument* document = ftcArea ? ftcArea->getDoc() : nullptr;
    return !document || document->getInsertionOffset().isBeginning();
}

bool docWindow::hasSelection() const {
    const FTDocument* document = ftcArea ? ftcArea->getDoc() : nullptr;
    return document && document->isSelected();
}

// ---- The editor ----

void docWindow::setDocumentText(const QString& text) {
    if (!isVisible())
        fitControlsToWindow();
    {
        // A new text is laid out after it is reported changed, which marks every paragraph changed
        // again: counted before that, it would be counted again at the first key. It is counted once,
        // when it is in.
        const QScopedValueRollback<bool> holding(countHeld, true);
        ftcArea->setText(text);
    }
    ++textRevision;
    ftcArea->deselectAll();
    ftcArea->moveCaretToBeginning();
    updateWordCount();
}

QString docWindow::documentText() const {
    const FTDocument* document = ftcArea->getDoc();
    if (!document)
        return QString();
    return vorlLibrary::convertLineEndings(document->getText(), vorlLibrary::platformLineEnding());
}

void docWindow::applyEditorPreferences(const EditorPreferences& preferences) {
    appliedPreferences = preferences;
    ftcMarkdown& editor = *ftcArea;
    editor.hide();
    editor.setShowInvisibles(preferences.showInvisibles);
    editor.setDefaultFont(fontFamilyInUse(preferences.textFont));
    editor.setDefaultFontSize(preferences.textSize);
    editor.changeFontAndSize(editor.DefaultFont(), editor.DefaultFontSize());
    editor.update();
    editor.show();
}

QString docWindow::fontFamilyInUse(const QString& wanted) {
    const QStringList installed = QFontDatabase::families();
    const auto found = std::find_if(installed.begin(), installed.end(), [&](const QString& family) {
        return family.compare(wanted, Qt::CaseInsensitive) == 0;
    });
    if (found != installed.end())
        return *found;
    // The family that the desktop's fixed-width font comes out as, rather than the alias it may be given as.
    return QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
}

void docWindow::updateWordCount() {
    if (!wordCount || countHeld)
        return;
    const App* app = App::instance();
    const bool counting = app && LiveWordCount::countingOn(app->dontCountWords, *app->prefs);
    status->setText(wordCount->statusText(counting));
}

qint32 docWindow::guesstimatePages(const QString& text, qint32 words) {
    return LiveWordCount::guesstimatePages(text, words);
}

FTScrollbar* docWindow::ftcArea_GetVerticalScrollbar() {
    return sbVert;
}

FTScrollbar* docWindow::ftcArea_GetHorizontalScrollbar() {
    return sbHorz;
}

void docWindow::ftcArea_open() {
    wordCount = std::make_unique<LiveWordCount>(*ftcArea->getDoc());
    backupTexts = std::make_unique<BackupTexts>(*ftcArea->getDoc());
    if (App* app = App::instance())
        app->updateOneWindow(*this);
}

void docWindow::ftcArea_TextChanged() {
    ++textRevision;
    // A copy is due at the next tick: the list it takes is filled meanwhile, in slices.
    if (backupTexts)
        backupTexts->prepare();
    showChanged(true);
    answerEditorChange();
}

void docWindow::ftcArea_SelectionChanged() {
    answerEditorChange();
}

void docWindow::answerEditorChange() {
    if (editorChangesHeld > 0) {
        editorChangedMeanwhile = true;
        return;
    }
    // The menus' items are not brought up to date here: nothing shows their state until a menu opens or
    // a shortcut is matched, and the application runs its enabling pass at both, so a key pays for no pass.
    updateWordCount();
}

docWindow::EditorChangesHeld::EditorChangesHeld(docWindow& window) : window(&window) {
    ++window.editorChangesHeld;
}

docWindow::EditorChangesHeld::~EditorChangesHeld() {
    if (!window || --window->editorChangesHeld > 0 || !window->editorChangedMeanwhile)
        return;
    window->editorChangedMeanwhile = false;
    window->answerEditorChange();
}

// ---- Preview ----

namespace {

// How the window composes the preview's browser view with its own content: the view draws through a Quick
// widget into a texture with the scene graph's graphics API, and the window puts that texture on its surface
// with the same API. Nothing to compose (not enabled) where the scene graph draws in software: the view then
// paints as any widget does.
QPlatformBackingStoreRhiConfig previewComposition() {
    switch (QQuickWindow::graphicsApi()) {
    case QSGRendererInterface::OpenGL:
        return QPlatformBackingStoreRhiConfig(QPlatformBackingStoreRhiConfig::OpenGL);
    case QSGRendererInterface::Vulkan:
        return QPlatformBackingStoreRhiConfig(QPlatformBackingStoreRhiConfig::Vulkan);
    case QSGRendererInterface::Null:
        return QPlatformBackingStoreRhiConfig(QPlatformBackingStoreRhiConfig::Null);
    default:
        return {};
    }
}

} // namespace

// The composition needs the window's native surface to be of its graphics API's kind. When the first Quick
// widget comes into a window whose native window is of another kind, Qt destroys that native window and
// makes a new one: the window is gone from the screen meanwhile, the window manager gives the keyboard to the
// window below (keys typed in that moment go to another program or are lost with the old window) and places
// the new one as it likes. So the native window is made of that kind from the start, before it is first
// shown. A surface of that kind costs nothing while nothing is composed on it: until the preview comes, the
// window paints and shows its content the plain way, as a window without one does (every paint composed
// through OpenGL would cost many times a typed key).
void docWindow::makeSurfaceForPreview() {
    Q_ASSERT_X(!testAttribute(Qt::WA_WState_Created), "docWindow",
               "the surface is chosen before the window shows");
    const QPlatformBackingStoreRhiConfig composition = previewComposition();
    if (!composition.isEnabled())
        return;
    // Asked to be native, the window gets its QWindow at once; its native window is made when it first shows.
    setAttribute(Qt::WA_NativeWindow);
    windowHandle()->setSurfaceType(QBackingStoreRhiSupport::surfaceTypeForConfig(composition));
}

// Qt sets up the composition only where it makes the native window, which the window keeps; so it is set up
// here, before the browser view's Quick widget comes in and Qt composes the window's paints from then on.
void docWindow::startPreviewComposition() {
    const QPlatformBackingStoreRhiConfig composition = previewComposition();
    // A window not shown yet has no store: Qt sets it up when it makes the native window, the view in it.
    if (composition.isEnabled() && backingStore() && !backingStore()->handle()->rhi())
        backingStore()->handle()->setRhiConfig(composition);
}

void docWindow::ensurePreview() {
    if (hvPreview)
        return;
    startPreviewComposition();
    QWidget* page = ppMode->widget(1);
    hvPreview = new QWebEngineView(page);
    page->layout()->addWidget(hvPreview);
    preview = new MarkdownPreview(hvPreview, this);
    bindPreviewEditItems();
}

void docWindow::bbEditPreview_Action() {
    if (bbEditPreview->text().compare(QString::fromLatin1(switchToPreview), Qt::CaseInsensitive) == 0) {
        bbHeading->setEnabled(false);
        ensurePreview();
        const QString text = ftcArea->getDoc() ? ftcArea->getDoc()->getText() : QString();
        preview->show(text, [this] {
            ppMode->setCurrentIndex(1);
            showSwitchCaption(QString::fromLatin1(switchToEdit));
        });
        return;
    }
    ppMode->setCurrentIndex(0);
    bbHeading->setEnabled(true);
    showSwitchCaption(QString::fromLatin1(switchToPreview));
}

void docWindow::showSwitchCaption(const QString& caption) {
    bbEditPreview->setText(caption);
    bbEditPreview->setToolTip(withKeys(caption, switchKeys()));
}

QKeySequence docWindow::switchKeys() {
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P);
}

QKeySequence docWindow::headingsKeys() {
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H);
}

// ---- The changed mark ----

void docWindow::setContentsChanged(bool value) {
    showChanged(value);
    const FTCUndoManager* history = ftcArea ? ftcArea->getUndoManager() : nullptr;
    savedState = !value && history ? std::optional<quint64>(history->getState()) : std::nullopt;
}

void docWindow::showChanged(bool value) {
    unsavedChanges = value;
    showMark();
}

void docWindow::showMark() {
    // Setting the mark sets the title on the display server even when the mark stays: every key would.
    const bool marked = unsavedChanges || fileGone;
    if (marked != isWindowModified())
        setWindowModified(marked);
}

void docWindow::bindUndoItems(MenuBar1& menus) {
    const struct {
        const char* item;
        bool (FormattedText::*replay)();
    } replays[] = {{"EditUndo", &FormattedText::_EditUndo_Action},
                   {"EditRedo", &FormattedText::_EditRedo_Action}};
    for (const auto& command : replays) {
        const auto replay = command.replay;
        menus.bind(ftcArea, QString::fromLatin1(command.item), [this, replay](qint32) {
            FormattedText& editor = *ftcArea;
            const bool handled = (editor.*replay)();
            // The replay marked the text changed; it may have been the way back to the saved text.
            const FTCUndoManager* history = editor.getUndoManager();
            if (history && savedState && history->getState() == *savedState)
                showChanged(false);
            return handled;
        });
    }
}

// A name holding the mark's place holder itself shows it as it is: Qt reads a doubled one as the text.
void docWindow::setDocumentTitle(const QString& name) {
    QString title = name;
    title.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
    QMainWindow::setWindowTitle(title + QLatin1String("[*]"));
}

QString docWindow::documentTitle() const {
    QString title = QMainWindow::windowTitle();
    if (title.endsWith(QLatin1String("[*]")))
        title.chop(3);
    return title.replace(QLatin1String("[*][*]"), QLatin1String("[*]"));
}

// ---- Closing ----

bool docWindow::FileClose() {
    close();
    return true;
}

void docWindow::closeEvent(QCloseEvent* event) {
    if (!mayClose()) {
        event->ignore();
        return;
    }
    event->accept();
    TimerAutoBackup->stop();
    if (preview)
        preview->cancel();
    if (App* app = App::instance())
        app->windowClosed(this);
}

void docWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        if (App* app = App::instance())
            app->windowActivated(this);
        answerFileOnDisk();
    }
}
