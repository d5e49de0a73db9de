// Word completion: the word list, the completions of the prefix before the caret, the Tab key, and
// the pop-up beside the caret. Every completion typed in is an undo step of its own, so that undo
// gives back exactly the prefix the author had typed.

#include "control/FormattedText.h"

#include "control/FTAutoComplete.h"
#include "control/FTAutoCompleteWindow.h"
#include "engine/document/FTDocument.h"
#include "engine/foundation/FTInsertionPoint.h"
#include "engine/paragraph/FTParagraph.h"
#include "engine/undo/FTCUndoManager.h"

#include <algorithm>

void FormattedText::setAutoCompleteOptions(QStringList& options) {
    FTAutoComplete::sortOptions(options);
    m_arsAutoCompleteOption = options;
}

void FormattedText::getAutoCompleteOptions(QString& prefix, QStringList& options) {
    if (!doc)
        return;
    if (raiseAutoCompleteOptions(doc->getInsertionPoint(), prefix, options))
        return;
    options.clear();
    prefix.clear();
    const FTInsertionOffset caret = doc->getInsertionOffset();
    if (const FTParagraph* paragraph = doc->getParagraph(caret.paragraph))
        prefix = FTAutoComplete::getAutoCompletePrefix(paragraph->getText(true), caret.offset);
    options = FTAutoComplete::candidates(m_arsAutoCompleteOption, prefix);
}

void FormattedText::insertCompletion(const QString& text) {
    if (!doc || mReadOnly || text.isEmpty())
        return;
    FTInsertionOffset at = doc->getInsertionOffset();
    if (const FTParagraph* paragraph = doc->getParagraph(at.paragraph))
        at.offset = std::min(at.offset, paragraph->getLength());
    // A record of its own on both sides: the typing before it and after it stay steps of their own.
    undo->startNewInsertion(at);
    undo->saveTyping(text, at);
    doc->isTyping = true;
    doc->insertString(text, styleBinding.get());
    doc->isTyping = false;
    setStyleBinding(nullptr);
    undo->startNewInsertion(doc->getInsertionOffset());
    callTextChanged();
    // Redrawn as after a typed key.
    doc->blinkCaret(true);
    requestRedraw(true);
}

void FormattedText::handleAutoCompleteKey() {
    if (!doc || mReadOnly)
        return;
    QString prefix;
    QStringList options;
    getAutoCompleteOptions(prefix, options);
    const FTAutoComplete::Completion completion = FTAutoComplete::decide(prefix, options);
    switch (completion.action) {
    case FTAutoComplete::Completion::Action::InsertTab:
        insertCompletion(QStringLiteral("\t"));
        break;
    case FTAutoComplete::Completion::Action::InsertText:
        insertCompletion(completion.text);
        break;
    case FTAutoComplete::Completion::Action::ShowPopup:
        showAutoComplete(prefix, completion.options);
        break;
    }
}

void FormattedText::showAutoComplete(const QString& prefix, const QStringList& options) {
    m_bAutoCompleteVisible = true;
    if (!m_wAutoComplete) {
        m_wAutoComplete = new FTAutoCompleteWindow(this);
        m_wAutoComplete->hide();
    }
    m_wAutoComplete->Display(prefix, options);
}

void FormattedText::hideAutoComplete() {
    if (!m_bAutoCompleteVisible || !m_wAutoComplete)
        return;
    FTAutoCompleteWindow* window = m_wAutoComplete;
    m_wAutoComplete = nullptr;
    m_bAutoCompleteVisible = false;
    window->close();
    // The window may be hiding itself from inside one of its own handlers.
    window->deleteLater();
}

void FormattedText::PositionAutoCompleteWindow(int x, int y) {
    if (!mAutoComplete || !m_bAutoCompleteVisible || !m_wAutoComplete)
        return;
    // The caret drawing halves its point on a high-resolution display; the display picture's own
    // ratio turns it into a point of the control.
    const QPoint display = mIsHiDPT ? QPoint(x * 2, y * 2) : QPoint(x, y);
    const QPoint screen = mapToGlobal(displayToWidget(display).toPoint());
    const QPoint topLeft(screen.x() + 10, screen.y());
    if (m_wAutoComplete->pos() != topLeft)
        m_wAutoComplete->move(topLeft);
    if (!m_wAutoComplete->isVisible())
        m_wAutoComplete->show();
}
