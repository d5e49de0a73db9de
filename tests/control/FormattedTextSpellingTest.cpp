#include "MouseTestSupport.h"

#include "engine/items/FTStyleRun.h"
#include "engine/paragraph/FTItemKinds.h"

#include <set>
#include <stdexcept>

// Spelling marks: which word the caret leaves is asked about, how the answer marks it, the mark's
// pixels, the paragraph check and clearing every mark.

namespace {

constexpr QRgb kMark = 0xFF7F7F;

// An owner that knows some words to be misspelled and records what it is asked.
class SpellingOwner : public MouseOwner {
public:
    std::set<QString> misspelled;
    QStringList asked;
    QStringList paragraphsAsked;
    bool failing = false;

    bool SpellCheckWord(FormattedText&, const QString& word) override {
        asked << word;
        if (failing)
            throw std::runtime_error("checker gone");
        return misspelled.count(word) > 0;
    }
    std::vector<FTSpellCheckWord> SpellCheckParagraph(FormattedText&, const QString& text) override {
        paragraphsAsked << text;
        std::vector<FTSpellCheckWord> spans;
        for (const QString& word : misspelled) {
            for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1))
                spans.emplace_back(static_cast<int>(at) + 1, static_cast<int>(at + word.size()));
        }
        return spans;
    }
};

} // namespace

class Spelling : public MouseTest {
protected:
    void SetUp() override {
        MouseTest::SetUp();
        control->setOwner(&speller);
        control->setSpellCheckWhileTyping(true);
    }
    void openWith(const QString& text) {
        MouseTest::openWith(text);
        speller.asked.clear();
    }
    // The caret put at `from` unheard, then moved to `to` as any caret move is.
    void moveCaret(int from, int to) {
        doc().setInsertionPoint(0, from, true);
        speller.asked.clear();
        doc().setInsertionPoint(0, to, true);
    }
    // The paragraph's runs as text, each misspelled one in brackets: "[helo] world".
    QString marks(int paragraph = 0) {
        QString shown;
        const FTParagraph* p = doc().getParagraph(paragraph);
        for (int i = 0; i < p->getItemCount(); ++i) {
            const FTStyleRun* run = FTItemKinds::asRun(p->getItem(i));
            if (!run)
                continue;
            const QString text = run->getText(false);
            shown += run->misspelled ? u'[' + text + u']' : text;
        }
        return shown;
    }
    // The columns and rows of the display holding the mark's colour: {left, right, top, bottom}, or
    // nothing when none does.
    std::optional<QRect> markPixels() {
        control->update(true, true);
        control->getDisplay();
        const QImage picture = control->getDisplayPicture().copy();
        QRect found;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if ((picture.pixel(x, y) & 0xFFFFFF) == kMark)
                    found |= QRect(x, y, 1, 1);
        return found.isNull() ? std::nullopt : std::optional<QRect>(found);
    }

    SpellingOwner speller;
};

TEST_F(Spelling, LeavingAWordAsksAboutThatWordOnly) {
    struct Case {
        const char* what;
        int from, to;
        bool live;
        bool selected;
        QStringList asked;
    };
    // "helo world": "helo" is 0-4, the blank 4-5, "world" 5-10.
    const Case cases[] = {
        {"from the word's end past the blank", 4, 5, true, false, {QStringLiteral("helo")}},
        {"from the word's start far away", 0, 7, true, false, {QStringLiteral("helo")}},
        {"from the start of the second word back", 5, 2, true, false, {QStringLiteral("world")}},
        {"inside one word", 1, 3, true, false, {}},
        {"with live checking off", 4, 5, false, false, {}},
        {"with a selection", 4, 7, true, true, {}},
    };
    for (const Case& c : cases) {
        restart();
        openWith(QStringLiteral("helo world"));
        control->setSpellCheckWhileTyping(c.live);
        if (c.selected)
            doc().selectSegment(0, 6, 0, 8);
        moveCaret(c.from, c.to);
        EXPECT_EQ(speller.asked, c.asked) << c.what;
    }
}

TEST_F(Spelling, TheAnswerMarksTheWordAndALaterAnswerUnmarksIt) {
    openWith(QStringLiteral("helo world again"));
    speller.misspelled = {QStringLiteral("helo"), QStringLiteral("again")};
    moveCaret(4, 5);
    moveCaret(16, 0);
    EXPECT_EQ(marks(), QStringLiteral("[helo] world [again]"));

    // An owner that no longer calls it misspelled (or does not answer at all) takes the mark away.
    speller.misspelled.clear();
    moveCaret(4, 8);
    EXPECT_EQ(marks(), QStringLiteral("helo world [again]"));
    control->setOwner(nullptr);
    moveCaret(12, 3);
    EXPECT_EQ(marks(), QStringLiteral("helo world again"));
}

TEST_F(Spelling, TheMarkIsTwoLightRedRowsUnderExactlyTheWord) {
    openWith(QStringLiteral("ok helo world"));
    EXPECT_FALSE(markPixels());
    speller.misspelled = {QStringLiteral("helo")};
    moveCaret(7, 8);
    // From the column where the word's text starts (where the caret before it is drawn) to the one
    // where the blank after it starts.
    const int left = caretPoint(0, 3).x();
    const int right = caretPoint(0, 7).x();
    doc().setInsertionPoint(0, 0, true);
    const std::optional<QRect> mark = markPixels();
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->left(), left);
    EXPECT_EQ(mark->right(), right);
    EXPECT_EQ(mark->height(), 2);
    // Below the text's baseline, inside the line.
    EXPECT_GT(mark->top(), caretPoint(0, 3).y());

    control->clearMisspelledIndicators();
    EXPECT_FALSE(markPixels());
}

TEST_F(Spelling, ClearingTakesEveryMarkAwayAndMergesTheRunsAgain) {
    openWith(QStringLiteral("one helo two\rwrold three"));
    speller.misspelled = {QStringLiteral("helo"), QStringLiteral("wrold")};
    speller.paragraphsAsked.clear();
    control->checkSpelling(false);
    EXPECT_EQ(speller.paragraphsAsked, QStringList({QStringLiteral("one helo two"), QStringLiteral("wrold three")}));
    EXPECT_EQ(marks(0), QStringLiteral("one [helo] two"));
    EXPECT_EQ(marks(1), QStringLiteral("[wrold] three"));

    speller.misspelled.clear();
    control->clearMisspelledIndicators();
    EXPECT_EQ(marks(0), QStringLiteral("one helo two"));
    EXPECT_EQ(doc().getParagraph(0)->getItemCount(), 1);
    EXPECT_EQ(doc().getParagraph(1)->getItemCount(), 1);
}

TEST_F(Spelling, AFailingCheckerLeavesTheMarksAndTheCaretMoveAlone) {
    openWith(QStringLiteral("helo world"));
    speller.misspelled = {QStringLiteral("helo")};
    moveCaret(4, 5);
    speller.failing = true;
    EXPECT_NO_THROW(moveCaret(4, 8));
    EXPECT_EQ(speller.asked, QStringList{QStringLiteral("helo")});
    EXPECT_EQ(marks(), QStringLiteral("[helo] world"));
    EXPECT_EQ(caret(), std::make_pair(0, 8));
}

TEST_F(Spelling, TypingAWordAndABlankAsksAboutThatWordOnce) {
    openWith(QString());
    speller.misspelled = {QStringLiteral("helo")};
    doc().setInsertionPoint(0, 0, true);
    speller.asked.clear();
    for (const QChar c : QStringLiteral("helo wo"))
        doc().insertString(QString(c), nullptr);
    EXPECT_EQ(speller.asked, QStringList{QStringLiteral("helo")});
    EXPECT_EQ(marks(), QStringLiteral("[helo] wo"));
}
