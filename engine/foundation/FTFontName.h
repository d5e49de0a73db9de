#pragma once

#include <QString>

#include <utility>

// A font family name as a style run holds it. A document's runs use a handful of families, so each
// name is kept once for the whole program and a run holds a pointer to it: 8 bytes in every run
// instead of a string's 24. A name is let go with its last holder, so that names read once from a
// file (or made up by a damaged one) do not pile up.
class FTFontName {
public:
    FTFontName() noexcept = default;
    // The empty name is no name.
    explicit FTFontName(const QString& name);
    FTFontName(const FTFontName& other) noexcept;
    FTFontName(FTFontName&& other) noexcept : entry(std::exchange(other.entry, nullptr)) {}
    FTFontName& operator=(const FTFontName& other) noexcept;
    FTFontName& operator=(FTFontName&& other) noexcept;
    ~FTFontName();

    bool isEmpty() const { return entry == nullptr; }
    // The name; empty when there is none.
    const QString& name() const;
    // Holders of the same name share one entry.
    bool sharesNameWith(const FTFontName& other) const { return entry == other.entry; }

    // How many different names are held now.
    static int namesHeld();

private:
    struct Entry;
    struct Table;
    static Table& table();
    void release() noexcept;

    Entry* entry = nullptr;
};
