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

    // Files from this size on are read only when the author agrees: reading and decoding take several times
    // a file's size in memory, and the editor's paragraphs more.
    static constexpr qint64 largeFile = qint64(64) * 1024 * 1024;
    // A file up to this size that looks like no text is read before the author is asked: that costs little,
    // and mayOpen can then say exactly which characters it holds.
    static constexpr qint64 cheapFile = qint64(1) * 1024 * 1024;
    // Asks, before the file is read whole, whether to open a file that is large, or that is larger than a
    // cheap one and whose first bytes look like no text; true without asking for any other file.
    // `*askedAboutText` (when given) tells whether the question already said that the file looks like no
    // text, so that mayOpen need not ask again.
    static bool mayRead(const QString& fileName, const vorlLibrary::FileGlance& glance,
                        QWidget* window = nullptr, bool* askedAboutText = nullptr);
    // Tells what opening changed, over `window`; says nothing when nothing changed or when mayOpen has
    // already asked about it.
    void tell(const QString& fileName, QWidget* window) const;

    // The sentences that say what changed, in the author's words.
    QString explanation() const;
};
