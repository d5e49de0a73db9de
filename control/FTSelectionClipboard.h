#pragma once

#include <QString>

#include <memory>

class QMimeData;

// The platform's selection clipboard (the primary selection of X11): the text an author selects is offered
// there, and a middle click pastes what it holds. A platform without one has none; a control then offers
// nothing and a middle click pastes nothing.
class FTSelectionClipboard {
public:
    virtual ~FTSelectionClipboard() = default;

    // Holds the data from now on, in place of whatever it held; its text is read only when a program
    // pastes.
    virtual void offer(std::unique_ptr<QMimeData> data) = 0;
    // What the selection clipboard holds now, whoever offered it.
    virtual QString text() const = 0;

    // The platform's, or none where the platform has no selection clipboard.
    static FTSelectionClipboard* platform();
};
