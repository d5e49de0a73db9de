// Finding a text and replacing all its occurrences in a range.

#include "CommandTestSupport.h"

#include "engine/items/FTTab.h"

#include <random>

namespace {

// Counts the replacements as the Markdown editor's Replace All does.
class CountingControl : public FormattedText {
public:
    int replaced = 0;
    void replaceAll(const QString& findText, const QString& replacement, const FTInsertionOffset& start,
                    const FTInsertionOffset& end) override {
        replaced = replaceOccurrences(findText, replacement, start, end);
    }
};

FTInsertionOffset none() {
    FTInsertionOffset position;
    position.clear();
    return position;
}

} // namespace

class SearchTest : public CommandTest {
protected:
    // The match as "paragraph:start-end", or "none".
    QString find(const QString& text, const FTInsertionOffset& start, const FTInsertionOffset& end) {
        FTInsertionOffset foundStart = at(9, 9);
        FTInsertionOffset foundEnd = at(9, 9);
        if (!control->search(text, start, end, foundStart, foundEnd)) {
            EXPECT_FALSE(foundStart.isSet());
            EXPECT_FALSE(foundEnd.isSet());
            return QStringLiteral("none");
        }
        EXPECT_EQ(foundStart.paragraph, foundEnd.paragraph);
        return QStringLiteral("%1:%2-%3")
            .arg(foundStart.paragraph)
            .arg(foundStart.offset)
            .arg(foundEnd.offset);
    }
};

TEST_F(SearchTest, FindsTheFirstMatchWithinOneParagraphIgnoringCase) {
    load(QStringLiteral("the cat sat\ron the mat\rlast Word"));
    EXPECT_EQ(find(QStringLiteral("word"), none(), none()), QStringLiteral("2:5-9"));
    EXPECT_EQ(find(QStringLiteral("AT"), none(), none()), QStringLiteral("0:5-7"));
    EXPECT_EQ(find(QStringLiteral("sat\ron"), none(), none()), QStringLiteral("none"));
    EXPECT_EQ(find(QStringLiteral("sat on"), none(), none()), QStringLiteral("none"));
    EXPECT_EQ(find(QString(), none(), none()), QStringLiteral("none"));
    // From inside a paragraph: earlier matches there are skipped, later paragraphs searched whole.
    EXPECT_EQ(find(QStringLiteral("the"), at(0, 1), none()), QStringLiteral("1:3-6"));
    EXPECT_EQ(find(QStringLiteral("at"), at(0, 6), none()), QStringLiteral("0:9-11"));
    // A match must end by the end bound.
    EXPECT_EQ(find(QStringLiteral("mat"), none(), at(1, 9)), QStringLiteral("none"));
    EXPECT_EQ(find(QStringLiteral("mat"), none(), at(1, 10)), QStringLiteral("1:7-10"));
}

TEST_F(SearchTest, AnEmptyRangeLeavesTheFoundPositionsAlone) {
    load(QStringLiteral("abc"));
    FTInsertionOffset foundStart = at(0, 1);
    FTInsertionOffset foundEnd = at(0, 2);
    EXPECT_FALSE(control->search(QStringLiteral("b"), at(0, 2), at(0, 2), foundStart, foundEnd));
    EXPECT_EQ(foundStart, at(0, 1));
    EXPECT_EQ(foundEnd, at(0, 2));
    EXPECT_FALSE(doc().isSelected());
}

TEST_F(SearchTest, ReplaceAllReplacesEachOccurrenceTheRangeHeldOnce) {
    struct Case {
        const char* text;
        const char* find;
        const char* replacement;
        QStringList expected;
        int count;
    };
    const Case cases[] = {
        {"abb", "ab", "xa", {QStringLiteral("xab")}, 1},
        {"a-a a", "a", "ba", {QStringLiteral("ba-ba ba")}, 3},
        {"Foo foo FOO", "foo", "bar", {QStringLiteral("bar bar bar")}, 3},
        {"one\rtwo one", "one", "1", {QStringLiteral("1"), QStringLiteral("two 1")}, 2},
        {"a-b--c", "-", "", {QStringLiteral("abc")}, 3},
        {"xxxx", "xx", "", {QString()}, 2},
        {"a,b,c", ",", "\r", {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, 2},
        {"a,b\rc,d",
         ",",
         ";\r;",
         {QStringLiteral("a;"), QStringLiteral(";b"), QStringLiteral("c;"), QStringLiteral(";d")},
         2},
        {"nothing here", "zz", "y", {QStringLiteral("nothing here")}, 0},
        {"empty find", "", "y", {QStringLiteral("empty find")}, 0},
    };
    for (const Case& c : cases) {
        CountingControl counting;
        openLike(counting, measurer);
        counting.setText(QString::fromUtf8(c.text));
        counting.replaceAll(QString::fromUtf8(c.find), QString::fromUtf8(c.replacement), none(), none());
        QStringList result;
        for (int i = 0; i < counting.getDoc()->getParagraphCount(); ++i)
            result << counting.getDoc()->getParagraph(i)->getText(false);
        EXPECT_EQ(result, c.expected) << c.text << " / " << c.find;
        EXPECT_EQ(counting.replaced, c.count) << c.text << " / " << c.find;
    }
}

TEST_F(SearchTest, ReplaceAllKeepsToTheRangeAsItsEndMoves) {
    // The end stays before the last "a" while earlier replacements lengthen the paragraph.
    load(QStringLiteral("a a a a"));
    control->replaceAll(QStringLiteral("a"), QStringLiteral("bbb"), at(0, 2), at(0, 5));
    EXPECT_EQ(texts(), QStringList{QStringLiteral("a bbb bbb a")});

    // A replacement that splits paragraphs carries the end bound along to the later paragraph.
    load(QStringLiteral("x1x\rx2x"));
    control->replaceAll(QStringLiteral("x"), QStringLiteral("\r"), none(), at(1, 2));
    EXPECT_EQ(texts(),
              (QStringList{QString(), QStringLiteral("1"), QString(), QString(), QStringLiteral("2x")}));

    load(QStringLiteral("x1x\rx2x"));
    control->replaceAll(QStringLiteral("x"), QStringLiteral("y\ry"), none(), at(1, 2));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("y"), QStringLiteral("y1y"), QStringLiteral("y"),
                                    QStringLiteral("y"), QStringLiteral("y2x")}));
}

TEST_F(SearchTest, ReplaceAllLeavesUndoAndTextChangedToItsCaller) {
    load(QStringLiteral("one two one"));
    control->replaceAll(QStringLiteral("one"), QStringLiteral("1"), none(), none());
    EXPECT_EQ(texts(), QStringList{QStringLiteral("1 two 1")});
    EXPECT_FALSE(undo().isUndoable());
    EXPECT_EQ(owner.count(QStringLiteral("TextChanged")), 0);
    // The caret passes every replacement: the owner hears of one move, to the last.
    EXPECT_EQ(owner.count(QStringLiteral("InsertionPointChanged")), 1);
    EXPECT_FALSE(doc().isSelected());
    EXPECT_EQ(doc().getInsertionOffset(), at(0, 7));

    // Selections refused: the occurrences are replaced all the same.
    control->setInhibitSelections(true);
    control->replaceAll(QStringLiteral("two"), QStringLiteral("2"), none(), none());
    EXPECT_EQ(texts(), QStringList{QStringLiteral("1 2 1")});
}

namespace {

// Replace All as its steps are written, searching each paragraph's text anew for every occurrence and
// composing the document after each replacement: what replacing all at once must give.
void replaceOneAfterAnother(FormattedText& control, const QString& find, const QString& replacement,
                            const FTInsertionOffset& start, const FTInsertionOffset& end) {
    FTDocument& doc = *control.getDoc();
    const int last = doc.getParagraphCount() - 1;
    const FTInsertionOffset from = start.isSet() ? start : FTInsertionOffset(&doc, 0, 0, false);
    const FTInsertionOffset to =
        end.isSet() ? end : FTInsertionOffset(&doc, last, doc.getParagraph(last)->getLength(), false);
    const int n = static_cast<int>(find.size());
    int endParagraph = to.paragraph;
    int endOffset = to.offset;
    int i = from.paragraph;
    int searchFrom = from.offset;
    while (i <= endParagraph) {
        const int p = static_cast<int>(
            doc.getParagraph(i)->getText(true).indexOf(find, searchFrom, Qt::CaseInsensitive));
        if (p < 0 || (i == endParagraph && p + n > endOffset)) {
            ++i;
            searchFrom = 0;
            continue;
        }
        doc.selectSegment(FTInsertionOffset(&doc, i, p, false), FTInsertionOffset(&doc, i, p + n, false));
        doc.deleteSelected();
        doc.insertString(replacement, nullptr);
        const FTInsertionOffset after = doc.getInsertionOffset();
        if (i == endParagraph)
            endOffset = after.offset + (endOffset - (p + n));
        endParagraph += after.paragraph - i;
        i = after.paragraph;
        searchFrom = after.offset;
    }
    control.update(true, true);
}

} // namespace

TEST_F(SearchTest, ReplaceAllGivesWhatReplacingOneOccurrenceAfterAnotherGives) {
    // Runs of several looks (bold, italic, another font, a link), tabs, occurrences inside runs, across
    // their ends, at the ends of paragraphs, next to one another, and many in one paragraph.
    auto styled = [](FormattedText& c) {
        c.selectSegment(0, 4, 0, 9);
        c.changeBoldStyle();
        c.selectSegment(0, 12, 0, 20);
        c.changeItalicStyle();
        c.selectSegment(1, 0, 1, 6);
        c.changeFont(QStringLiteral("Liberation Serif"));
        c.selectSegment(1, 10, 1, 16);
        c.changeHyperLink(QStringLiteral("http://example.org/"), false);
        c.selectSegment(2, 2, 2, 30);
        c.changeUnderlineStyle();
        c.deselectAll();
    };
    const QString text = QStringLiteral("abababab cat ab\tab xab\r"
                                        "catab abab catcat ab\r"
                                        "ab") +
                         QStringLiteral(" ab cat").repeated(60) + QStringLiteral("\rlast ab");
    struct Case {
        const char* find;
        const char* replacement;
        int startParagraph, startOffset, endParagraph, endOffset; // -1: no bound
    };
    const Case cases[] = {
        {"ab", "x", -1, 0, -1, 0},     {"AB", "longer text", -1, 0, -1, 0}, {"ab", "", -1, 0, -1, 0},
        {"cat", "c\tt", -1, 0, -1, 0}, {"ab", "a\rb", -1, 0, -1, 0},        {"b c", "B-C", -1, 0, -1, 0},
        {"ba", "ab", 0, 3, 2, 40},     {"cat", "dog", 1, 2, 1, 15},         {"t ab", "", -1, 0, -1, 0},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.find) + " by " + c.replacement;
        CountingControl all;
        CountingControl each;
        for (FormattedText* one : {static_cast<FormattedText*>(&all), static_cast<FormattedText*>(&each)}) {
            openLike(*one, measurer);
            one->setText(text);
            styled(*one);
        }
        ASSERT_EQ(all.getDoc()->getXML(), each.getDoc()->getXML());
        auto bound = [](FormattedText& one, int paragraph, int offset) {
            FTInsertionOffset position;
            position.clear();
            return paragraph < 0 ? position : one.getDoc()->newInsertionOffset(paragraph, offset);
        };
        all.replaceAll(QString::fromUtf8(c.find), QString::fromUtf8(c.replacement),
                       bound(all, c.startParagraph, c.startOffset), bound(all, c.endParagraph, c.endOffset));
        replaceOneAfterAnother(each, QString::fromUtf8(c.find), QString::fromUtf8(c.replacement),
                               bound(each, c.startParagraph, c.startOffset),
                               bound(each, c.endParagraph, c.endOffset));
        EXPECT_GT(all.replaced, 0) << name;
        EXPECT_EQ(all.getDoc()->getXML(), each.getDoc()->getXML()) << name;
        EXPECT_EQ(all.getDoc()->getInsertionOffset(), each.getDoc()->getInsertionOffset()) << name;
        EXPECT_FALSE(all.getDoc()->isSelected()) << name;
    }
}

// Occurrences at the ends of runs (a paragraph that begins with the word, a word after a tab, a word that
// ends a run or opens one after another run, a link's ends, a word after a link, a run that is the word
// alone, a word right after one whose text the run before took): the paragraph comes out as replacing one
// occurrence after another leaves it.
TEST_F(SearchTest, ReplaceAllAtTheEndsOfRunsGivesWhatReplacingOneAfterAnotherGives) {
    const QString text = QStringLiteral("ab plain ab\r"
                                        "\tab after a tab\r"
                                        "cd ab cd ab\r"
                                        "ab link\r"
                                        "x ab\r"
                                        "cd abab\r"
                                        "cd abcd ab\r"
                                        "xyabcd\r"
                                        "cd ababcd");
    auto styled = [](FormattedText& c) {
        c.selectSegment(2, 5, 2, 11);
        c.changeBoldStyle();
        c.selectSegment(3, 0, 3, 4);
        c.changeHyperLink(QStringLiteral("http://example.org/"), false);
        c.selectSegment(4, 2, 4, 4);
        c.changeBoldStyle();
        c.selectSegment(5, 5, 5, 7);
        c.changeItalicStyle();
        c.selectSegment(6, 3, 6, 7);
        c.changeItalicStyle();
        c.selectSegment(7, 0, 7, 2);
        c.changeHyperLink(QStringLiteral("http://example.org/"), false);
        c.selectSegment(8, 3, 8, 9);
        c.changeItalicStyle();
        c.deselectAll();
    };
    const std::pair<const char*, const char*> cases[] = {{"ab", "XY"}, {"AB", "longer"}, {"ab", ""}};
    for (const auto& [find, replacement] : cases) {
        const std::string name = std::string(find) + " by " + replacement;
        CountingControl all;
        CountingControl each;
        for (FormattedText* one : {static_cast<FormattedText*>(&all), static_cast<FormattedText*>(&each)}) {
            openLike(*one, measurer);
            one->setText(text);
            styled(*one);
        }
        all.replaceAll(QString::fromUtf8(find), QString::fromUtf8(replacement), none(), none());
        replaceOneAfterAnother(each, QString::fromUtf8(find), QString::fromUtf8(replacement), none(), none());
        EXPECT_EQ(all.replaced, 15) << name;
        EXPECT_EQ(all.getDoc()->getXML(), each.getDoc()->getXML()) << name;
        EXPECT_EQ(all.getDoc()->getInsertionOffset(), each.getDoc()->getInsertionOffset()) << name;
    }
}

// Random paragraphs of the word, its pieces, blanks and tabs, with random stretches bold, italic or linked:
// whatever shape the runs take around the occurrences, Replace All leaves what replacing one occurrence after
// another leaves.
TEST_F(SearchTest, ReplaceAllOverRandomRunsGivesWhatReplacingOneAfterAnotherGives) {
    std::mt19937 random(59);
    const QString pieces[] = {QStringLiteral("ab"), QStringLiteral("a"),  QStringLiteral("b"),
                              QStringLiteral(" "),  QStringLiteral("cd"), QStringLiteral("\t")};
    const std::pair<const char*, const char*> cases[] = {{"ab", "x"}, {"ab", ""}, {"ab", "longer"}};
    for (int round = 0; round < 25; ++round) {
        QString text;
        for (int paragraph = 0; paragraph < 3; ++paragraph) {
            if (paragraph > 0)
                text += QLatin1Char('\r');
            const int count = 4 + static_cast<int>(random() % 12);
            for (int i = 0; i < count; ++i)
                text += pieces[random() % std::size(pieces)];
        }
        struct Look {
            int paragraph, from, to, kind;
        };
        std::vector<Look> looks;
        const QStringList paragraphs = text.split(QLatin1Char('\r'));
        for (int k = 0; k < 4; ++k) {
            const int paragraph = static_cast<int>(random() % 3);
            const int size = static_cast<int>(paragraphs[paragraph].size());
            const int from = static_cast<int>(random() % static_cast<unsigned>(size));
            const int to = from + 1 + static_cast<int>(random() % static_cast<unsigned>(size - from));
            looks.push_back({paragraph, from, to, static_cast<int>(random() % 3)});
        }
        for (const auto& [find, replacement] : cases) {
            const std::string name = "round " + std::to_string(round) + ", " + find + " by " + replacement;
            CountingControl all;
            CountingControl each;
            for (FormattedText* one :
                 {static_cast<FormattedText*>(&all), static_cast<FormattedText*>(&each)}) {
                openLike(*one, measurer);
                one->setText(text);
                for (const Look& look : looks) {
                    one->selectSegment(look.paragraph, look.from, look.paragraph, look.to);
                    if (look.kind == 0)
                        one->changeBoldStyle();
                    else if (look.kind == 1)
                        one->changeItalicStyle();
                    else
                        one->changeHyperLink(QStringLiteral("http://example.org/"), false);
                }
                one->deselectAll();
            }
            const QString before = all.getDoc()->getXML();
            ASSERT_EQ(before, each.getDoc()->getXML()) << name;
            all.getUndoManager()->clear();
            const int count = all.replaceAllRecorded(QString::fromUtf8(find), QString::fromUtf8(replacement),
                                                     none(), none(), QStringLiteral("Replace All"));
            replaceOneAfterAnother(each, QString::fromUtf8(find), QString::fromUtf8(replacement), none(),
                                   none());
            const QString after = each.getDoc()->getXML();
            EXPECT_EQ(all.getDoc()->getXML(), after) << name << ": " << text.toStdString();
            EXPECT_EQ(all.getDoc()->getInsertionOffset(), each.getDoc()->getInsertionOffset()) << name;
            if (count == 0)
                continue;
            // The step gives back the paragraphs as they were, pictures, markers and links included.
            all.getUndoManager()->undo();
            EXPECT_EQ(all.getDoc()->getXML(), before) << name << ", undo";
            all.getUndoManager()->redo();
            EXPECT_EQ(all.getDoc()->getXML(), after) << name << ", redo";
        }
    }
}

namespace {

// A paragraph's look as an author makes it: stretches bold, in a code font, linked (to two targets, so that
// links stand side by side), pictures and markers between characters.
struct Look {
    enum Kind { Bold, Code, Link, OtherLink, Picture, Marker };
    int paragraph, from, to;
    Kind kind;
};

void applyLooks(FormattedText& control, const std::vector<Look>& looks) {
    FTDocument& doc = *control.getDoc();
    for (const Look& look : looks) {
        switch (look.kind) {
        case Look::Bold:
            control.selectSegment(look.paragraph, look.from, look.paragraph, look.to);
            control.changeBoldStyle();
            break;
        case Look::Code:
            control.selectSegment(look.paragraph, look.from, look.paragraph, look.to);
            control.changeFont(QStringLiteral("Liberation Mono"));
            break;
        case Look::Link:
        case Look::OtherLink:
            control.selectSegment(look.paragraph, look.from, look.paragraph, look.to);
            control.changeHyperLink(look.kind == Look::Link ? QStringLiteral("http://example.org/")
                                                            : QStringLiteral("http://example.net/"),
                                    false);
            break;
        case Look::Picture:
        case Look::Marker: {
            control.deselectAll();
            const int length = doc.getParagraph(look.paragraph)->getLength();
            doc.setInsertionPoint(look.paragraph, std::min(look.from, length), false);
            if (look.kind == Look::Picture) {
                QImage picture(6, 6, QImage::Format_RGB32);
                picture.fill(Qt::red);
                doc.insertPicture(picture);
            } else {
                doc.insertObject(std::make_shared<FTMarker>(&control, 1));
            }
            break;
        }
        }
    }
    control.deselectAll();
    control.update(true, true);
}

} // namespace

// Every shape a word takes in Markdown (plain, a code span, bold, a link, the word alone in its run,
// opening or ending a link with text, a tab or the paragraph's end behind it, right after a link, code, a
// picture or a marker, twice side by side, at the paragraph's start and end), replaced by a text or by one
// holding paragraph ends (first, last, alone, two in a row): Replace All gives what replacing one occurrence
// after another gives, leaves the caret there and nothing selected, is one undo step, and its undo and redo
// bring back the document before and after, round after round.
TEST_F(SearchTest, ReplaceAllInEveryShapeOfRunGivesWhatReplacingOneAfterAnotherGivesAndUndoes) {
    struct Shape {
        const char* name;
        const char* text;
        std::vector<Look> looks;
    };
    const Shape shapes[] = {
        {"plain, at the start and the end", "ab, xab ab abx ab", {}},
        {"code span", "use ab here, ab", {{0, 4, 6, Look::Code}, {0, 13, 15, Look::Code}}},
        {"bold", "ab **ab** xab", {{0, 3, 5, Look::Bold}}},
        {"link", "see ab and abc", {{0, 4, 6, Look::Link}, {0, 11, 14, Look::Link}}},
        {"link ends with it", "see cab now", {{0, 4, 7, Look::Link}}},
        {"link ends with it at a tab", "cab\tab", {{0, 0, 3, Look::Link}}},
        {"link ends with it and the paragraph", "ab cab", {{0, 3, 6, Look::Link}}},
        {"after a link", "go ab ab", {{0, 0, 2, Look::Link}, {0, 3, 4, Look::Code}}},
        {"two links side by side", "ab ab", {{0, 0, 2, Look::Link}, {0, 3, 5, Look::OtherLink}}},
        {"twice after code", "xabab abab", {{0, 0, 1, Look::Code}, {0, 6, 8, Look::Code}}},
        {"twice after a link", "xababab", {{0, 0, 1, Look::Link}}},
        {"after a picture", "abab ab", {{0, 0, 0, Look::Picture}, {0, 4, 4, Look::Picture}}},
        {"after a marker", "abab ab", {{0, 0, 0, Look::Marker}, {0, 5, 5, Look::Marker}}},
        {"picture ends it", "ab", {{0, 2, 2, Look::Picture}}},
        {"whole runs after tabs", "\tab\tab\t", {{0, 1, 3, Look::Bold}, {0, 4, 6, Look::Code}}},
        {"across runs", "a b ab ab", {{0, 0, 1, Look::Bold}, {0, 5, 8, Look::Link}}},
        {"inside one link", "ab cd ab cd ab cd", {{0, 0, 17, Look::Link}}},
        {"code and bold between",
         "x ab y ab z ab",
         {{0, 0, 1, Look::Code}, {0, 5, 7, Look::Bold}, {0, 10, 14, Look::Code}}},
    };
    const std::pair<const char*, const char*> cases[] = {
        {"ab", "XY"},  {"ab", ""},    {"AB", "longer"}, {"b a", "-"},     {"ab", "X\rY"},
        {"ab", "\rY"}, {"ab", "X\r"}, {"ab", "\r"},     {"ab", "X\r\rY"}, {"b a", "\n\t-\r\n"}};
    for (const Shape& shape : shapes) {
        for (const auto& [find, replacement] : cases) {
            const std::string name = std::string(shape.name) + ", " + find + " by " + replacement;
            CountingControl all;
            CountingControl each;
            for (FormattedText* one :
                 {static_cast<FormattedText*>(&all), static_cast<FormattedText*>(&each)}) {
                openLike(*one, measurer);
                one->setAllowPictures(true);
                one->setText(QString::fromUtf8(shape.text));
                applyLooks(*one, shape.looks);
            }
            const QString before = all.getDoc()->getXML();
            const QString beforeText = all.getDoc()->getText();
            ASSERT_EQ(before, each.getDoc()->getXML()) << name;
            all.getUndoManager()->clear();
            const int count = all.replaceAllRecorded(QString::fromUtf8(find), QString::fromUtf8(replacement),
                                                     none(), none(), QStringLiteral("Replace All"));
            replaceOneAfterAnother(each, QString::fromUtf8(find), QString::fromUtf8(replacement), none(),
                                   none());
            const QString after = each.getDoc()->getXML();
            EXPECT_EQ(all.getDoc()->getXML(), after) << name;
            EXPECT_EQ(all.getDoc()->getInsertionOffset(), each.getDoc()->getInsertionOffset()) << name;
            EXPECT_FALSE(all.getDoc()->isSelected()) << name;
            if (count == 0)
                continue;
            // The step keeps the paragraphs themselves: undoing and redoing bring back the runs as they
            // stood, those that markers parted included (the engine XML writes the runs on each side).
            for (int round = 0; round < 2; ++round) {
                ASSERT_TRUE(all.getUndoManager()->isUndoable()) << name;
                all.getUndoManager()->undo();
                EXPECT_EQ(all.getDoc()->getXML(), before) << name << ", undo " << round;
                EXPECT_EQ(all.getDoc()->getText(), beforeText) << name << ", undo " << round;
                all.getUndoManager()->redo();
                EXPECT_EQ(all.getDoc()->getXML(), after) << name << ", redo " << round;
                EXPECT_EQ(all.getDoc()->getText(), each.getDoc()->getText()) << name << ", redo " << round;
            }
        }
    }
}

// Random paragraphs of the word, its pieces, blanks and tabs, with random stretches bold, in code, linked
// to one of two targets, and pictures and markers put between characters.
TEST_F(SearchTest, ReplaceAllOverRandomItemsGivesWhatReplacingOneAfterAnotherGives) {
    std::mt19937 random(65);
    const QString pieces[] = {QStringLiteral("ab"), QStringLiteral("a"),  QStringLiteral("b"),
                              QStringLiteral(" "),  QStringLiteral("cd"), QStringLiteral("\t")};
    const std::pair<const char*, const char*> cases[] = {
        {"ab", "x"},  {"ab", ""},     {"ab", "longer"}, {"b a", "y"},    {"b\ta", "z"},   {"ab", "\tz"},
        {"b", "z\t"}, {"ab", "x\ry"}, {"ab", "\r"},     {"ab", "\tz\r"}, {"b a", "\r-\r"}};
    for (int round = 0; round < 60; ++round) {
        QString text;
        for (int paragraph = 0; paragraph < 2; ++paragraph) {
            if (paragraph > 0)
                text += QLatin1Char('\r');
            // Now and then a longer paragraph, where occurrences far apart are replaced in pieces of it.
            const int count = (round % 4 == 3 ? 30 : 4) + static_cast<int>(random() % 14);
            for (int i = 0; i < count; ++i)
                text += pieces[random() % std::size(pieces)];
        }
        std::vector<Look> looks;
        const QStringList paragraphs = text.split(QLatin1Char('\r'));
        for (int k = 0; k < 7; ++k) {
            const int paragraph = static_cast<int>(random() % 2);
            const int size = static_cast<int>(paragraphs[paragraph].size());
            const int from = static_cast<int>(random() % static_cast<unsigned>(size));
            const int to = from + 1 +
                           static_cast<int>(random() % static_cast<unsigned>(
                                                           std::min(size - from, round % 4 == 3 ? 12 : 4)));
            looks.push_back({paragraph, from, to, static_cast<Look::Kind>(random() % 6)});
        }
        for (const auto& [find, replacement] : cases) {
            const std::string name = "round " + std::to_string(round) + ", " + find + " by " + replacement;
            CountingControl all;
            CountingControl each;
            for (FormattedText* one :
                 {static_cast<FormattedText*>(&all), static_cast<FormattedText*>(&each)}) {
                openLike(*one, measurer);
                one->setAllowPictures(true);
                one->setText(text);
                applyLooks(*one, looks);
            }
            const QString before = all.getDoc()->getXML();
            ASSERT_EQ(before, each.getDoc()->getXML()) << name;
            all.getUndoManager()->clear();
            const int count = all.replaceAllRecorded(QString::fromUtf8(find), QString::fromUtf8(replacement),
                                                     none(), none(), QStringLiteral("Replace All"));
            replaceOneAfterAnother(each, QString::fromUtf8(find), QString::fromUtf8(replacement), none(),
                                   none());
            const QString after = each.getDoc()->getXML();
            EXPECT_EQ(all.getDoc()->getXML(), after) << name << ": " << text.toStdString();
            EXPECT_EQ(all.getDoc()->getInsertionOffset(), each.getDoc()->getInsertionOffset()) << name;
            if (count == 0)
                continue;
            // The step gives back the paragraphs as they were, pictures, markers and links included.
            all.getUndoManager()->undo();
            EXPECT_EQ(all.getDoc()->getXML(), before) << name << ", undo";
            all.getUndoManager()->redo();
            EXPECT_EQ(all.getDoc()->getXML(), after) << name << ", redo";
        }
    }
}
