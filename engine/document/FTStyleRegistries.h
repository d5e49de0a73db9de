#pragma once

#include <memory>
#include <vector>

class FTCharacterStyle;
class FTDocument;
class FTParagraphStyle;

// The named styles a document has registered, held as a value: an insertion can register styles of its
// own beside its text (RTF brings its style sheet), and undoing it must take them back out.
struct FTStyleRegistries {
    std::vector<std::shared_ptr<FTCharacterStyle>> character;
    std::vector<std::shared_ptr<FTParagraphStyle>> paragraph;

    static FTStyleRegistries of(const FTDocument& document);
    // The document's registries become exactly these styles.
    void restoreTo(FTDocument& document) const;
    // The same style objects registered.
    bool operator==(const FTStyleRegistries& other) const = default;
};
