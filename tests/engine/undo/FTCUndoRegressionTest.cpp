#include "UndoTestSupport.h"

#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <vector>

// An empty paragraph keeps one empty run whose style is the style typing there takes. A deletion
// key that merges it with a paragraph of other styles drops that run; undo must bring it back
// exactly, and redo must merge again.
struct EmptyRunCase {
    const char* name;
    int caretParagraph; // the caret before the key
    int caretOffset;
    bool forward;
};

class UndoEmptyRunTest : public UndoTest, public ::testing::WithParamInterface<EmptyRunCase> {};

TEST_P(UndoEmptyRunTest, AMergedEmptyParagraphGetsItsOwnRunBack) {
    const EmptyRunCase& c = GetParam();
    setParagraphs({QStringLiteral("The quick"), QStringLiteral(""), QStringLiteral("jumps over")});
    // The paragraph after the empty one is bold; the empty one's run stays plain.
    doc->changeBoldStyle(at(2, 0), at(2, 10), true);
    undo->clear();
    undo->startNewInsertion(doc->getInsertionOffset());
    const QString before = doc->getXML();

    moveCaret(c.caretParagraph, c.caretOffset);
    if (c.forward)
        forwardDelete();
    else
        backspace();
    const QString after = doc->getXML();
    ASSERT_EQ(doc->getParagraphCount(), 2);
    ASSERT_TRUE(undo->isUndoable());

    undo->undo();
    EXPECT_EQ(doc->getXML(), before);
    undo->redo();
    EXPECT_EQ(doc->getXML(), after);
    undo->undo();
    EXPECT_EQ(doc->getXML(), before);
}

INSTANTIATE_TEST_SUITE_P(Keys, UndoEmptyRunTest,
                         ::testing::Values(EmptyRunCase{"BackspaceIntoTheEmptyParagraph", 2, 0, false},
                                           EmptyRunCase{"DeleteFromTheEmptyParagraph", 1, 0, true}),
                         [](const ::testing::TestParamInfo<EmptyRunCase>& info) { return info.param.name; });

// Text typed in front of a tab that opens a paragraph stands before the tab, both when typed and
// when the typing is redone; undoing it takes away the typed text and the Return, not the tab.
TEST_F(UndoTest, TypingInFrontOfALeadingTabStaysInFrontOfIt) {
    setParagraphs({QStringLiteral("jumps over")});
    moveCaret(0, 10);
    type(QStringLiteral("word\tx"));
    moveCaret(0, 14);
    const QString before = doc->getXML();
    type(QString(QChar(13)));
    type(QStringLiteral("y"));
    ASSERT_EQ(texts(), (QStringList{QStringLiteral("jumps overword"), QStringLiteral("y\tx")}));
    const QString after = doc->getXML();

    // The Return and the key after it are a step each.
    undo->undo();
    undo->undo();
    EXPECT_EQ(doc->getXML(), before);
    undo->redo();
    undo->redo();
    EXPECT_EQ(doc->getXML(), after);
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("jumps overword"), QStringLiteral("y\tx")}));
}

// ---- pastes ----

// A paste into an empty paragraph replaces its run; undo gives the paragraph its own run back,
// so that typing there takes the style it took before the paste.
TEST_F(UndoTest, APasteIntoAnEmptyParagraphGivesItsRunBackOnUndo) {
    setParagraphs({QStringLiteral("bold words"), QStringLiteral("")});
    doc->changeBoldStyle(at(0, 0), at(0, 10), true);
    const QString fragment = doc->getXML(at(0, 0), at(0, 4));
    moveCaret(1, 0);
    undo->clear();
    const QString before = doc->getXML();
    paste(fragment);
    const QString after = doc->getXML();
    ASSERT_EQ(texts(), (QStringList{QStringLiteral("bold words"), QStringLiteral("bold")}));

    undo->undo();
    EXPECT_EQ(doc->getXML(), before);
    undo->redo();
    EXPECT_EQ(doc->getXML(), after);
}

// Pasted paragraphs that bring a page break to the first paragraph get the empty first paragraph
// in front of them at once, so the caret, the record and the composed document agree; undo and
// redo then replay on the paragraphs the user sees.
TEST_F(UndoTest, APasteThatBringsAPageBreakToTheTopReplaysExactly) {
    setParagraphs(
        {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"), QStringLiteral("four")});
    moveCaret(2, 0);
    pageBreak();
    // "three" now starts a page; the fragment starts with it.
    const QString fragment = doc->getXML(at(3, 0), at(4, 2));
    select(at(0, 0), at(1, 1));
    undo->startNewInsertion(doc->getInsertionOffset());
    doc->compose();
    const QString before = doc->getXML();
    paste(fragment);
    ASSERT_EQ(texts().mid(0, 3), (QStringList{QString(), QStringLiteral("three"), QStringLiteral("fowo")}));
    ASSERT_FALSE(doc->getParagraph(0)->getPageBreak());
    ASSERT_TRUE(doc->getParagraph(1)->getPageBreak());
    EXPECT_EQ(doc->getInsertionOffset().paragraph, 2);
    EXPECT_EQ(doc->getInsertionOffset().offset, 2);
    doc->compose();
    const QString after = doc->getXML();

    undoComposed();
    EXPECT_EQ(doc->getXML(), before);
    redoComposed();
    EXPECT_EQ(doc->getXML(), after);
}

// Paragraphs put back before text that starts with a tab: the first one was empty, and it keeps
// its own run rather than one taken from the text that moved down.
TEST_F(UndoTest, AnEmptyParagraphPutBackBeforeATabKeepsItsRun) {
    setParagraphs({QStringLiteral(""), QStringLiteral("word\tbold")});
    doc->changeBoldStyle(at(1, 0), at(1, 9), true);
    doc->compose();
    static const QRegularExpression firstParagraph(QStringLiteral("<FTParagraph .*?</FTParagraph>"));
    const QString emptyParagraph = firstParagraph.match(doc->getXML()).captured(0);
    ASSERT_TRUE(emptyParagraph.contains(QStringLiteral("t=\"\"")));
    select(at(0, 0), at(1, 4));
    deletionKey(false);
    ASSERT_EQ(doc->getParagraphCount(), 1);
    undo->undo();
    EXPECT_EQ(texts(), (QStringList{QString(), QStringLiteral("word\tbold")}));
    EXPECT_EQ(firstParagraph.match(doc->getXML()).captured(0), emptyParagraph);
}

// ---- runs of deletion keys ----

// Forward deletes that join two empty paragraphs and then text: undo puts the latest join back
// first, so every paragraph gets its own run and attributes.
TEST_F(UndoTest, ForwardDeletesAcrossEmptyParagraphsComeBackInOrder) {
    setParagraphs({QStringLiteral(""), QStringLiteral(""), QStringLiteral("text")});
    // The first empty paragraph's run is bold, the second's plain, and the second starts a page.
    doc->changeBoldStyle(at(0, 0), at(0, 0), true);
    doc->getParagraph(1)->setPageBreak(true);
    doc->compose();
    const QString before = doc->getXML();
    moveCaret(0, 0);
    forwardDelete();
    doc->compose();
    forwardDelete();
    doc->compose();
    ASSERT_EQ(texts(), QStringList{QStringLiteral("text")});
    const QString after = doc->getXML();

    undoComposed();
    EXPECT_EQ(doc->getXML(), before);
    redoComposed();
    EXPECT_EQ(doc->getXML(), after);
}

// Backspaces that first empty a paragraph and then join it to an empty one of another style
// are redone in the order they were typed: the joined paragraph keeps the first one's run.
TEST_F(UndoTest, BackspacesRedoInTheOrderTheyWereTyped) {
    setParagraphs({QStringLiteral(""), QStringLiteral("x")});
    doc->changeBoldStyle(at(1, 0), at(1, 1), true);
    doc->compose();
    moveCaret(1, 1);
    backspace();
    doc->compose();
    backspace();
    doc->compose();
    ASSERT_EQ(doc->getParagraphCount(), 1);
    const QString after = doc->getXML();
    undoComposed();
    redoComposed();
    EXPECT_EQ(doc->getXML(), after);
}

// Two Returns in a row split a paragraph where a bold run starts; redo replays them with the
// paragraph tidied between the keys, as composing tidied it when they were typed.
TEST_F(UndoTest, ReturnsRedoAsTheyWereTyped) {
    setParagraphs({QStringLiteral("plainbold")});
    doc->changeBoldStyle(at(0, 5), at(0, 9), true);
    doc->compose();
    moveCaret(0, 5);
    type(QString(QChar(13)));
    doc->compose();
    type(QString(QChar(13)));
    doc->compose();
    type(QStringLiteral("y"));
    doc->compose();
    const QString after = doc->getXML();
    undoComposed();
    redoComposed();
    EXPECT_EQ(doc->getXML(), after);
}

// A paragraph started at the end of one that ends with a tab goes on in the style of the last
// text, not in the control's default font: the same whether or not an empty run followed the tab.
TEST_F(UndoTest, AParagraphStartedAfterAClosingTabTakesTheLastTextsStyle) {
    setParagraphs({QStringLiteral("word\t")});
    doc->changeBoldStyle(at(0, 0), at(0, 4), true);
    doc->compose();
    moveCaret(0, 5);
    pageBreak();
    ASSERT_EQ(doc->getParagraphCount(), 2);
    const QString text = doc->getXML(at(0, 0), at(0, 4));
    static const QRegularExpression runStyle(QStringLiteral("<FTStyleRun [^>]*?(b=\"true\" f=\"[^\"]*\")"));
    const QString fromText = runStyle.match(text).captured(1);
    ASSERT_FALSE(fromText.isEmpty());
    QStringList styles;
    for (auto it = runStyle.globalMatch(doc->getXML()); it.hasNext();)
        styles << it.next().captured(1);
    EXPECT_EQ(styles.join(QLatin1Char('|')).toStdString(),
              (fromText + QLatin1Char('|') + fromText).toStdString());
}

// ---- empty runs beside tabs ----

// A run that holds no character stays beside a tab and decides the style typed there. A replay
// through range XML and deletions cannot tell such runs apart, so every state an undo or a redo
// restores must come back with exactly the empty runs it had: compared here as whole XML.
class UndoBesideTabTest;

struct BesideTabCase {
    const char* name;
    const char* text;   // paragraphs split at '|'
    int caretParagraph; // the click before the edit
    int caretOffset;
    std::function<void(UndoBesideTabTest&)> edit;
};

class UndoBesideTabTest : public UndoTest, public ::testing::WithParamInterface<BesideTabCase> {
public:
    void bold(int firstParagraph, int from, int lastParagraph, int to) {
        format(QStringLiteral("Bold"), at(firstParagraph, from), at(lastParagraph, to),
               [this](const FTInsertionOffset& s, const FTInsertionOffset& e) {
                   doc->changeBoldStyle(s, e, true);
               });
    }
    void typeText(const QString& text) { type(text); }
    void backspaceKey() { backspace(); }
    void deleteKey() { forwardDelete(); }
};

TEST_P(UndoBesideTabTest, EveryStateComesBackWithItsEmptyRuns) {
    const BesideTabCase& c = GetParam();
    setParagraphs(QString::fromUtf8(c.text).split(QChar(u'|')));
    doc->compose();
    moveCaret(c.caretParagraph, c.caretOffset);
    const QString before = doc->getXML();
    c.edit(*this);
    doc->compose();
    const QString after = doc->getXML();
    ASSERT_NE(after, before);

    for (int round = 0; round < 2; ++round) {
        undoComposed();
        EXPECT_EQ(doc->getXML(), before) << "undo, round " << round;
        redoComposed();
        EXPECT_EQ(doc->getXML(), after) << "redo, round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Edits, UndoBesideTabTest,
    ::testing::Values(
        BesideTabCase{"TypingInFrontOfALeadingTab", "\txayver", 0, 0,
                      [](UndoBesideTabTest& t) { t.typeText(QStringLiteral("w")); }},
        BesideTabCase{"TypingAfterATrailingTab", "word\t", 0, 5,
                      [](UndoBesideTabTest& t) { t.typeText(QStringLiteral("x")); }},
        BesideTabCase{"BoldAfterATab", "word\tx", 0, 5, [](UndoBesideTabTest& t) { t.bold(0, 5, 0, 6); }},
        BesideTabCase{"BoldUpToATab", "yword\txmpx", 0, 0, [](UndoBesideTabTest& t) { t.bold(0, 0, 0, 5); }},
        BesideTabCase{"BoldOverParagraphsUpToATab", "fox||yword\txmpx", 0, 1,
                      [](UndoBesideTabTest& t) { t.bold(0, 1, 2, 5); }},
        BesideTabCase{"BackspaceAfterATab", "word\tx", 0, 6, [](UndoBesideTabTest& t) { t.backspaceKey(); }},
        BesideTabCase{"DeleteInFrontOfATab", "x\tword", 0, 0, [](UndoBesideTabTest& t) { t.deleteKey(); }},
        BesideTabCase{"ReturnInFrontOfATab", "word\tx", 0, 4,
                      [](UndoBesideTabTest& t) { t.typeText(QString(QChar(13))); }}),
    [](const ::testing::TestParamInfo<BesideTabCase>& info) { return info.param.name; });

// Undo of a deleted selection puts its paragraphs back: those are composed again, the others only move,
// and the control hears of one caret move, not of one for every paragraph put back (each of which the
// window answers, with a spelling check among other things).
TEST_F(UndoTest, UndoOfADeletionMarksDirtyOnlyWhatItPutBackAndMovesTheCaretOnce) {
    enum class Between { Nothing, WidthAwayAndBack, WidthBackAfterTheUndo, EveryParagraphRestyled };
    struct Case {
        const char* name;
        bool typedOver;
        Between between;
    };
    // Deleted by the Delete key, or typed over: either way one Undo puts the selection back. Between the
    // deletion and the Undo the window may take another width and come back to this one (a scroll bar
    // that goes with the text and comes back with it): the lines still fit. After a change that lays out
    // every paragraph otherwise, they do not.
    for (const Case& c :
         {Case{"deleted", false, Between::Nothing}, Case{"typed over", true, Between::Nothing},
          Case{"width away and back", false, Between::WidthAwayAndBack},
          Case{"width back after the Undo", false, Between::WidthBackAfterTheUndo},
          Case{"every paragraph restyled", false, Between::EveryParagraphRestyled}}) {
        SCOPED_TRACE(c.name);
        QStringList paragraphs;
        for (int i = 0; i < 40; ++i)
            paragraphs << QStringLiteral("Paragraph %1 of the article, which goes on long enough to wrap "
                                         "onto a second line at the narrower of the two widths.")
                              .arg(i);
        setParagraphs(paragraphs);
        doc->compose();
        const QString before = doc->getXML();
        const FTLine* keptLine = doc->getParagraph(15)->getLine(0);
        const double width = doc->getPageWidth();
        const auto giveWidth = [this](double w) {
            doc->setPageWidth(w);
            doc->markAllParagraphsDirtyForLayout();
            doc->compose();
        };
        moveCaret(10, 4);
        select(at(10, 4), at(20, 9));
        if (c.typedOver)
            type(QStringLiteral("x"));
        else
            forwardDelete();
        doc->compose();
        ASSERT_EQ(doc->getParagraphCount(), 30);
        ASSERT_EQ(texts().at(10), c.typedOver ? QStringLiteral("Parax 20 of the article, which goes on long "
                                                               "enough to wrap onto a second line at the "
                                                               "narrower of the two widths.")
                                              : QStringLiteral("Para 20 of the article, which goes on long "
                                                               "enough to wrap onto a second line at the "
                                                               "narrower of the two widths."));
        if (c.between == Between::WidthAwayAndBack) {
            const int linesAtWidth = doc->getParagraph(5)->getLineCount();
            giveWidth(width * 0.6);
            ASSERT_NE(doc->getParagraph(5)->getLineCount(), linesAtWidth) << "the width came between";
            giveWidth(width);
        } else if (c.between == Between::WidthBackAfterTheUndo) {
            giveWidth(width * 0.6);
        } else if (c.between == Between::EveryParagraphRestyled) {
            doc->markAllParagraphsDirty();
            doc->compose();
        }

        control.insertionPointChanges.clear();
        undo->undo();
        if (c.between == Between::WidthBackAfterTheUndo) {
            // Put back at a width their lines were not broken for, they wait for it to come back.
            giveWidth(width);
            EXPECT_EQ(doc->getXML(), before);
            EXPECT_EQ(doc->getParagraph(15)->getLine(0), keptLine) << "its lines were composed again";
            EXPECT_LE(control.insertionPointChanges.size(), 2u);
            continue;
        }
        EXPECT_EQ(doc->getXML(), before);
        QList<int> dirty = doc->getDirtyIndexes();
        std::sort(dirty.begin(), dirty.end());
        if (c.between == Between::EveryParagraphRestyled) {
            for (int i = 11; i < 20; ++i)
                EXPECT_TRUE(dirty.contains(i)) << i;
            doc->compose();
            EXPECT_NE(doc->getParagraph(15)->getLine(0), keptLine) << "lines of another style were kept";
        } else {
            // The two cut ends, 10 and 20, are composed again; the whole paragraphs between kept their lines
            // for this width and are not. A neighbour may be marked too (the one after them as they are
            // listed in front of it, the one before as the typed letter is taken out), but nothing further.
            EXPECT_TRUE(dirty.contains(10));
            EXPECT_TRUE(dirty.contains(20));
            for (int i = 11; i < 20; ++i)
                EXPECT_FALSE(dirty.contains(i)) << i;
            ASSERT_FALSE(dirty.isEmpty());
            EXPECT_GE(dirty.front(), 9);
            EXPECT_LE(dirty.back(), 21);
        }
        EXPECT_LE(control.insertionPointChanges.size(), 2u);
        doc->compose();
        // Kept or composed again, each paragraph has the lines a fresh composition gives it.
        const int lines = doc->getParagraph(15)->getLineCount();
        doc->getParagraph(15)->makeDirtyForLayout();
        doc->compose();
        EXPECT_EQ(doc->getParagraph(15)->getLineCount(), lines);
    }
}
