#include "engine/foundation/FTClusters.h"

#include <QString>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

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
    // Clusters far into long text of several kinds: with Latin letters between them, and as a
    // stretch of nothing but joined characters (flags, whose pairing depends on how many come
    // before), longer than the stretch read around an offset.
    QString mixed;
    for (int i = 0; i < 40; ++i)
        mixed += QStringLiteral("word ") + kFamily + kAccented + kSkinTone + kEmoji;
    QString flags;
    for (int i = 0; i < 50; ++i)
        flags += kFlag;
    for (const QString& text : {mixed, "x" + flags + "y", kAccented + flags}) {
        EXPECT_EQ(nearbyBoundaries(text), wholeTextBoundaries(text));
    }
}
