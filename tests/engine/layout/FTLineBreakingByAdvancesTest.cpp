// Lines break where the summed advances of single characters point, confirmed by measuring: the
// estimate may only save measurements, never move a break or let a line overflow.

#include "LayoutTestSupport.h"

#include "engine/foundation/FTTextMeasurer.h"
#include "support/MeasuringOnlyMeasurer.h"

#include <QStringList>
#include <QTextBoundaryFinder>

#include <cmath>
#include <functional>
#include <ostream>

namespace {

using Spans = std::vector<std::pair<int, int>>;

// Characters of three widths, with kerning and a ligature: a pair "Va" or "To" is 4 pixels
// narrower than its characters, "ff" 6 narrower, "f)" 3 wider. The advances it tells are those of
// the characters alone, times `skew`, so that the estimate misses by as much as a test wants.
class KerningMeasurer : public FixedWidthMeasurer {
public:
    static double advanceOf(QChar c) {
        switch (c.unicode()) {
        case 'i':
        case 'l':
        case '.':
        case ' ':
            return 4.0;
        case 'm':
        case 'w':
        case 'M':
        case 'W':
            return 14.0;
        default:
            return 10.0;
        }
    }
    static double kerning(QChar before, QChar after) {
        const QString pair = QString(before) + after;
        if (pair == QLatin1String("Va") || pair == QLatin1String("To"))
            return -4.0;
        if (pair == QLatin1String("ff"))
            return -6.0;
        if (pair == QLatin1String("f)"))
            return 3.0;
        return 0.0;
    }
    static double measure(const QString& text) {
        double w = 0.0;
        for (qsizetype i = 0; i < text.size(); ++i)
            w += advanceOf(text.at(i)) + (i > 0 ? kerning(text.at(i - 1), text.at(i)) : 0.0);
        return w;
    }

    double width(const QString& text, const FTFontDescription&, double scale) const override {
        measuredCharacters += text.size();
        return measure(text) * scale;
    }
    void advances(QStringView text, const FTFontDescription&, double scale, double* out) const override {
        for (qsizetype i = 0; i < text.size(); ++i)
            out[i] = advanceOf(text[i]) * skew * scale;
    }

    double skew = 1.0;
    mutable qsizetype measuredCharacters = 0;
};

// The end of a line from `first` with `width` pixels, found the slow and certain way: the longest
// text of whole clusters whose measured width (in whole pixels, rounded down) fits, then the blanks
// that follow it.
int referenceEnd(const QString& text, int first, int width, const FTTextMeasurer& measurer) {
    if (width <= 0)
        return first;
    const int length = static_cast<int>(text.size());
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    const auto isBoundary = [&clusters](int p) {
        clusters.setPosition(p);
        return clusters.isAtBoundary();
    };
    int fit = length;
    if (first <= length) {
        fit = first - 1;
        for (int p = first; p <= length; ++p) {
            // Lines hold whole clusters: no end between the halves of a surrogate pair, a letter and
            // its accent, or the two letters of a flag.
            if (!isBoundary(p))
                continue;
            if (std::floor(measurer.width(text.mid(first - 1, p - first + 1), {}, 1.0)) > width)
                break;
            fit = p;
        }
    }
    while (fit >= 0 && fit < length && text.at(fit) == QLatin1Char(' '))
        ++fit;
    // Where nothing fits, the line still takes one whole cluster.
    int end = std::max(fit, first);
    if (end < length && !isBoundary(end)) {
        clusters.setPosition(end);
        const int before = static_cast<int>(clusters.toPreviousBoundary());
        clusters.setPosition(end);
        end = before > first - 1 ? before : static_cast<int>(clusters.toNextBoundary());
    }
    return end;
}

// Words with kerned pairs, ligatures, narrow and wide letters and a word longer than a line.
QString prose(int words) {
    static const char* const vocabulary[] = {
        "Vast", "offers",    "To",     "fix",  "(stuff)", "in",     "a", "tall",
        "wall", "efficient", "Willow", "mill", "Toward",  "Vanity", "i", "buffoonwwwwwwwwwwwwwwwwwwwwwmmmm",
        "of)",  "lily."};
    QStringList out;
    for (int i = 0; i < words; ++i)
        out << QString::fromLatin1(vocabulary[(i * 7 + i / 5) % std::size(vocabulary)]);
    return out.join(QLatin1Char(' '));
}

class BreakingByAdvancesTest : public LayoutTest {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        control.measurer = &kerning;
    }

    Spans composed(const FTParagraph::ItemList& list) {
        compose(list);
        EXPECT_TRUE(linesCoverParagraph(*p));
        return spans(*p);
    }

    // Every line's text, without the blanks that hang at its end, measures within the column.
    ::testing::AssertionResult noLineOverflows(const FTTextMeasurer& measurer, double column) {
        for (int i = 0; i < p->getLineCount(); ++i) {
            QString text = lineText(*p->getLine(i));
            while (!text.isEmpty() && text.back() == QLatin1Char(' '))
                text.chop(1);
            const double w = std::floor(measurer.width(text, {}, 1.0));
            if (w > column && text.size() > 1)
                return ::testing::AssertionFailure()
                       << "line " << i << " \"" << text.toStdString() << "\" is " << w << " pixels wide";
        }
        return ::testing::AssertionSuccess();
    }

    KerningMeasurer kerning;
};

TEST_F(BreakingByAdvancesTest, SeekEndPositionFindsTheLongestFittingTextWhateverTheEstimate) {
    const QString texts[] = {QStringLiteral("Vast offers To fix (stuff) in a tall wall"),
                             QStringLiteral("affluent efficient buffoon"), QStringLiteral("  lead  blanks"),
                             QStringLiteral("Willow    mill  "), QStringLiteral("x")};
    KerningMeasurer plain;
    for (const double skew : {1.0, 0.5, 1.7, 0.0}) {
        kerning.skew = skew;
        for (const QString& text : texts) {
            auto r = run(text);
            r->setPosition(1);
            ASSERT_TRUE(r->breaksByAdvances());
            const int length = static_cast<int>(text.size());
            for (int first = 1; first <= length; ++first) {
                const int rest = static_cast<int>(KerningMeasurer::measure(text.mid(first - 1)));
                for (int width = 0; width <= rest + 6; width += 3) {
                    ASSERT_EQ(r->seekEndPosition(first, width), referenceEnd(text, first, width, plain))
                        << "\"" << text.toStdString() << "\" from " << first << " in " << width
                        << " pixels, advances skewed by " << skew;
                }
            }
        }
    }
}

TEST_F(BreakingByAdvancesTest, ComposedLinesDoNotDependOnTheEstimate) {
    const QString text = prose(120);
    // Three runs of two looks, cut after blanks so that no kerned pair spans two runs.
    const int cut1 = static_cast<int>(text.indexOf(QLatin1Char(' '), 100)) + 1;
    const int cut2 = static_cast<int>(text.indexOf(QLatin1Char(' '), 350)) + 1;
    auto threeRuns = [&]() -> FTParagraph::ItemList {
        return {run(text.left(cut1)), underlined(text.mid(cut1, cut2 - cut1)), run(text.mid(cut2))};
    };
    setColumn(173.0);
    for (const int alignment : {AlignmentLeft, AlignmentCenter, AlignmentRight}) {
        p->setAlignment(alignment);
        kerning.skew = 1.0;
        const Spans expected = composed({run(text)});
        ASSERT_GT(expected.size(), 10u);
        EXPECT_TRUE(noLineOverflows(kerning, 173.0));
        EXPECT_EQ(composed(threeRuns()), expected) << "alignment " << alignment << ", three runs";
        for (const double skew : {0.5, 0.9, 1.3, 2.5}) {
            kerning.skew = skew;
            EXPECT_EQ(composed({run(text)}), expected) << "alignment " << alignment << ", skew " << skew;
            EXPECT_EQ(composed(threeRuns()), expected)
                << "alignment " << alignment << ", skew " << skew << ", three runs";
        }
    }
}

TEST_F(BreakingByAdvancesTest, ShortParagraphsAndLastLinesDoNotDependOnTheEstimate) {
    // One line, one just over the column, and last lines of every length: the advances decide some
    // of them without measuring (far narrower or far wider than the line), always as measuring would.
    setColumn(173.0);
    for (int words = 1; words <= 24; ++words) {
        const QString text = prose(words);
        kerning.skew = 1.0;
        const Spans expected = composed({run(text)});
        EXPECT_TRUE(noLineOverflows(kerning, 173.0)) << words << " words";
        for (const double skew : {0.9, 1.1, 1.3}) {
            kerning.skew = skew;
            EXPECT_EQ(composed({run(text)}), expected) << words << " words, skew " << skew;
        }
    }
}

// Widths that follow each run's own look, as the installed fonts' do: the size scales a character,
// bold widens it by a tenth. "f)" measures 2 pixels wider than its characters, the most the bound on
// a run's measured width by its summed advances allows a run at the lowest skew tried; a combining
// mark has no advance of its own but measures 8 pixels.
class StyledMeasurer : public FixedWidthMeasurer {
public:
    static double factor(const FTFontDescription& font) { return font.size / 12.0 * (font.bold ? 1.1 : 1.0); }
    double width(const QString& text, const FTFontDescription& font, double scale) const override {
        double w = 0.0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            w += c.unicode() == 0x0301 ? 8.0 : KerningMeasurer::advanceOf(c) * factor(font);
            if (i > 0) {
                const QChar before = text.at(i - 1);
                w += before == QLatin1Char('f') && c == QLatin1Char(')')
                         ? 2.0
                         : KerningMeasurer::kerning(before, c);
            }
        }
        return w * scale;
    }
    void advances(QStringView text, const FTFontDescription& font, double scale, double* out) const override {
        for (qsizetype i = 0; i < text.size(); ++i)
            out[i] = text[i].unicode() == 0x0301
                         ? 0.0
                         : KerningMeasurer::advanceOf(text[i]) * factor(font) * skew * scale;
    }

    double skew = 1.0;
};

TEST_F(BreakingByAdvancesTest, LinesOfSeveralRunsEndWhereMeasuringEndsThem) {
    // Paragraphs coloured into several runs, as Markdown is, whose summed advances may tell that a
    // line holds the rest of the paragraph. Swept pixel by pixel across the width of the whole
    // paragraph, where the runs' widths add up to just below, at and just above the line's width,
    // every line ends where measuring every run ends it. Each run holds at most one "f)", so that
    // it measures as wide as the bound allows at the lowest skew; neighbours differ in look, so that
    // composing does not join them into one run.
    StyledMeasurer styled;
    const MeasuringOnlyMeasurer measuringOnly(styled);
    auto look = [&](const QString& text, int size, bool bold = false) {
        auto r = run(text);
        r->setFontSize(size);
        r->bold = bold;
        return r;
    };
    struct Paragraph {
        const char* name;
        std::function<FTParagraph::ItemList()> items;
    };
    const Paragraph paragraphs[] = {
        {"heading",
         [&] {
             return FTParagraph::ItemList{look("## ", 14, true), look("Section f) Vast offers", 18, true)};
         }},
        {"emphasis, code and a link",
         [&] {
             return FTParagraph::ItemList{look("Some ", 12), look("*efficient f)*", 12, true),
                                          look(", a ", 12), look("`code f)`", 11),
                                          look(" and [a To](wall f)).", 12)};
         }},
        {"small runs, then a large one",
         [&] {
             return FTParagraph::ItemList{look("tiny f) text ", 9), look("LARGE WORDS f)", 24),
                                          look(" end", 9)};
         }},
        {"blanks around the runs' ends",
         [&] {
             return FTParagraph::ItemList{look("words f)   ", 12), look("   more   ", 14),
                                          look("  end  word", 12)};
         }},
        {"an empty run among them",
         [&] {
             return FTParagraph::ItemList{look("left f) ", 12), look("", 14),
                                          look("right side f)", 12, true)};
         }},
        {"marks that have no advance in a later run",
         [&] {
             return FTParagraph::ItemList{look("Plain words ", 12),
                                          look("cafe\u0301\u0301\u0301\u0301 to", 13), look(" and more", 12)};
         }},
        {"a tab",
         [&] {
             return FTParagraph::ItemList{look("Name f)", 12), tab(), look("Value words", 12)};
         }},
        {"runs behind the last of two tabs",
         [&] {
             return FTParagraph::ItemList{look("a", 12),      tab(),
                                          look("b f)", 12),   tab(),
                                          look("Value ", 12), look("words f)", 16, true)};
         }},
        {"a picture",
         [&] {
             return FTParagraph::ItemList{look("See ", 12), picture(30, 10), look(" the figure f)", 12)};
         }},
    };
    auto composedWith = [&](const FTTextMeasurer& measurer, const Paragraph& paragraph) {
        control.measurer = &measurer;
        return composed(paragraph.items());
    };
    for (const double skew : {0.8, 1.0, 1.25}) {
        styled.skew = skew;
        for (const Paragraph& paragraph : paragraphs) {
            control.measurer = &styled;
            compose(paragraph.items());
            ASSERT_GE(p->getItemCount(), 2) << paragraph.name;
            const int whole = static_cast<int>(p->getSingleLineWidth());
            std::vector<int> columns;
            for (int column = 12; column < whole - 24; column += 9)
                columns.push_back(column);
            for (int column = std::max(whole - 24, 1); column <= whole + 12; ++column)
                columns.push_back(column);
            for (const int alignment : {AlignmentLeft, AlignmentRight}) {
                p->setAlignment(alignment);
                for (const int column : columns) {
                    setColumn(column);
                    const Spans expected = composedWith(measuringOnly, paragraph);
                    EXPECT_EQ(composedWith(styled, paragraph), expected)
                        << paragraph.name << " in " << column << " pixels (" << whole << " whole), skew "
                        << skew << ", alignment " << alignment;
                }
            }
        }
    }
}

TEST_F(BreakingByAdvancesTest, TextWhoseWidthsNeedNotAddUpBreaksByMeasuring) {
    // A combining mark makes the run's widths no sum of advances: it breaks as measured alone.
    const QString text = QStringLiteral("Vast offers To fix e\u0301 (stuff) in a tall wall");
    auto r = run(text);
    r->setPosition(1);
    EXPECT_FALSE(r->breaksByAdvances());
    kerning.skew = 3.0;
    KerningMeasurer plain;
    for (int width = 0; width <= 260; width += 5)
        EXPECT_EQ(r->seekEndPosition(1, width), referenceEnd(text, 1, width, plain)) << width;
}

TEST_F(BreakingByAdvancesTest, LongParagraphIsMeasuredInProportionToItsLength) {
    // Measuring the rest of the paragraph for each of its lines would pass about length × lines / 2
    // characters through the measurer (here some 160,000, forty times the text); breaking by
    // advances measures the whole run once and a few lines' worth for each line.
    const QString text = prose(900);
    setColumn(400.0);
    kerning.measuredCharacters = 0;
    compose({run(text)});
    ASSERT_GT(p->getLineCount(), 50);
    EXPECT_TRUE(noLineOverflows(kerning, 400.0));
    EXPECT_LT(kerning.measuredCharacters, 8 * text.size())
        << text.size() << " characters, " << p->getLineCount() << " lines";
}

TEST_F(BreakingByAdvancesTest, TextWhoseWidthsNeedNotAddUpIsMeasuredInProportionToItsLength) {
    // An arrow, an emoji (a surrogate pair) and a combining mark now and then: the run's widths are
    // no sum of advances, and still each line costs a few measurements of its own text.
    QStringList words = prose(900).split(QLatin1Char(' '));
    for (qsizetype i = 7; i < words.size(); i += 23)
        words[i] = i % 3 == 0   ? QStringLiteral("\u2192")
                   : i % 3 == 1 ? QStringLiteral("\U0001F600x")
                                : QStringLiteral("e\u0301");
    const QString text = words.join(QLatin1Char(' '));
    setColumn(400.0);
    auto r = run(text);
    ASSERT_FALSE(r->breaksByAdvances());
    kerning.measuredCharacters = 0;
    compose({r});
    ASSERT_GT(p->getLineCount(), 50);
    EXPECT_TRUE(linesCoverParagraph(*p));
    EXPECT_TRUE(noLineOverflows(kerning, 400.0));
    EXPECT_LT(kerning.measuredCharacters, 8 * text.size())
        << text.size() << " characters, " << p->getLineCount() << " lines";
    // Each line is as full as it can be: its next word would not have fitted.
    for (int i = 0; i + 1 < p->getLineCount(); ++i) {
        const QString next = lineText(*p->getLine(i + 1));
        const QString longer = lineText(*p->getLine(i)) + next.left(next.indexOf(QLatin1Char(' ')));
        EXPECT_GT(std::floor(KerningMeasurer::measure(longer)), 400.0) << "line " << i;
    }
}

// Advances as the installed fonts' measurer tells them: a surrogate pair is one character, its
// second unit has no advance of its own, and a half of a pair alone is measured as such.
class PairMeasurer : public KerningMeasurer {
public:
    void advances(QStringView text, const FTFontDescription&, double scale, double* out) const override {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                out[i] = 18.0 * scale;
                out[++i] = 0.0;
            } else {
                out[i] = (text[i].isSurrogate() ? 7.0 : advanceOf(text[i])) * scale;
            }
        }
    }
};

// Editing a run whose advances are known keeps those of the characters the edit leaves alone; the
// advances it then sums are those of a run made afresh with the new text, also where the edit
// splits or joins a surrogate pair.
TEST_F(BreakingByAdvancesTest, AnEditedRunSumsTheAdvancesOfItsNewText) {
    PairMeasurer pairs;
    control.measurer = &pairs;
    const QString pairA = QString::fromUcs4(U"\U0001F600", 1);
    const QString pairB = QString::fromUcs4(U"\U0001F601", 1);
    const QString text = QStringLiteral("ab") + pairA + QStringLiteral("cd") + pairB + QStringLiteral("ef");
    struct Case {
        const char* name;
        std::function<void(FTStyleRun&)> edit;
    };
    const Case cases[] = {
        {"typed at the start", [](FTStyleRun& r) { r.insertText(0, QStringLiteral("W")); }},
        {"typed in the middle", [](FTStyleRun& r) { r.insertText(5, QStringLiteral("mi")); }},
        {"typed at the end", [&](FTStyleRun& r) { r.insertText(static_cast<int>(text.size()), pairA); }},
        {"typed between the halves of a pair", [](FTStyleRun& r) { r.insertText(3, QStringLiteral("x")); }},
        {"a pair typed next to a pair", [&](FTStyleRun& r) { r.insertText(4, pairB); }},
        {"second half of a pair deleted", [](FTStyleRun& r) { r.deleteText(4); }},
        {"first half of a pair deleted", [](FTStyleRun& r) { r.deleteText(3); }},
        {"letters between two pairs deleted", [](FTStyleRun& r) { r.deleteMid(5, 6); }},
        {"a stretch ending inside a pair deleted", [](FTStyleRun& r) { r.deleteMid(2, 7); }},
        {"the start up to inside a pair cut off", [](FTStyleRun& r) { r.deleteLeft(4); }},
        {"the end from inside a pair cut off", [](FTStyleRun& r) { r.deleteRight(7); }},
        {"a pair's halves joined",
         [](FTStyleRun& r) {
             r.insertText(3, QStringLiteral("x"));
             r.deleteText(4);
         }},
        {"replaced whole", [](FTStyleRun& r) { r.setText(QStringLiteral("mmm iii")); }},
    };
    // The advances are known before the edit, or were given back when the run's lines were broken
    // (as a short run does once its paragraph is composed) and are summed again after it.
    for (const bool released : {false, true}) {
        for (const Case& c : cases) {
            const std::string name = std::string(c.name) + (released ? " (advances given back)" : "");
            auto edited = run(text);
            edited->setPosition(1);
            ASSERT_TRUE(edited->advancesReach(1, 1.0));
            if (released)
                edited->linesBroken(false);
            c.edit(*edited);
            auto fresh = run(edited->getText(true));
            fresh->setPosition(1);
            ASSERT_EQ(edited->getLength(), fresh->getLength()) << name;
            // From every start, the sum of the advances to the run's end is the same.
            for (int first = 1; first <= fresh->getLength(); ++first) {
                for (double width = 0.0; width <= 200.0; width += 1.0) {
                    ASSERT_EQ(edited->advancesReach(first, width), fresh->advancesReach(first, width))
                        << name << ": \"" << fresh->getText(true).toStdString() << "\" from " << first
                        << " in " << width << " pixels";
                }
            }
        }
    }
}

// As installed fonts measure emoji: a surrogate pair is one narrow character, and half of one is a
// replacement mark far wider than the pair.
class HalfPairMeasurer : public PairMeasurer {
public:
    double width(const QString& text, const FTFontDescription&, double scale) const override {
        double w = 0.0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                w += 18.0;
                ++i;
            } else {
                w += text[i].isSurrogate() ? 30.0 : advanceOf(text[i]);
            }
        }
        return w * scale;
    }
    void advances(QStringView text, const FTFontDescription& font, double scale, double* out) const override {
        PairMeasurer::advances(text, font, scale * skew, out);
    }
};

TEST_F(BreakingByAdvancesTest, LinesEndBetweenWholeCharactersWhateverTheEstimate) {
    HalfPairMeasurer halves;
    control.measurer = &halves;
    const QString smile = QString::fromUcs4(U"\U0001F600", 1);
    const QString texts[] = {
        QStringLiteral("ab") + smile + QStringLiteral("cd") + smile + smile + QStringLiteral("ef gh"),
        smile + smile + smile + smile + smile + smile,
        QStringLiteral("wide ") + smile + QStringLiteral(" mm ") + smile + smile + QStringLiteral(" i")};
    for (const double skew : {1.0, 0.5, 1.7, 0.0}) {
        halves.skew = skew;
        for (const QString& text : texts) {
            const int length = static_cast<int>(text.size());
            for (int first = 1; first <= length; ++first) {
                if (text.at(first - 1).isLowSurrogate())
                    continue;
                auto r = run(text);
                r->setPosition(1);
                for (int width = 1; width <= 200; ++width) {
                    const int end = r->seekEndPosition(first, width);
                    ASSERT_EQ(end, referenceEnd(text, first, width, halves))
                        << "\"" << text.toStdString() << "\" from " << first << " in " << width
                        << " pixels, advances skewed by " << skew;
                }
            }
        }
    }
}

// ---- with the installed fonts ----

class InstalledFontBreakingTest : public LayoutTest {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        control.measurer = &fonts;
    }
    std::shared_ptr<FTStyleRun> proportional(const QString& text) {
        auto r = run(text);
        r->setFont(QStringLiteral("DejaVu Sans"));
        r->setPosition(1);
        return r;
    }
    FTFontMetricsMeasurer fonts;
};

// Measures in the run's own font at scale 1, as the run does.
class RunFontMeasurer : public FixedWidthMeasurer {
public:
    RunFontMeasurer(const FTTextMeasurer& fonts, FTFontDescription font)
        : fonts(fonts), font(std::move(font)) {}
    double width(const QString& text, const FTFontDescription&, double scale) const override {
        return fonts.width(text, font, scale);
    }
    const FTTextMeasurer& fonts;
    FTFontDescription font;
};

TEST_F(InstalledFontBreakingTest, KernedTextBreaksWhereMeasuringSays) {
    const QString text =
        QStringLiteral("AVATAR To Ty Wa fi fl office, Yo! \"Tj\" LT P. V. W. (f) offer affluent");
    auto r = proportional(text);
    ASSERT_TRUE(r->breaksByAdvances());
    const RunFontMeasurer reference(fonts, r->fontDescription());
    const int whole = static_cast<int>(reference.width(text, {}, 1.0));
    for (const int first : {1, 5, 18, 40}) {
        for (int width = 0; width <= whole + 4; width += 3)
            ASSERT_EQ(r->seekEndPosition(first, width), referenceEnd(text, first, width, reference))
                << "from " << first << " in " << width << " pixels";
    }
}

TEST_F(InstalledFontBreakingTest, NoComposedLineOverflowsItsColumn) {
    QStringList words;
    for (int i = 0; i < 60; ++i)
        words << QStringLiteral("AVATAR Toward offices, Wa fi (f) Tj LT V. W. affluent");
    const QString text = words.join(QLatin1Char(' '));
    setColumn(250.0);
    auto r = proportional(text);
    compose({r});
    ASSERT_GT(p->getLineCount(), 20);
    EXPECT_TRUE(linesCoverParagraph(*p));
    const RunFontMeasurer reference(fonts, r->fontDescription());
    for (int i = 0; i < p->getLineCount(); ++i) {
        QString line = lineText(*p->getLine(i));
        while (!line.isEmpty() && line.back() == QLatin1Char(' '))
            line.chop(1);
        EXPECT_LE(std::floor(reference.width(line, {}, 1.0)), 250.0)
            << "line " << i << ": " << line.toStdString();
        // A left-aligned line is as full as it can be: the next word would not have fitted.
        if (i + 1 < p->getLineCount()) {
            QString next = lineText(*p->getLine(i + 1));
            const QString longer = lineText(*p->getLine(i)) + next.left(next.indexOf(QLatin1Char(' ')));
            EXPECT_GT(std::floor(reference.width(longer, {}, 1.0)), 250.0) << "line " << i;
        }
    }
}

TEST_F(InstalledFontBreakingTest, AColumnNarrowerThanOneEmojiTakesOneWholeEmojiALine) {
    const QString smile = QString::fromUcs4(U"\U0001F600", 1);
    const QString texts[] = {smile + smile + smile,
                             QStringLiteral("a") + smile + smile + QStringLiteral("b")};
    for (const QString& text : texts) {
        setColumn(3.0);
        compose({proportional(text)});
        ASSERT_TRUE(linesCoverParagraph(*p));
        for (int i = 0; i < p->getLineCount(); ++i) {
            const QString line = lineText(*p->getLine(i));
            ASSERT_FALSE(line.isEmpty());
            EXPECT_FALSE(line.front().isLowSurrogate()) << "line " << i << " of " << text.toStdString();
            EXPECT_FALSE(line.back().isHighSurrogate()) << "line " << i << " of " << text.toStdString();
        }
    }
}

// What a composition gives each line: where it starts, how long it is, its measures and its place.
struct ComposedLine {
    int offset;
    int length;
    double width;
    double height;
    double ascent;
    bool operator==(const ComposedLine&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ComposedLine& line) {
    return out << "{" << line.offset << "+" << line.length << ", w " << line.width << ", h " << line.height
               << ", a " << line.ascent << "}";
}

TEST_F(InstalledFontBreakingTest, EveryLineIsTheOneMeasuringGives) {
    // Paragraphs in the installed fonts, each made afresh for every composition (a run keeps what it
    // measured), composed at the edit view's and the page view's column and at narrower columns
    // that put the line ends elsewhere in them.
    auto styled = [&](const QString& text, const char* family, int size = 12, bool bold = false,
                      bool italic = false, int scriptLevel = 0) {
        auto r = run(text);
        r->setFont(QString::fromLatin1(family));
        r->setFontSize(size);
        r->bold = bold;
        r->italic = italic;
        r->scriptLevel = scriptLevel;
        return r;
    };
    auto repeated = [](const char* words, int times) {
        QStringList out;
        for (int i = 0; i < times; ++i)
            out << QString::fromUtf8(words);
        return out.join(QLatin1Char(' '));
    };
    struct Paragraph {
        const char* name;
        std::function<FTParagraph::ItemList()> items;
    };
    // A paragraph of one run.
    auto one = [&](const QString& text, const char* family) {
        return [=, &styled] { return FTParagraph::ItemList{styled(text, family)}; };
    };
    const QString emoji = QString::fromUcs4(U"\U0001F600", 1) + QString::fromUcs4(U"\U0001F44D\U0001F3FD", 2);
    const Paragraph paragraphs[] = {
        {"kerned pairs",
         one(repeated("AVATAR To Ty Wa Yo! \"Tj\" LT P. V. W. AWAY Toward", 6), "DejaVu Sans")},
        {"ligatures",
         one(repeated("office affluent fifty flawless baffle shuffle efficient ffl", 6), "P052")},
        {"arrows, trade marks and operators",
         one(repeated("Press \u2192 then \u2122 mark\u2122 \u2190\u2191 x \u2264 y \u2260 \u221e", 8),
             "DejaVu Sans")},
        {"emoji", one(QStringLiteral("smile") + emoji + QStringLiteral(" and more ") + emoji + emoji +
                          QStringLiteral(" text ") + repeated("words go on", 10),
                      "DejaVu Sans")},
        {"CJK", one(repeated("\u6f22\u5b57\u304b\u306a\u6df7\u3058\u308a\u6587 and Latin, \u3002", 9),
                    "DejaVu Sans")},
        {"CJK sentences without blanks in the editor's default font",
         one(repeated("\u4e2d\u6587\u7684\u53e5\u5b50\uff0c\u6ca1\u6709\u7a7a\u683c\u3002\u65e5\u672c"
                      "\u8a9e\u306e\u6587\u7ae0\u3067\u3059\u3002\u300c\u5f15\u7528\u300d\u3068"
                      "\uff08\u62ec\u5f27\uff09\uff01",
                      24),
             "Monaco")},
        {"CJK sentences with Latin words in the editor's default font",
         one(repeated("\u6211\u4eec\u7528 Qt 6 \u7684 layout \u6392\u7248\uff0cUTF-8 \u7f16\u7801\u3002", 20),
             "Monaco")},
        {"Korean sentences in the editor's default font", one(repeated("오늘은 2024년 “편집기” 기사를 다시 "
                                                                       "썼습니다. 사람들은 (참고) 문서를 "
                                                                       "읽으며, 생각을 바꾸었다?",
                                                                       12),
                                                              "Monaco")},
        {"Korean sentences in a proportional font", one(repeated("오늘은 2024년 “편집기” 기사를 "
                                                                 "썼습니다. (참고) 문서를 읽으며,",
                                                                 12),
                                                        "DejaVu Sans")},
        {"Korean with Latin words and digits in the editor's default font",
         one(repeated("편집기에서 Qt 6의 layout을 씁니다. "
                      "UTF-8 (참고) 「기사」, 12 줄.",
                      14),
             "Monaco")},
        {"Korean runs of one font side by side, opening with blanks, digits and brackets",
         [&] {
             FTParagraph::ItemList items;
             const char* const parts[] = {"한국어 문장", " (참고) 기사", ". Qt",        " 6의 편집기",
                                          "“인용”",      ", 2024",       "년 사람들은 "};
             for (int i = 0; i < 5; ++i) {
                 for (const char* part : parts) {
                     auto r = styled(QString::fromUtf8(part), "Monaco");
                     // Runs that differ in nothing but their colour stay apart and share one font.
                     r->textColor = QColor(items.size() % 2 == 0 ? 0 : 200, 0, 0);
                     items.push_back(r);
                 }
             }
             return items;
         }},
        {"Korean technical prose in the editor's default font",
         one(repeated("\"%s\" 파일을 읽을 수 없음: %m (xz 5.2.x에서는 단일-스레드로) --stdout 옵션, <파일>을 "
                      "건너뜁니다. “인용” 「기사」 12개, 2024년…",
                      10),
             "DejaVu Sans Mono")},
        {"Korean technical prose in a proportional font that kerns",
         one(repeated("\"%s\" 파일을 AVATAR To (xz 5.2.x에서는) --stdout 옵션, Wa 12개.", 10),
             "DejaVu Sans")},
        {"Korean technical prose in a proportional CJK font",
         one(repeated("\"%s\" 파일을 읽을 수 없음: (xz 5.2.x에서는) “인용” AVATAR To 12개…", 10),
             "Noto Sans CJK KR")},
        {"Korean with Hangul letters joined into syllables",
         one(repeated("\ud55c\uad6d\uc5b4 \u1112\u1161\u11ab\u1100\u1173\u11af \ubb38\uc7a5", 16),
             "DejaVu Sans")},
        {"emoji sequences",
         one(repeated(
                 "flags \U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA\U0001F1EF\U0001F1F5 a family "
                 "\U0001F468\u200D\U0001F469\u200D\U0001F467 thumbs\U0001F44D\U0001F3FD\U0001F44D\U0001F3FF "
                 "\u2764\uFE0F 1\uFE0F\u20E3 and words",
                 7),
             "DejaVu Sans")},
        {"emoji sequences in the editor's default font",
         one(repeated(
                 "Plain \U0001F44D\U0001F3FD prose \U0001F1EB\U0001F1F7 of \U0001F468\u200D\U0001F469 1234",
                 6),
             "Monaco")},
        {"tabs",
         [&] {
             return FTParagraph::ItemList{
                 styled(QStringLiteral("Name"), "DejaVu Sans"), tab(),
                 styled(QStringLiteral("Value with a few words"), "DejaVu Sans"), tab(),
                 styled(repeated("a long comment after the last tab, Wa To", 4), "DejaVu Sans")};
         }},
        {"mixed styles",
         [&] {
             return FTParagraph::ItemList{
                 styled(repeated("Plain AVA text", 3), "DejaVu Serif"),
                 styled(repeated(" bold Ty offers", 3), "DejaVu Serif", 12, true),
                 styled(repeated(" italic fi fl", 3), "DejaVu Serif", 12, false, true),
                 styled(QStringLiteral("2"), "DejaVu Serif", 12, false, false, 1),
                 styled(repeated(" big \u2192 words", 4), "DejaVu Sans", 20),
                 styled(repeated(" small end", 5), "Liberation Sans", 9)};
         }},
        {"a long run",
         one(repeated("Toward a vast, efficient office \u2192 we go.", 16), "Liberation Serif")},
        {"Markdown prose in the editor's default font",
         one(QStringLiteral("Plain prose of paragraph 1234 goes on for a while, then it stops here."),
             "Monaco")},
        {"Markdown with a link and accents",
         one(QStringLiteral("Some *emphasis*, a `code span` and a [link](http://x.y/77) \u2014 caf\u00e9."),
             "Monaco")},
        {"Markdown with an arrow",
         one(QStringLiteral("A third line of prose for 1234 with an arrow \u2192 and a mark\u2122 in it."),
             "Monaco")},
        {"one word longer than a line",
         one(QStringLiteral("Antidisestablishmentarianism") + repeated("WAVY", 30), "DejaVu Sans")},
    };
    const MeasuringOnlyMeasurer measuringOnly(fonts);
    auto composedWith = [&](const FTTextMeasurer& measurer, const Paragraph& paragraph) {
        control.measurer = &measurer;
        compose(paragraph.items());
        EXPECT_TRUE(linesCoverParagraph(*p)) << paragraph.name;
        std::vector<ComposedLine> out;
        for (int i = 0; i < p->getLineCount(); ++i) {
            FTLine& line = *p->getLine(i);
            out.push_back({line.getParagraphOffset(), line.getLength(), line.getWidth(1.0),
                           line.getHeight(1.0), line.getAscent(1.0)});
        }
        return out;
    };
    std::vector<double> columns = {785.6, 468.0};
    for (double column = 60.0; column < 800.0; column += 7.0)
        columns.push_back(column);
    int wrapped = 0;
    for (const double column : columns) {
        setColumn(column);
        for (const Paragraph& paragraph : paragraphs) {
            const std::vector<ComposedLine> expected = composedWith(measuringOnly, paragraph);
            wrapped += expected.size() > 1 ? 1 : 0;
            EXPECT_EQ(composedWith(fonts, paragraph), expected)
                << paragraph.name << " in " << column << " pixels";
        }
    }
    EXPECT_GT(wrapped, 100) << "most compositions break lines";
}

// The installed fonts, with a count of the texts longer than a word that were measured (shaped).
class CountingMeasurer : public ForwardingMetricsMeasurer {
public:
    explicit CountingMeasurer(const FTTextMeasurer& fonts) : ForwardingMetricsMeasurer(fonts) {}

    double width(const QString& text, const FTFontDescription& font, double scale) const override {
        if (text.size() > kWord)
            measured.push_back(text);
        return measurer.width(text, font, scale);
    }
    void advances(QStringView text, const FTFontDescription& font, double scale, double* out) const override {
        measurer.advances(text, font, scale, out);
    }
    bool measuresAsAdvances(QStringView text, const FTFontDescription& font, double scale) const override {
        return measurer.measuresAsAdvances(text, font, scale);
    }
    bool measuresAsAdvancesAround(QStringView text, const FTFontDescription& font, double scale,
                                  const std::vector<std::pair<int, int>>& edited) const override {
        return measurer.measuresAsAdvancesAround(text, font, scale, edited);
    }
    bool openingMeasuresAsAdvances(QStringView text, qsizetype from, const FTFontDescription& font,
                                   double scale) const override {
        return measurer.openingMeasuresAsAdvances(text, from, font, scale);
    }

    static constexpr qsizetype kWord = 12;
    mutable QStringList measured;
};

// Korean technical prose holds format directives, quotation marks, brackets and options between its words,
// and a line that opens with them after a Hangul word takes them with the Latin letters after them, where
// the text gives them the Hangul word's font. Such a line is added up as it measures as its own text, in
// the editor's family and in the alias the desktop names its fixed-width font by, and breaks where
// measuring breaks it.
TEST_F(InstalledFontBreakingTest, LinesThatOpenWithPunctuationBetweenScriptsAreAddedUp) {
    const QString sentence = QStringLiteral("\"%s\" 파일을 읽을 수 없음: %m (xz 5.2.x에서는 이 경우 "
                                            "단일-스레드로) --stdout 옵션을 지정하지 않는 한, "
                                            "<파일>을 건너뜁니다 \"%s\" 테이블에 (%u,%u) 튜플이 있음 "
                                            "-f/--filenode 옵션은 \"%s\"과(와) 같이 씁니다. ");
    const QString text = sentence.repeated(12);
    const MeasuringOnlyMeasurer measuringOnly(fonts);
    CountingMeasurer counting(fonts);
    int opened = 0;
    // The text in one run, and in runs of alternate colours, as the colouring leaves it, each opening with a
    // quotation mark after Hangul: a run alone takes it with the Latin letters after it, the runs joined take
    // it with the Hangul before.
    const QStringList parts = text.split(QLatin1Char('"'));
    for (const bool coloured : {false, true}) {
        for (const char* family : {"DejaVu Sans Mono", "Monaco"}) {
            for (double column = 150.0; column < 700.0; column += 37.0) {
                SCOPED_TRACE(std::string(family) + " in " + std::to_string(column) + " pixels" +
                             (coloured ? ", coloured" : ""));
                setColumn(column);
                auto composed = [&](const FTTextMeasurer& measurer) {
                    control.measurer = &measurer;
                    FTParagraph::ItemList items;
                    for (qsizetype i = 0; i < (coloured ? parts.size() : 1); ++i) {
                        auto r = run(coloured ? (i > 0 ? QStringLiteral("\"") : QString()) + parts[i] : text);
                        r->setFont(QString::fromLatin1(family));
                        r->setFontSize(14);
                        r->textColor = QColor(i % 2 == 0 ? 0 : 200, 0, 0);
                        items.push_back(r);
                    }
                    compose(items);
                    std::vector<ComposedLine> out;
                    for (int i = 0; i < p->getLineCount(); ++i) {
                        FTLine& line = *p->getLine(i);
                        out.push_back({line.getParagraphOffset(), line.getLength(), line.getWidth(1.0),
                                       line.getHeight(1.0), line.getAscent(1.0)});
                    }
                    return out;
                };
                const std::vector<ComposedLine> expected = composed(measuringOnly);
                counting.measured.clear();
                EXPECT_EQ(composed(counting), expected);
                EXPECT_TRUE(counting.measured.isEmpty())
                    << counting.measured.join(QStringLiteral(" | ")).toStdString();
                // The lines that open with such characters after a letter of another script.
                for (const ComposedLine& line : expected) {
                    const qsizetype at = line.offset - 1;
                    const qsizetype letter = FTTextMeasurer::letterFrom(text, at);
                    const qsizetype before = FTTextMeasurer::letterBefore(text, at);
                    if (at > 0 && letter > at && letter < text.size() && before >= 0 &&
                        FTTextMeasurer::scriptAt(text, before) != FTTextMeasurer::scriptAt(text, letter))
                        ++opened;
                }
            }
        }
    }
    EXPECT_GT(opened, 40) << "lines open with punctuation between Hangul and Latin letters";
}

// Edits that join or part emoji sequences (a skin tone typed after an emoji, a joiner taken out of a family,
// a regional indicator put in front of a row of flags, which pairs every later one otherwise): the run's
// advances from every place are then those of a run made afresh with the new text.
TEST_F(InstalledFontBreakingTest, ARunEditedAmongEmojiSequencesSumsTheAdvancesOfItsNewText) {
    const QString text = QString::fromUtf8("ab \U0001F44D cd \U0001F468\u200D\U0001F469\u200D\U0001F467 "
                                           "\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA\U0001F1EF\U0001F1F5 ef");
    const int thumb = static_cast<int>(text.indexOf(QString::fromUcs4(U"\U0001F44D", 1)));
    const int family = static_cast<int>(text.indexOf(QChar(0x200D))) - 2;
    const int flags = static_cast<int>(text.indexOf(QString::fromUcs4(U"\U0001F1EB", 1)));
    struct Case {
        const char* name;
        std::function<void(FTStyleRun&)> edit;
    };
    const Case cases[] = {
        {"a skin tone typed after an emoji",
         [&](FTStyleRun& r) { r.insertText(thumb + 2, QString::fromUcs4(U"\U0001F3FD", 1)); }},
        {"a joiner taken out of a family", [&](FTStyleRun& r) { r.deleteText(family + 3); }},
        {"a joiner and an emoji typed after a family",
         [&](FTStyleRun& r) { r.insertText(family + 8, QString::fromUcs4(U"\u200D\U0001F466", 2)); }},
        {"a regional indicator put in front of a row of flags",
         [&](FTStyleRun& r) { r.insertText(flags, QString::fromUcs4(U"\U0001F1FA", 1)); }},
        {"the first regional indicator of a row taken out",
         [&](FTStyleRun& r) { r.deleteMid(flags + 1, flags + 2); }},
        {"letters typed between two flags",
         [&](FTStyleRun& r) { r.insertText(flags + 4, QStringLiteral("x")); }},
    };
    for (const bool released : {false, true}) {
        for (const Case& c : cases) {
            const std::string name = std::string(c.name) + (released ? " (advances given back)" : "");
            auto edited = proportional(text);
            ASSERT_TRUE(edited->advancesReach(1, 1.0));
            if (released)
                edited->linesBroken(false);
            c.edit(*edited);
            auto fresh = proportional(edited->getText(true));
            ASSERT_EQ(edited->getLength(), fresh->getLength()) << name;
            for (int first = 1; first <= fresh->getLength(); ++first) {
                for (double width = 0.0; width <= 400.0; width += 1.0) {
                    ASSERT_EQ(edited->advancesReach(first, width), fresh->advancesReach(first, width))
                        << name << " from " << first << " in " << width << " pixels";
                }
            }
        }
    }
}

TEST_F(InstalledFontBreakingTest, AdvancesOfSingleCharacters) {
    const FTFontDescription font{QStringLiteral("DejaVu Sans"), 12.0, false, false};
    const QString text =
        QStringLiteral("Wi\u0301") + QString::fromUcs4(U"\U0001F600", 1) + QStringLiteral("x");
    std::vector<double> out(static_cast<size_t>(text.size()), -1.0);
    fonts.advances(text, font, 1.0, out.data());
    ASSERT_EQ(out.size(), 6u);
    EXPECT_GT(out[0], out[1]) << "W is wider than i";
    EXPECT_GT(out[1], 0.0);
    EXPECT_EQ(out[2], 0.0) << "a combining mark has no advance of its own";
    EXPECT_GE(out[3], 0.0) << "a surrogate pair is measured as one character";
    EXPECT_EQ(out[4], 0.0);
    EXPECT_DOUBLE_EQ(out[5], fonts.width(QStringLiteral("x"), font, 1.0));

    // Twice the scale, twice the advance (within the rounding of the font's size).
    std::vector<double> doubled(static_cast<size_t>(text.size()));
    fonts.advances(text, font, 2.0, doubled.data());
    EXPECT_NEAR(doubled[0], 2.0 * out[0], 0.5);
}

} // namespace
