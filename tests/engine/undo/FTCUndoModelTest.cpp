#include "UndoTestSupport.h"
#include "support/UndoHistory.h"

#include "engine/foundation/FTCharacterStyle.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <map>
#include <random>
#include <vector>

namespace {

// Every paragraph keeps at least one item: an empty one holds the run that typing there takes.
::testing::AssertionResult everyParagraphHasItems(FTDocument& document) {
    for (int i = 0; i < document.getParagraphCount(); ++i)
        if (document.getParagraph(i)->getItemCount() == 0)
            return ::testing::AssertionFailure() << "paragraph " << i << " has no items";
    return ::testing::AssertionSuccess();
}

} // namespace

// Random recorded edits, then every step undone and redone: each step count must show the
// document's whole XML as it stood when the history had that many steps, empty runs beside tabs
// included (they hold no character but decide the style typed there).
class UndoModelTest : public UndoTest, public ::testing::WithParamInterface<unsigned> {
protected:
    FTInsertionOffset randomPosition() {
        const int p = pick(doc->getParagraphCount());
        return at(p, pick(doc->getParagraph(p)->getLength() + 1));
    }
    // A range within a few paragraphs, start before end.
    void randomRange(FTInsertionOffset& start, FTInsertionOffset& end) {
        start = randomPosition();
        const int p = std::min(start.paragraph + pick(3), doc->getParagraphCount() - 1);
        const int length = doc->getParagraph(p)->getLength();
        end = at(p, p == start.paragraph ? start.offset + pick(length - start.offset + 1) : pick(length + 1));
    }
    int pick(int n) { return n <= 1 ? 0 : static_cast<int>(rng() % static_cast<unsigned>(n)); }

    // The caret, or the selection, as text for failure messages.
    std::string where() {
        FTInsertionOffset start(doc.get());
        FTInsertionOffset end(doc.get());
        if (!doc->isSelected())
            return "at " + doc->getInsertionOffset().dump().toStdString();
        doc->getSelectionRange(start, end);
        return "over " + start.dump().toStdString() + "-" + end.dump().toStdString();
    }

    void randomEdit() {
        FTInsertionOffset start(doc.get());
        FTInsertionOffset end(doc.get());
        int kind = pick(kindCount);
        while (!allowed(kind))
            kind = pick(kindCount);
        lastEdit = "kind " + std::to_string(kind) + " " + where();
        switch (kind) {
        case 0:
        case 1: {
            const FTInsertionOffset position = randomPosition();
            moveCaret(position.paragraph, position.offset);
            break;
        }
        case 2:
            randomRange(start, end);
            select(start, end);
            break;
        case 3:
        case 4:
        case 5:
        case 6:
            type(QString(QChar(u'a' + pick(26))));
            break;
        case 7:
            type(QStringLiteral("word\tx"));
            break;
        case 8:
            type(QString(QChar(13)));
            break;
        case 9:
        case 10:
            backspace();
            break;
        case 11:
        case 12:
            forwardDelete();
            break;
        case 13: {
            randomRange(start, end);
            // A style command works on the selection the user made, never on an empty range.
            if (start == end)
                break;
            select(start, end);
            const bool on = pick(2) == 0;
            format(QStringLiteral("Bold"), start, end,
                   [&](const FTInsertionOffset& s, const FTInsertionOffset& e) {
                       doc->changeBoldStyle(s, e, on);
                   });
            break;
        }
        case 14: {
            randomRange(start, end);
            if (start == end)
                break;
            select(start, end);
            lastEdit += " over " + start.dump().toStdString() + "-" + end.dump().toStdString();
            format(QStringLiteral("Upper Case"), start, end,
                   [&](const FTInsertionOffset& s, const FTInsertionOffset& e) {
                       doc->changeToUpperCase(s, e);
                   });
            break;
        }
        case 15:
        case 16: {
            FTInsertionOffset a(doc.get());
            FTInsertionOffset b(doc.get());
            randomRange(a, b);
            const QString fragment = doc->getXML(a, b);
            if (pick(2) == 0) {
                randomRange(start, end);
                select(start, end);
            } else {
                const FTInsertionOffset position = randomPosition();
                moveCaret(position.paragraph, position.offset);
            }
            lastEdit += " pasting " + where() + " " + fragment.toStdString();
            paste(fragment);
            break;
        }
        case 17: {
            // Text whose length changes, recorded with one range as the Markdown commands do.
            randomRange(start, end);
            lastEdit += " over " + start.dump().toStdString() + "-" + end.dump().toStdString();
            const QString before = doc->getXML(start, end);
            select(start, end);
            doc->deleteSelected();
            doc->setInsertionPoint(start, false);
            doc->insertString(QStringLiteral("**x**"), nullptr);
            const FTInsertionOffset after = doc->getInsertionOffset();
            undo->saveContent(QStringLiteral("Mark as Bold"), start, end, before, doc->getXML(start, after));
            break;
        }
        case 18:
        case 19:
            pageBreak();
            break;
        case 20: {
            FTInsertionOffset a(doc.get());
            FTInsertionOffset b(doc.get());
            randomRange(a, b);
            const QString fragment = doc->getXML(a, b);
            const FTInsertionOffset position = randomPosition();
            lastEdit += " dropping at " + position.dump().toStdString() + " " + fragment.toStdString();
            drop(fragment, position);
            break;
        }
        default: {
            randomRange(start, end);
            const FTInsertionOffset target = randomPosition();
            if (start == end || (target >= start && target <= end))
                break;
            lastEdit += " moving " + start.dump().toStdString() + "-" + end.dump().toStdString() + " to " +
                        target.dump().toStdString();
            move(start, end, target);
            break;
        }
        }
    }

    void run(std::initializer_list<int> kinds);

    std::mt19937 rng;
    std::string lastEdit;
    // Kinds are drawn from 0 to kindCount - 1.
    int kindCount = 20;
    // The edit kinds this run draws from (all by default).
    std::function<bool(int)> allowed = [](int) { return true; };
};

void UndoModelTest::run(std::initializer_list<int> kinds) {
    const std::vector<int> list(kinds);
    allowed = [list](int kind) { return std::find(list.begin(), list.end(), kind) != list.end(); };
    kindCount = std::max(20, *std::max_element(list.begin(), list.end()) + 1);
    rng.seed(GetParam());
    setParagraphs({QStringLiteral("The quick brown fox"), QStringLiteral(""), QStringLiteral("jumps over")});
    undo->setStackLimit(-1);
    std::map<int, QString> states;
    // The edit that made each step.
    std::map<int, std::string> madeBy;
    // The manager's state number at each step, and the document each state number was seen with: one
    // number never stands for two documents, and undo and redo give back the number of the step they
    // return to.
    std::map<int, quint64> stateNumbers;
    std::map<quint64, QString> documentOfState;
    // The document's XML is written once for each state it is compared in: writing it costs more than the
    // edit.
    const auto sameDocumentAsBefore = [&](const QString& xml) -> ::testing::AssertionResult {
        const auto [seen, fresh] = documentOfState.try_emplace(undo->getState(), xml);
        if (fresh || seen->second == xml)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "state " << undo->getState()
               << " stood for another document: " << xmlDifference(xml, seen->second);
    };
    states[0] = doc->getXML();
    stateNumbers[0] = undo->getState();
    const auto afterStep = [&](const QString& xml) {
        const int depth = undoDepth(*undo);
        if (!states.count(depth) || states[depth] != xml)
            madeBy[depth] = lastEdit;
        states[depth] = xml;
        stateNumbers[depth] = undo->getState();
    };
    const int edits = 350;
    for (int i = 0; i < edits; ++i) {
        randomEdit();
        // The control updates, and so composes, after every command.
        doc->compose();
        ASSERT_TRUE(everyParagraphHasItems(*doc)) << "after " << lastEdit;
        const QString xml = doc->getXML();
        afterStep(xml);
        ASSERT_TRUE(sameDocumentAsBefore(xml)) << "after " << lastEdit;
    }
    const int depth = undoDepth(*undo);
    const QString final = doc->getXML();
    ASSERT_EQ(states[depth], final);

    for (int k = depth; k > 0; --k) {
        ASSERT_TRUE(undo->isUndoable()) << "step " << k;
        const QString name = undo->getUndoName();
        undo->undo();
        doc->compose();
        ASSERT_EQ(undoDepth(*undo), k - 1);
        const QString xml = doc->getXML();
        ASSERT_TRUE(xml == states[k - 1])
            << xmlDifference(xml, states[k - 1]) << "\nafter undoing " << name.toStdString()
            << " to step " << k - 1 << " of " << depth << "\nthe step was " << madeBy[k] << "\nbefore it\n"
            << states[k - 1].toStdString() << "\nafter it\n"
            << states[k].toStdString();
        ASSERT_EQ(undo->getState(), stateNumbers[k - 1]) << "after undoing to step " << k - 1;
        ASSERT_TRUE(sameDocumentAsBefore(xml)) << "after undoing to step " << k - 1;
    }
    EXPECT_FALSE(undo->isUndoable());
    for (int k = 1; k <= depth; ++k) {
        ASSERT_TRUE(undo->isRedoable());
        undo->redo();
        doc->compose();
        const QString xml = doc->getXML();
        ASSERT_TRUE(xml == states[k])
            << xmlDifference(xml, states[k]) << "\nafter redoing " << undo->getUndoName().toStdString()
            << " to step " << k << " of " << depth << "\nthe step was " << madeBy[k] << "\nbefore it\n"
            << states[k - 1].toStdString() << "\nafter it\n"
            << states[k].toStdString();
        ASSERT_EQ(undo->getState(), stateNumbers[k]) << "after redoing to step " << k;
        ASSERT_TRUE(sameDocumentAsBefore(xml)) << "after redoing to step " << k;
    }
    EXPECT_FALSE(undo->isRedoable());
    EXPECT_EQ(doc->getXML(), final);
    EXPECT_FALSE(control.inhibitUpdates);
}

// Kinds: 0, 1 caret moves; 2 keyboard selection; 3 to 6 one typed letter; 7 a word with a tab;
// 8 Return; 9, 10 Backspace; 11, 12 Delete; 13 Bold; 14 Upper Case; 15, 16 paste of a fragment;
// 17 a length-changing mark-up; 18, 19 page break; 20 a drop of a fragment; 21 a move of a range.
// A selection is replaced by typing ("Delete" then "Typing"), by a deletion key ("Delete"), by a
// paste or by a page break.
TEST_P(UndoModelTest, TypingReturnsDeletionKeysAndPageBreaks) {
    run({0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 18, 19});
}

TEST_P(UndoModelTest, TypingFormattingAndMarkUp) {
    run({0, 1, 2, 3, 4, 5, 6, 8, 13, 14, 17, 18, 19});
}

TEST_P(UndoModelTest, TypingAndPastes) {
    run({0, 1, 3, 4, 5, 6, 8, 15, 16});
}

TEST_P(UndoModelTest, TypingDropsAndMoves) {
    run({0, 1, 2, 3, 4, 5, 6, 8, 20, 21});
}

// Words with tabs between keys and page breaks: runs of deletion keys join paragraphs one after
// the other beside the empty runs that tabs keep.
TEST_P(UndoModelTest, TabsKeysAndPageBreaks) {
    run({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 18, 19});
}

// Every kind but drops and moves together: the mixture is where records meet each other's leftovers.
TEST_P(UndoModelTest, EveryKindTogether) {
    run({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19});
}

INSTANTIATE_TEST_SUITE_P(Seeds, UndoModelTest, ::testing::Range(1u, 41u));

// Seeds where a redone step (a forward delete, a page break, a Return) once left an empty
// paragraph whose run had another style than when the step was made: the run came from an empty
// run beside a tab that an earlier undo had brought back in another style. In 285 a run of
// forward deletes joined paragraphs further down than its first key could reach; in 237 a page
// break replaced the selection that a style command had left, whose runs were taken before the
// paragraphs were composed.
INSTANTIATE_TEST_SUITE_P(EmptyRunsBesideTabs, UndoModelTest,
                         ::testing::Values(63u, 106u, 143u, 165u, 237u, 258u, 285u));

// More seeds for a longer soak than a test run affords: QUORVEL_UNDO_SEEDS="1000-1999" (or one seed, or
// a list of ranges and seeds separated by commas) runs every mixture over each of them as well.
std::vector<unsigned> soakSeeds() {
    std::vector<unsigned> seeds;
    const QString given = qEnvironmentVariable("QUORVEL_UNDO_SEEDS");
    for (const QString& piece : given.split(u',', Qt::SkipEmptyParts)) {
        const QStringList ends = piece.trimmed().split(u'-');
        bool firstOk = false;
        bool lastOk = false;
        const unsigned first = ends.value(0).toUInt(&firstOk);
        const unsigned last = ends.size() == 2 ? ends.value(1).toUInt(&lastOk) : first;
        // A soak that quietly ran nothing would look like a pass.
        if (!firstOk || (ends.size() == 2 && !lastOk) || ends.size() > 2 || last < first) {
            std::fprintf(stderr, "QUORVEL_UNDO_SEEDS: \"%s\" is no seed or range\n", qPrintable(piece));
            std::abort();
        }
        for (unsigned seed = first; seed <= last && seed >= first; ++seed)
            seeds.push_back(seed);
    }
    return seeds;
}

INSTANTIATE_TEST_SUITE_P(Soak, UndoModelTest, ::testing::ValuesIn(soakSeeds()));
