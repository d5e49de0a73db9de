#pragma once

#include <QList>
#include <QString>

namespace SaveJournal {
struct Repair;
}
struct MessageBoxRequest;

// At start, before any window reads a file: finishes the saves into files that a crash, a kill or a power
// cut left half written, and tells the author of each, with where the other text is kept.
namespace CutOffSaves {

// Repairs what the journals in `folder` (the saves' journal folder, see SaveJournal) hold and shows a box
// for each save that was cut off. Returns how many were found.
int repairAndTell(const QString& folder);

// The box that tells the author of one repair.
MessageBoxRequest message(const SaveJournal::Repair& repair);

} // namespace CutOffSaves
