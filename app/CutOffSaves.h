#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace SaveJournal {
struct Repair;
}
struct MessageBoxRequest;
class QWidget;

// At start, before any window reads a file: finishes the saves into files that a crash, a kill or a power
// cut left half written, and tells the author of each, with where the other text is kept.
namespace CutOffSaves {

// A text kept from a cut-off save that the author chose to see: for a window of its own, without a file.
struct KeptText {
    QString title;
    QByteArray bytes;
};

// Repairs what the journals in `folder` (the saves' journal folder, see SaveJournal) hold and shows a box
// for each save that was cut off, and one naming whatever was left alone for not being the author's alone.
// Without a folder, `whyNoFolder` (when given) says why there is none: the author is told that nothing was
// looked for. The texts the author chose to see in the boxes are added to `*toOpen`; a save that could not be
// finished and that the author chose to stop trying is given up (SaveJournal::stopTrying). The boxes come up
// over `over` (none: the active window). Returns how many saves were found.
int repairAndTell(const QString& folder, const QString& whyNoFolder = QString(),
                  QList<KeptText>* toOpen = nullptr, QWidget* over = nullptr);

// The box that tells the author of one repair (not of one left alone).
MessageBoxRequest message(const SaveJournal::Repair& repair);
// The box that names what was left alone in `folder`, each with its reason.
MessageBoxRequest leftAloneMessage(const QString& folder, const QList<SaveJournal::Repair>& leftAlone);

} // namespace CutOffSaves
