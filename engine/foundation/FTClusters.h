#pragma once

#include <QStringView>

// Grapheme clusters: what a reader takes for one character, such as a letter with its accents, an
// emoji with its skin tone, a family of emoji joined into one, or a flag. The caret stands only
// between two clusters, and a deletion key takes a cluster whole. Offsets count UTF-16 units from
// 0 to the text's size. Each answer reads the clusters around the offset only (and counts a row
// of flags it falls in), so that a long paragraph costs a key no more than a short one.
namespace FTClusters {

// The text's two ends are boundaries.
bool isBoundary(QStringView text, int offset);
// The boundary before the offset; 0 at the text's start.
int previous(QStringView text, int offset);
// The boundary after the offset; the text's size at its end.
int next(QStringView text, int offset);
// The offset itself on a boundary; else the start (forward false) or the end of the cluster it
// stands in.
int align(QStringView text, int offset, bool forward);

} // namespace FTClusters
