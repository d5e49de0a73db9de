#pragma once

#include "platform/Unfinished.h"

#include <QTemporaryFile>

#include <optional>

// A temporary file that goes when the program ends as well as when it is destroyed: the system's end ends the
// process by its signal, past the destructor, and a file such as the text handed to the preview's scripts
// (unsaved words included) would stay in the temporary folder.
class ScratchFile : public QTemporaryFile {
public:
    using QTemporaryFile::QTemporaryFile;
    ~ScratchFile() override;

protected:
    bool open(OpenMode flags) override;

private:
    std::optional<Unfinished::File> mark;
};
