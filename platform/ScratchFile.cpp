#include "platform/ScratchFile.h"

#include <QFileInfo>

ScratchFile::~ScratchFile() = default;

bool ScratchFile::open(OpenMode flags) {
    if (!QTemporaryFile::open(flags))
        return false;
    // The name is made by the first open, and kept by the later ones.
    if (!mark)
        mark.emplace(QFile::encodeName(QFileInfo(fileName()).absoluteFilePath()));
    return true;
}
