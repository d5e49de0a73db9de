#include "engine/foundation/FTClusters.h"

#include <QString>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Every boundary of the text, as the desktop's text library finds it reading the whole text.
std::vector<int> wholeTextBoundaries(const QString& text) {
    std::vector<int> found;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (int i = 0; i <= text.size(); ++i) {
        finder.setPosition(i);
        if (finder.isAtBoundary())
            found.push_back(i);
    }
    return found;
}

// The same, through the answers that read only around each offset.
std::vector<int> nearbyBoundaries(const QString& text) {
    std::vector<int> found;
    for (int i = 0; i <= text.size(); ++i)
        if (FTClusters::isBoundary(text, i))
            found.push_back(i);
    return found;
}

const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80");
const QString kSkinTone = QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
const QString kFamily =
    QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
const QString kFlag = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
const QString kAccented = QString::fromUtf8("e\xCC\x81");

// Every answer for every offset of the text agrees with reading the whole text: the boundaries, and the
// boundary before and after each offset.
void expectAgreesWithWholeText(const QString& text) {
    const std::vector<int> boundaries = wholeTextBoundaries(text);
    EXPECT_EQ(nearbyBoundaries(text), boundaries);
    size_t after = 0;
    int mismatches = 0;
    for (int i = 0; i <= text.size() && mismatches < 5; ++i) {
        while (after < boundaries.size() && boundaries[after] <= i)
            ++after;
        const int expectedNext =
            after < boundaries.size() ? boundaries[after] : static_cast<int>(text.size());
        // The boundary before: the last one below the offset, 0 at the start.
        const auto below = std::lower_bound(boundaries.begin(), boundaries.end(), i);
        const int expectedPrevious = below == boundaries.begin() ? 0 : *std::prev(below);
        const int next = FTClusters::next(text, i);
        const int previous = FTClusters::previous(text, i);
        if (next != expectedNext || previous != expectedPrevious) {
            ++mismatches;
            ADD_FAILURE() << "at " << i << ": next " << next << " (expected " << expectedNext
                          << "), previous " << previous << " (expected " << expectedPrevious << ")";
        }
    }
}

} // namespace

TEST(FTClusters, BoundariesLieBetweenWhatAReaderTakesForOneCharacter) {
    struct Case {
        const char* name;
        QString text;
        std::vector<int> boundaries;
    };
    const std::vector<Case> cases = {
        {"plain letters", QStringLiteral("ab"), {0, 1, 2}},
        {"an emoji outside the basic plane", "a" + kEmoji + "b", {0, 1, 3, 4}},
        {"an emoji with a skin tone", "a" + kSkinTone + "b", {0, 1, 5, 6}},
        {"a family joined into one", "a" + kFamily + "b", {0, 1, 9, 10}},
        {"two flags", "a" + kFlag + kFlag + "b", {0, 1, 5, 9, 10}},
        {"a letter with a combining accent", "a" + kAccented + "b", {0, 1, 3, 4}},
        {"the empty text", QString(), {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nearbyBoundaries(c.text), c.boundaries);
        for (size_t i = 0; i + 1 < c.boundaries.size(); ++i) {
            const int from = c.boundaries[i];
            const int to = c.boundaries[i + 1];
            EXPECT_EQ(FTClusters::next(c.text, from), to);
            EXPECT_EQ(FTClusters::previous(c.text, to), from);
            for (int inside = from + 1; inside < to; ++inside) {
                EXPECT_EQ(FTClusters::next(c.text, inside), to);
                EXPECT_EQ(FTClusters::previous(c.text, inside), from);
                EXPECT_EQ(FTClusters::align(c.text, inside, false), from);
                EXPECT_EQ(FTClusters::align(c.text, inside, true), to);
            }
            EXPECT_EQ(FTClusters::align(c.text, from, true), from);
        }
        // At the ends there is nowhere further to go.
        EXPECT_EQ(FTClusters::previous(c.text, 0), 0);
        EXPECT_EQ(FTClusters::next(c.text, static_cast<int>(c.text.size())), c.text.size());
    }
}

TEST(FTClustersLongText, AnswersFarFromTheStartAgreeWithReadingTheWholeText) {
    // Clusters far into long text of several kinds, each longer than anything read around an offset
    // would reach with a fixed stretch: a row of flags (whose pairing depends on how many regional
    // indicators come before, so a row that starts with a lone one pairs every flag differently), one
    // letter under a thousand combining accents, a family of hundreds joined into one, conjoining
    // Hangul letters, and long runs of scripts without Latin letters between their characters.
    const QString loneIndicator = kFlag.left(2);
    QString mixed;
    for (int i = 0; i < 40; ++i)
        mixed += QStringLiteral("word ") + kFamily + kAccented + kSkinTone + kEmoji;
    const QString flags = kFlag.repeated(300);
    const QString accents = QStringLiteral("e") + QString(QChar(0x301)).repeated(1100);
    const QString family = kSkinTone + (QChar(0x200D) + kSkinTone).repeated(220);
    const QString hangul = QString(QChar(0x1100)).repeated(1100) + QString(QChar(0x1161)).repeated(10) +
                           QString(QChar(0x11A8)).repeated(10);
    // Two letters of the basic plane and one outside it.
    const QString han = QString::fromUtf8("\xE4\xB8\xAD\xE6\x96\x87\xF0\xA0\x80\x80").repeated(600);
    const QString thai = QString::fromUtf8("\xE0\xB8\x81\xE0\xB8\xB4\xE0\xB8\x99\xE0\xB8\x82"
                                           "\xE0\xB9\x89\xE0\xB8\xB2\xE0\xB8\xA7")
                             .repeated(300);
    const std::vector<std::pair<const char*, QString>> cases = {
        {"words and emoji", mixed},
        {"a row of flags between letters", "x" + flags + "y"},
        {"a row of flags after an accent", kAccented + flags},
        {"a row of flags after a lone regional indicator", "a" + loneIndicator + flags + "b"},
        {"a row of flags with a lone one at its end", flags + loneIndicator},
        {"two rows of flags", flags + QStringLiteral(" ") + loneIndicator + flags},
        {"a letter under a thousand accents", "a " + accents + " b"},
        {"hundreds of people joined into one", "a" + family + kEmoji},
        {"conjoining Hangul letters", "a" + hangul + "b"},
        {"Chinese", han},
        {"Thai", thai},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        expectAgreesWithWholeText(text);
    }
}
