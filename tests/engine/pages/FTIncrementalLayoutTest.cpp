#include "PagesTestSupport.h"

#include "../layout/LayoutTestSupport.h"

#include "engine/foundation/FTExceptions.h"
#include "engine/items/FTTab.h"

#include <QRandomGenerator>

// Composition after an edit redoes only what the edit can have changed, and gives what composing
// everything afresh gives: the lines of an edited paragraph, and in page view the page of every line.

namespace {

QString words(int count) {
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QString(3 + i % 4, QChar('a' + i % 26));
    return list.join(QLatin1Char(' '));
}

class IncrementalLayoutTest : public PagesTest {
protected:
    // A text column of 100 pixels: ten characters a line.
    void useNarrowColumn() {
        doc->setPageSize(100.0 / 72.0, 11.0);
        doc->setMargins(0.0, 0.0, 0.0, 0.0);
    }
    void putCaret(int paragraphIndex, int offset) { doc->setInsertionPoint(paragraphIndex, offset, false); }
    std::vector<const FTLine*> linePointers(int paragraphIndex) {
        std::vector<const FTLine*> out;
        for (int i = 0; i < paragraph(paragraphIndex).getLineCount(); ++i)
            out.push_back(paragraph(paragraphIndex).getLine(i));
        return out;
    }
    // (paragraph offset, length) of every line of the paragraph.
    static std::vector<std::pair<int, int>> spans(const FTParagraph& p) {
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < p.getLineCount(); ++i)
            out.emplace_back(p.getLine(i)->getParagraphOffset(), p.getLine(i)->getLength());
        return out;
    }
    // The lines a composition of the whole paragraph gives.
    std::vector<std::pair<int, int>> freshSpans(const FTParagraph& p) {
        auto fresh = p.clone();
        fresh->setAbsoluteIndex(-1);
        fresh->composeLines();
        return spans(*fresh);
    }
    ::testing::AssertionResult linesAsComposedAfresh() {
        for (int i = 0; i < doc->getParagraphCount(); ++i) {
            if (paragraph(i).isDirty())
                return ::testing::AssertionFailure() << "paragraph " << i << " is still dirty";
            if (auto covered = linesCoverParagraph(paragraph(i)); !covered)
                return covered << " (paragraph " << i << ")";
            if (spans(paragraph(i)) != freshSpans(paragraph(i)))
                return ::testing::AssertionFailure()
                       << "paragraph " << i << " \"" << paragraph(i).getText(false).toStdString()
                       << "\" has other lines than a fresh composition gives";
        }
        return ::testing::AssertionSuccess();
    }
};

// Every editing road of the document leaves the paragraph's lines in front of the line before the
// change as they were, and the lines come out as a full composition makes them.
TEST_F(IncrementalLayoutTest, EditsKeepTheLinesInFrontOfTheChange) {
    useNarrowColumn();
    struct Case {
        const char* name;
        std::function<void(FTDocument&, int)> edit; // given the offset of the change in paragraph 0
    };
    // Text typed at the offset of the change.
    const auto typed = [](QString text) {
        return [text](FTDocument& d, int at) {
            d.setInsertionPoint(0, at, false);
            d.insertString(text, nullptr);
        };
    };
    const Case cases[] = {
        {"typing", typed(QStringLiteral("xyz q"))},
        {"typing a tab", typed(QStringLiteral("\t"))},
        {"Backspace",
         [](FTDocument& d, int at) {
             d.setInsertionPoint(0, at + 1, false);
             FTParagraphPtr removed;
             d.deleteCharacter(false, removed);
         }},
        {"Delete",
         [](FTDocument& d, int at) {
             d.setInsertionPoint(0, at, false);
             FTParagraphPtr removed;
             d.deleteCharacter(true, removed);
         }},
        {"deleting a selection",
         [](FTDocument& d, int at) {
             d.setSelectionRange(0, at, 0, at + 12);
             d.deleteSelected();
         }},
        {"typing over a selection",
         [](FTDocument& d, int at) {
             d.setSelectionRange(0, at, 0, at + 7);
             d.insertString(QStringLiteral("w"), nullptr);
         }},
        {"a picture",
         [this](FTDocument& d, int at) {
             d.setInsertionPoint(0, at, false);
             d.insertPicture(picture(30, 8));
         }},
        {"an object",
         [this](FTDocument& d, int at) {
             d.setInsertionPoint(0, at, false);
             d.insertObject(std::make_shared<FTTab>(&control, true));
         }},
        {"a Return", typed(QStringLiteral("\r"))},
        {"two edits before one composition",
         [](FTDocument& d, int at) {
             d.setInsertionPoint(0, at + 20, false);
             d.insertString(QStringLiteral("late"), nullptr);
             d.setInsertionPoint(0, at, false);
             d.insertString(QStringLiteral("early "), nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setParagraphs({words(40), QStringLiteral("tail")});
        useNarrowColumn();
        doc->markAllParagraphsDirty();
        doc->compose();
        ASSERT_GE(paragraph(0).getLineCount(), 12);
        const auto before = linePointers(0);
        // Inside line 6: lines 0 to 4 stay.
        const int at = paragraph(0).getLine(6)->getParagraphOffset() + 1;
        c.edit(*doc, at);
        doc->compose();
        const auto after = linePointers(0);
        ASSERT_GE(after.size(), 5u);
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(after[i], before[i]) << "line " << i << " was broken again";
        EXPECT_TRUE(linesAsComposedAfresh());
    }
}

// Below an edit, once a new line starts where an old one did (moved by what the edit added or
// took away), that line and every later one are taken over as they were.
TEST_F(IncrementalLayoutTest, LinesBelowAnEditAreTakenOverOnceTheBreaksMeetAgain) {
    for (const bool typing : {true, false}) {
        SCOPED_TRACE(typing ? "typing" : "Delete");
        setParagraphs({words(80)});
        useNarrowColumn();
        doc->markAllParagraphsDirty();
        doc->compose();
        const auto before = linePointers(0);
        ASSERT_GE(before.size(), 30u);
        putCaret(0, paragraph(0).getLine(10)->getParagraphOffset() + 1);
        if (typing) {
            doc->insertString(QStringLiteral("x"), nullptr);
        } else {
            FTParagraphPtr removed;
            doc->deleteCharacter(true, removed);
        }
        doc->compose();
        EXPECT_TRUE(linesAsComposedAfresh());
        const auto after = linePointers(0);
        EXPECT_EQ(after.back(), before.back()) << "the last line was broken again";
        const auto taken = std::count_if(after.begin() + 11, after.end(), [&](const FTLine* line) {
            return std::find(before.begin(), before.end(), line) != before.end();
        });
        EXPECT_GT(taken, 10);
    }
}

// Joining two paragraphs keeps the lines of the first in front of its end.
TEST_F(IncrementalLayoutTest, JoiningKeepsTheLinesOfTheFirstParagraph) {
    setParagraphs({words(30), words(10)});
    useNarrowColumn();
    doc->markAllParagraphsDirty();
    doc->compose();
    const auto before = linePointers(0);
    ASSERT_GE(before.size(), 4u);
    putCaret(1, 0);
    FTParagraphPtr removed;
    ASSERT_TRUE(doc->deleteCharacter(false, removed));
    doc->compose();
    const auto after = linePointers(0);
    for (size_t i = 0; i + 2 < before.size(); ++i)
        EXPECT_EQ(after[i], before[i]) << "line " << i << " was broken again";
    EXPECT_TRUE(linesAsComposedAfresh());
}

// A change that does not say where it happened breaks every line again, also when an edit that
// does say so follows it before the composition.
TEST_F(IncrementalLayoutTest, AnUnplacedChangeBreaksEveryLine) {
    setParagraphs({words(40)});
    useNarrowColumn();
    doc->markAllParagraphsDirty();
    doc->compose();
    const auto before = linePointers(0);
    paragraph(0).changeSize(5, 9, 20);
    putCaret(0, paragraph(0).getLine(8)->getParagraphOffset());
    doc->insertString(QStringLiteral("k"), nullptr);
    EXPECT_EQ(paragraph(0).getComposeLinesHint(), -1);
    doc->compose();
    EXPECT_NE(paragraph(0).getLine(0), before[0]);
    EXPECT_TRUE(linesAsComposedAfresh());
}

// Deleting a character outside the basic plane (two UTF-16 units) recomposes its paragraph.
TEST_F(IncrementalLayoutTest, DeletingASurrogatePairRecomposes) {
    for (const bool forward : {false, true}) {
        SCOPED_TRACE(forward ? "Delete" : "Backspace");
        setParagraphs({QStringLiteral("aaaa bbbb \U0001F600cc dddd eeee")});
        useNarrowColumn();
        doc->markAllParagraphsDirty();
        doc->compose();
        putCaret(0, forward ? 10 : 12);
        FTParagraphPtr removed;
        doc->deleteCharacter(forward, removed);
        EXPECT_TRUE(paragraph(0).isDirty());
        doc->compose();
        EXPECT_EQ(paragraph(0).getText(false), QStringLiteral("aaaa bbbb cc dddd eeee"));
        EXPECT_TRUE(linesAsComposedAfresh());
    }
}

// Widths that do not add up: letters of several widths, wider in bold and larger sizes, an arrow and
// a trade mark narrower before a blank than alone, CJK characters twice as wide as a letter, and a
// surrogate pair measured as one character.
class UnevenMeasurer : public FixedWidthMeasurer {
public:
    double width(const QString& text, const FTFontDescription& font, double scale) const override {
        double w = 0.0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            double a = 9.0;
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                a = 18.0;
                ++i;
            } else if (c == QLatin1Char(' ') || c == QLatin1Char('i') || c == QLatin1Char('l')) {
                a = 4.0;
            } else if (c == QLatin1Char('m') || c == QLatin1Char('w')) {
                a = 14.0;
            } else if (c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff) {
                a = 20.0;
            } else if (c == QChar(0x2192) || c == QChar(0x2122)) {
                a = i + 1 < text.size() && text.at(i + 1) == QLatin1Char(' ') ? 6.0 : 13.0;
            }
            w += a * font.size / 10.0 + (font.bold ? 1.0 : 0.0);
        }
        return w * scale;
    }
};

// Typing at the start, in the middle and at the end of long paragraphs of mixed scripts and styles,
// a composition after each key: the lines below the keystroke, broken again until they meet the old
// ones, are those a fresh composition gives.
TEST_F(IncrementalLayoutTest, TypingInLongMixedParagraphsComposesAsAFreshComposition) {
    UnevenMeasurer uneven;
    control.measurer = &uneven;
    const QStringList specials = {QStringLiteral("\u2192"), QStringLiteral("\u2122"),
                                  QString::fromUcs4(U"\U0001F600", 1), QStringLiteral("\u6F22\u5B57")};
    const QStringList vocabulary = {QStringLiteral("lorem"),  QStringLiteral("ipsum"), QStringLiteral("dolor"),
                                    QStringLiteral("sit"),    QStringLiteral("amet"),  QStringLiteral("mellow"),
                                    QStringLiteral("window"), QStringLiteral("ill")};
    for (int kind = 0; kind <= specials.size(); ++kind) {
        // One special character after every few words, or all of them in turn (the last kind).
        QStringList list;
        for (int i = 0; i < 400; ++i)
            list << (i % 13 == 6 ? specials.at(kind < specials.size() ? kind : i / 13 % specials.size())
                                 : vocabulary.at(i % vocabulary.size()));
        const QString text = list.join(QLatin1Char(' '));
        for (const bool styled : {false, true}) {
            setParagraphs({QStringLiteral("Head"), text, QStringLiteral("The end.")});
            doc->setPageSize(300.0 / 72.0, 11.0);
            doc->setMargins(0.0, 0.0, 0.0, 0.0);
            if (styled) {
                paragraph(1).changeStyle(40, 400, StyleBold, true);
                paragraph(1).changeStyle(300, 700, StyleItalic, true);
                paragraph(1).changeStyle(900, 1000, StyleSuperscript, true);
            }
            doc->markAllParagraphsDirty();
            doc->compose();
            ASSERT_GT(paragraph(1).getLineCount(), 40);
            const int length = paragraph(1).getLength();
            for (const int at : {0, length / 2, length}) {
                SCOPED_TRACE(testing::Message() << "special " << kind << (styled ? ", styled" : "") << ", at " << at);
                putCaret(1, at);
                for (const QString& key : {QStringLiteral("w"), QStringLiteral(" "), specials.at(kind % specials.size()),
                                           QStringLiteral("i")}) {
                    doc->insertString(key, nullptr);
                    doc->compose();
                    ASSERT_TRUE(linesAsComposedAfresh()) << "after typing \"" << key.toStdString() << "\"";
                }
                for (int n = 0; n < 3; ++n) {
                    FTParagraphPtr removed;
                    doc->deleteCharacter(false, removed);
                    doc->compose();
                    ASSERT_TRUE(linesAsComposedAfresh()) << "after Backspace " << n;
                }
            }
        }
    }
}

// Random edits through the document's own roads, each followed by a composition: every paragraph's
// lines are those a fresh composition gives.
TEST_F(IncrementalLayoutTest, RandomEditsComposeAsAFreshComposition) {
    QRandomGenerator random(20261213);
    auto pick = [&](int low, int high) { return static_cast<int>(random.bounded(low, high + 1)); };
    const QString alphabet = QStringLiteral("abcdefg    ");
    for (int round = 0; round < 12; ++round) {
        QStringList texts;
        for (int i = 0; i < 3; ++i)
            texts << words(pick(0, 60));
        setParagraphs(texts);
        useNarrowColumn();
        doc->markAllParagraphsDirty();
        doc->compose();
        for (int step = 0; step < 40; ++step) {
            const int target = pick(0, doc->getParagraphCount() - 1);
            const int length = paragraph(target).getLength();
            const int at = pick(0, length);
            const int kind = pick(0, 8);
            QString text;
            for (int n = pick(1, 6); n > 0; --n)
                text += alphabet.at(pick(0, static_cast<int>(alphabet.size()) - 1));
            FTParagraphPtr removed;
            switch (kind) {
            case 0:
            case 1:
                putCaret(target, at);
                doc->insertString(text, nullptr);
                break;
            case 2:
                putCaret(target, at);
                doc->deleteCharacter(false, removed);
                break;
            case 3:
                putCaret(target, at);
                doc->deleteCharacter(true, removed);
                break;
            case 4:
                if (doc->getParagraphCount() < 6) {
                    putCaret(target, at);
                    doc->insertString(QStringLiteral("\r"), nullptr);
                }
                break;
            case 5:
                doc->setSelectionRange(target, at, target, std::min(at + pick(1, 15), length));
                doc->deleteSelected();
                break;
            case 6:
                // Two edits before one composition, the later one first in the text.
                putCaret(target, at);
                doc->insertString(text, nullptr);
                putCaret(target, at / 2);
                doc->insertString(QStringLiteral("\U0001F600"), nullptr);
                break;
            case 7:
                putCaret(target, at);
                doc->insertPicture(picture(pick(5, 25), 8));
                break;
            default:
                putCaret(target, at);
                doc->insertString(QStringLiteral("\t") + text, nullptr);
                break;
            }
            doc->compose();
            ASSERT_TRUE(linesAsComposedAfresh()) << "round " << round << " step " << step << " kind " << kind;
        }
    }
}

// ---- page view: the pages of an incremental placement are those of a placement from the start ----

class IncrementalPaginationTest : public IncrementalLayoutTest {
protected:
    // Page view with a text column 100 pixels wide and 100 high.
    void usePages() { usePageView(100.0, 100.0); }

    // The slices every paragraph gets when a copy of the document is composed and placed whole.
    std::vector<std::vector<SliceSpan>> placedFromTheStart() {
        PageTestControl other;
        other.measurer = &measurer;
        other.defaultFontSize = control.defaultFontSize;
        other.mode = PageViewMode;
        auto copy = doc->clone(&other);
        other.document = copy.get();
        copy->markAllParagraphsDirty();
        copy->markAllPagesDirty();
        copy->compose();
        std::vector<std::vector<SliceSpan>> out;
        for (int i = 0; i < copy->getParagraphCount(); ++i) {
            std::vector<SliceSpan> list;
            FTParagraph& p = *copy->getParagraph(i);
            for (int k = 0; k < p.getProxyItemCount(); ++k) {
                FTParagraphProxy* s = p.getProxyItem(k)->asProxy();
                list.push_back({s->getPage(), s->getLineStart(), s->getLineEnd(), s->getComposePosition()});
            }
            out.push_back(list);
        }
        copy.reset();
        return out;
    }
    ::testing::AssertionResult placedAsFromTheStart() {
        const auto expected = placedFromTheStart();
        if (static_cast<int>(expected.size()) != doc->getParagraphCount())
            return ::testing::AssertionFailure() << "the copy has another paragraph count";
        for (int i = 0; i < doc->getParagraphCount(); ++i) {
            const auto actual = slices(i);
            if (actual != expected[static_cast<size_t>(i)]) {
                auto failure = ::testing::AssertionFailure() << "paragraph " << i << ": slices";
                for (const SliceSpan& s : actual)
                    failure << " (" << s.page << ", " << s.first << ".." << s.last << ", " << s.position
                            << ")";
                failure << ", from the start";
                for (const SliceSpan& s : expected[static_cast<size_t>(i)])
                    failure << " (" << s.page << ", " << s.first << ".." << s.last << ", " << s.position
                            << ")";
                return failure;
            }
        }
        return pagesMatchSlices();
    }
    // What the control does after an edit: a changed paragraph count places to the end.
    void composeAfterEdit(int paragraphsBefore) {
        if (doc->getParagraphCount() != paragraphsBefore)
            doc->markAllPagesDirty();
        doc->compose();
    }
    void giveSpaces(double before, double after) {
        for (int i = 0; i < doc->getParagraphCount(); ++i) {
            paragraph(i).setBeforeSpace(before / 72.0);
            paragraph(i).setAfterSpace(after / 72.0);
        }
        doc->markAllParagraphsDirty();
        doc->markAllPagesDirty();
        doc->compose();
    }
};

// Below a paragraph that opens a page, placing counts its space before as placing from the start
// does: a line typed into the paragraph after it sends the third paragraph to the next page.
TEST_F(IncrementalPaginationTest, PlacingBelowTheFirstParagraphOfAPageCountsItsSpaceBefore) {
    usePages();
    setParagraphs({QStringLiteral("p0"), QStringLiteral("aaaa bbbb cccc"), QStringLiteral("zz")});
    giveSpaces(20.0, 0.0);
    ASSERT_EQ(paragraph(1).getLineCount(), 2);
    ASSERT_EQ(slices(2).front().page, 0); // 30 + 40 + 30 fill the page
    putCaret(1, paragraph(1).getLength());
    doc->insertString(QStringLiteral(" dddd eeee"), nullptr);
    doc->compose();
    ASSERT_EQ(paragraph(1).getLineCount(), 3);
    EXPECT_EQ(slices(2).front().page, 1);
    EXPECT_TRUE(placedAsFromTheStart());
}

// Slices of the continuous page have no place of their own. Placed on pages without being composed
// again (the view changed, the lines did not), every paragraph gets slices that hold their places,
// and the pages, then and after edits, are those of a placement from the start.
TEST_F(IncrementalPaginationTest, SlicesOfTheContinuousPageGiveWayToPlacedOnes) {
    QStringList texts;
    for (int i = 0; i < 12; ++i)
        texts << words(3 + (i * 7) % 20);
    setParagraphs(texts);
    // The text column of page view (100 pixels square) from the start, so that page view needs no
    // new lines.
    doc->setPageSize(100.0 / 72.0, 100.0 / 72.0);
    doc->setMargins(0.0, 0.0, 0.0, 0.0);
    doc->markAllParagraphsDirty();
    doc->compose();
    for (int i = 0; i < doc->getParagraphCount(); ++i) {
        ASSERT_EQ(paragraph(i).getProxyItemCount(), 1);
        FTParagraphProxy* slice = paragraph(i).getProxyItem(0)->asProxy();
        EXPECT_FALSE(slice->holdsPlace()) << "paragraph " << i;
        EXPECT_EQ(slice->getComposePosition(), FTParagraphProxy::kNoPlace);
        slice->setComposePosition(5.0);
        slice->setFollowingPosition(9.0);
        slice->setPlacedAfter(3, true);
        EXPECT_EQ(slice->getComposePosition(), FTParagraphProxy::kNoPlace) << "a place was kept";
        EXPECT_EQ(slice->getFollowingPosition(), -1.0);
        EXPECT_EQ(slice->getPlacedAfter(), -1);
        EXPECT_FALSE(slice->getPlacedAtBreak());
    }

    control.mode = PageViewMode;
    doc->adjustClippingPage();
    doc->markAllPagesDirty();
    ASSERT_EQ(doc->getDirtyIndexes().size(), 0) << "the lines were to stay as they are";
    doc->compose();
    ASSERT_GT(doc->getNumberOfPages(), 2);
    for (int i = 0; i < doc->getParagraphCount(); ++i) {
        for (int k = 0; k < paragraph(i).getProxyItemCount(); ++k)
            EXPECT_TRUE(paragraph(i).getProxyItem(k)->asProxy()->holdsPlace()) << "paragraph " << i;
    }
    EXPECT_TRUE(placedAsFromTheStart());

    putCaret(4, 2);
    doc->insertString(QStringLiteral("abc defg hij"), nullptr);
    composeAfterEdit(doc->getParagraphCount());
    EXPECT_TRUE(placedAsFromTheStart());
    putCaret(1, 0);
    doc->insertString(QStringLiteral("\r"), nullptr);
    composeAfterEdit(doc->getParagraphCount() - 1);
    EXPECT_TRUE(placedAsFromTheStart());
}

// Random edits in page view, each composed as the control composes: the slices of every paragraph
// are those a placement from the start gives, and each page lists exactly its slices.
TEST_F(IncrementalPaginationTest, RandomEditsPlaceAsFromTheStart) {
    QRandomGenerator random(31);
    auto pick = [&](int low, int high) { return static_cast<int>(random.bounded(low, high + 1)); };
    for (int round = 0; round < 10; ++round) {
        usePages();
        QStringList texts;
        for (int i = 0, n = pick(3, 9); i < n; ++i)
            texts << words(pick(0, 35));
        setParagraphs(texts);
        giveSpaces(pick(0, 2) * 7.0, pick(0, 2) * 5.0);
        for (int step = 0; step < 40; ++step) {
            const int before = doc->getParagraphCount();
            const int target = pick(0, before - 1);
            const int at = pick(0, paragraph(target).getLength());
            const int kind = pick(0, 6);
            FTParagraphPtr removed;
            putCaret(target, at);
            switch (kind) {
            case 0:
                doc->insertString(words(pick(1, 6)) + QLatin1Char(' '), nullptr);
                break;
            case 1:
                doc->insertString(QStringLiteral("\r"), nullptr);
                break;
            case 2:
                doc->deleteCharacter(false, removed);
                break;
            case 3:
                doc->deleteCharacter(true, removed);
                break;
            case 4:
                if (at > 0 || target > 0) {
                    doc->insertPageBreak(doc->getInsertionOffset());
                    doc->markAllPagesDirty();
                }
                break;
            case 5:
                doc->setSelectionRange(target, at, std::min(target + pick(0, 2), before - 1), pick(0, 5));
                doc->deleteSelected();
                break;
            default:
                paragraph(target).setBeforeSpace(pick(0, 3) * 9.0 / 72.0);
                break;
            }
            composeAfterEdit(before);
            ASSERT_TRUE(placedAsFromTheStart()) << "round " << round << " step " << step << " kind " << kind;
        }
    }
}

} // namespace
