/*
 * Shows the completions of a typed prefix in a pop-up list over the editing control, which keeps
 * the text and decides when the window goes. The list has the keyboard, so an event filter takes
 * its events: some keys choose or move, and the others are sent on to the control, after which the
 * options are asked for again. A choice hides the window first and then has the control insert
 * what the prefix lacks. Hiding goes through the control's hideAutoComplete, which may drop this
 * window, so code that runs after it must not touch members.
 */
#include "control/FTAutoCompleteWindow.h"

#include "control/FTAutoComplete.h"
#include "control/FormattedText.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMinimumWidth = 150;
constexpr int kMaximumWidth = 300;
// Only this many options are measured for the width: a long list would cost more than it tells.
constexpr int kMeasuredOptions = 100;

} // namespace

FTAutoCompleteWindow::FTAutoCompleteWindow(FormattedText* control)
    : QWidget(control, Qt::Popup | Qt::FramelessWindowHint), m_ftc(control), lbOption(new QListWidget(this)) {
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    resize(kMinimumWidth, 250);

    lbOption->setSelectionMode(QAbstractItemView::SingleSelection);
    lbOption->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbOption->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A word too long for the window is cut, not shortened with an ellipsis.
    lbOption->setTextElideMode(Qt::ElideNone);
    lbOption->setFocusPolicy(Qt::StrongFocus);
    // Keys and focus changes arrive at the list itself, but mouse events arrive at its viewport,
    // so both are filtered.
    lbOption->installEventFilter(this);
    lbOption->viewport()->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(lbOption);
    setFocusProxy(lbOption);
}

// The list is a child and is deleted only in the QWidget destructor, after this class's own part
// has gone, so the filters are taken off while the object is still whole.
FTAutoCompleteWindow::~FTAutoCompleteWindow() {
    lbOption->removeEventFilter(this);
    lbOption->viewport()->removeEventFilter(this);
}

void FTAutoCompleteWindow::Display(const QString& prefix, const QStringList& options) {
    // Hiding the list can take its focus away. Without this flag, refilling a visible window would
    // look like the user leaving it, and eventFilter would have the control hide it.
    filling = true;
    lbOption->hide();
    lbOption->clear();
    lbOption->addItems(options);
    lbOption->show();
    filling = false;
    lbOption->setFocus();
    if (lbOption->count() > 0)
        lbOption->setCurrentRow(0);
    // Kept for pick, which cuts the chosen option by this prefix, so it must belong to the options
    // now listed.
    m_sPrefix = prefix;

    const int rowHeight = lbOption->count() > 0 ? lbOption->sizeHintForRow(0) : 0;
    // Five rows of 18 pixels give 94, unless the control is lower. Two rows give 40, which resize
    // raises to the minimum height of 64.
    const int height = std::min(rowHeight * lbOption->count() + 4, m_ftc->height());

    const QFontMetricsF metrics(lbOption->font());
    double widest = 0.0;
    const int measured = std::min(static_cast<int>(options.size()), kMeasuredOptions);
    for (int i = 0; i < measured; ++i)
        widest = std::max(widest, std::ceil(metrics.horizontalAdvance(options.at(i))));
    // A widest option of 90 pixels gives 150, and one of 420 gives 300.
    const int width = std::clamp(static_cast<int>(widest), kMinimumWidth, kMaximumWidth);
    resize(width, height);
}

// Returning true keeps the event from the list; returning false lets the list handle it as well.
bool FTAutoCompleteWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lbOption) {
        switch (event->type()) {
        case QEvent::KeyPress:
            return keyDown(static_cast<QKeyEvent*>(event));
        case QEvent::KeyRelease:
            // The control keeps track of the keys held down: it hears every release of a key.
            QCoreApplication::sendEvent(m_ftc, event);
            return true;
        case QEvent::FocusOut:
            // The list loses focus during a refill or after the window is hidden too; neither is a
            // reason to ask for hiding.
            if (!filling && isVisible())
                letControlHide();
            return false;
        default:
            return false;
        }
    }
    // The press still reaches the list; the choice is made on release, by the row under the
    // pointer. A release on empty space chooses nothing.
    if (watched == lbOption->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* release = static_cast<QMouseEvent*>(event);
        const QModelIndex index = lbOption->indexAt(release->position().toPoint());
        if (index.isValid())
            pick(index.row());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool FTAutoCompleteWindow::keyDown(QKeyEvent* event) {
    const int row = lbOption->currentRow();
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With no current row this is -1, which pick ignores; the key is consumed all the same.
        pick(row);
        return true;
    case Qt::Key_Escape:
        m_ftc->hideAutoComplete();
        return true;
    case Qt::Key_Up:
        // The selection stops at both ends and does not wrap round.
        lbOption->setCurrentRow(std::max(0, row - 1));
        return true;
    case Qt::Key_Down:
        lbOption->setCurrentRow(std::min(lbOption->count() - 1, row + 1));
        return true;
    default:
        break;
    }
    // Typed in the control as if it had the keyboard; the control may drop this window meanwhile.
    const QPointer<FTAutoCompleteWindow> self(this);
    QKeyEvent forwarded(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                        event->nativeVirtualKey(), event->nativeModifiers(), event->text(), event->isAutoRepeat(),
                        event->count(), event->device());
    QCoreApplication::sendEvent(m_ftc, &forwarded);
    // A key that nobody took goes back to the list for its own handling.
    if (!forwarded.isAccepted())
        return false;
    // The pointer is tested first, because reading m_ftc would touch freed memory if the window
    // was deleted while the key was handled.
    if (self && m_ftc->getAutoCompleteWindow() == this)
        updateAutoComplete();
    return true;
}

void FTAutoCompleteWindow::pick(int row) {
    if (row < 0 || row >= lbOption->count())
        return;
    // All that is needed later is copied to locals before hideAutoComplete, since the members may
    // not outlive that call.
    const QString option = lbOption->item(row)->text();
    const QString prefix = m_sPrefix;
    FormattedText* control = m_ftc;
    control->hideAutoComplete();
    // An option no longer than the prefix has nothing left to type.
    if (option.size() > prefix.size())
        control->insertCompletion(FTAutoComplete::remainder(prefix, option));
}

// Asks the control for prefix and options afresh, as the key just handled may have changed the
// text or moved the caret.
void FTAutoCompleteWindow::updateAutoComplete() {
    QString prefix;
    QStringList options;
    m_ftc->getAutoCompleteOptions(prefix, options);
    if (options.isEmpty())
        m_ftc->hideAutoComplete();
    else
        Display(prefix, options);
}

void FTAutoCompleteWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Closed from outside the control (a click elsewhere closes a pop-up).
    letControlHide();
}

// Does nothing once the control no longer holds this window as its current one, so a hide that
// follows the control's letting go does not call back into it.
void FTAutoCompleteWindow::letControlHide() {
    if (m_ftc->getAutoCompleteWindow() == this)
        m_ftc->hideAutoComplete();
}
