#pragma once

#include "app/vorlLibrary.h"

#include <QString>

#include <array>

class QWidget;

// What reading a document file into the editor does beyond reading it: bytes that are not UTF-8, read
// as Windows Latin 1; control characters the editor cannot hold, removed; a UTF-16 or UTF-32 file, which
// is saved in UTF-8; lines that end in more than one way, which are saved ending alike. Each means that a
// save writes other bytes than the file holds, so the author is told once, as the file opens.
struct OpeningNotes {
    vorlLibrary::TextDecoding decoding;
    // How many of each control character (by code) the editor leaves out.
    std::array<qsizetype, 32> removed{};

    // The notes on `text` as readText gave it, having decoded it as `decoding` says.
    static OpeningNotes of(const QString& text, const vorlLibrary::TextDecoding& decoding);

    // Whether a save of the text as it was read writes other bytes than the file holds.
    bool changeTheFile() const;
    // Whether the characters in the editor differ from those of the file.
    bool changeTheCharacters() const;
    // NUL bytes: the file is most likely no text at all.
    bool looksLikeNoText() const { return removed[0] > 0; }

    // Asks whether a file that looks like no text is to be opened all the same; true without asking for
    // any other file.
    bool mayOpen(const QString& fileName, QWidget* window = nullptr) const;
    // Tells what opening changed, over `window`; says nothing when nothing changed or when mayOpen has
    // already asked about it.
    void tell(const QString& fileName, QWidget* window) const;

    // The sentences that say what changed, in the author's words.
    QString explanation() const;
};
