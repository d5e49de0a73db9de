// Runs whose text measures as the advances of its characters add up are broken into lines and measured
// by adding, without measuring each stretch tried: random paragraphs (runs of mixed looks, tabs, long
// words, arrows, trade marks, emoji, right-to-left words, combining marks) are composed that way and by
// measuring every stretch, and every line comes out the same. A measurer may say so of a text only where it
// holds for every stretch of it.

#include "LayoutTestSupport.h"

#include "engine/foundation/FTClusters.h"
#include "engine/foundation/FTTextMeasurer.h"
#include "support/MeasuringOnlyMeasurer.h"

#include <QStringList>

#include <cmath>
#include <functional>
#include <ostream>
#include <random>

namespace {

// What a composition gives each line: where it starts, how long it is, its measures.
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

// Widths that follow each run's look (the size scales a character, bold widens it by a tenth), in 64ths
// of a pixel as the installed fonts' are, with kerned pairs: "Va" and "To" 4 pixels narrower, "f)" 2
// wider. It says that a text measures as its advances add up exactly where the text holds none of those
// pairs.
class PairKerningMeasurer : public FixedWidthMeasurer {
public:
    static double advanceOf(QChar c, const FTFontDescription& font) {
        double w = 10.0;
        switch (c.unicode()) {
        case 'i':
        case 'l':
        case '.':
        case ' ':
            w = 4.0;
            break;
        case 'm':
        case 'w':
        case 'M':
        case 'W':
            w = 14.0;
            break;
        case 0x2192: // an arrow
            w = 11.5;
            break;
        default:
            break;
        }
        return std::round(w * font.size / 12.0 * (font.bold ? 1.1 : 1.0) * 64.0) / 64.0;
    }
    static double kerning(QChar before, QChar after) {
        const QString pair = QString(before) + after;
        if (pair == QLatin1String("Va") || pair == QLatin1String("To"))
            return -4.0;
        if (pair == QLatin1String("f)"))
            return 2.0;
        return 0.0;
    }
    double width(const QString& text, const FTFontDescription& font, double scale) const override {
        double w = 0.0;
        for (qsizetype i = 0; i < text.size(); ++i)
            w += advanceOf(text.at(i), font) + (i > 0 ? kerning(text.at(i - 1), text.at(i)) : 0.0);
        return w * scale;
    }
    void advances(QStringView text, const FTFontDescription& font, double scale, double* out) const override {
        for (qsizetype i = 0; i < text.size(); ++i)
            out[i] = advanceOf(text[i], font) * scale;
    }
    bool measuresAsAdvances(QStringView text, const FTFontDescription&, double) const override {
        ++asked;
        for (qsizetype i = 1; i < text.size(); ++i) {
            if (kerning(text[i - 1], text[i]) != 0.0)
                return false;
        }
        return true;
    }

    mutable int asked = 0;
};

class LineBreakingPropertyTest : public LayoutTest {
protected:
    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
    template <class T, size_t N> const T& pick(const T (&choices)[N]) {
        return choices[static_cast<size_t>(uniform(0, static_cast<int>(N) - 1))];
    }

    // Words of prose, kerned pairs, long words, arrows, trade marks and emoji, with one blank or more
    // between them; with `joining`, also words of scripts whose letters take other forms beside one
    // another (a text of them may measure narrower with a character more), right-to-left words and
    // combining marks.
    QString randomText(int words) {
        static const char* const vocabulary[] = {
            "Vast",
            "offers",
            "To",
            "fix",
            "(stuff)",
            "in",
            "a",
            "tall",
            "wall",
            "efficient",
            "mill",
            "Toward",
            "Vanity",
            "i",
            "lily.",
            "of)",
            "AVATAR",
            "Ty",
            "Wa",
            "office",
            "words",
            "go",
            "on,",
            "and",
            "then",
            "stop.",
            "\u2192",
            "x\u2192y",
            "mark\u2122",
            "\u2264",
            "caf\u00e9",
            "na\u00efve",
            "\u2014",
            "\u00bd",
            "\U0001F600",
            "smile\U0001F600",
            "Antidisestablishmentarianism",
            "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
            "iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii",
            "(λόγος)",
            "слово,",
            "漢字",
            "日本語の文章です。",
            "中文，标点。",
            "「引用」",
            "한국어",
            "ＡＢＣ全角",
            "用Qt排版",
            "문장입니다.",
            "띄어쓰기가",
            "2024년",
            "(참고)",
            "“인용”",
            "Qt의",
            "있습니다,",
        };
        static const char* const joining[] = {
            "שלום",
            "(עברית)",
            "مرحبا",
            "(العربية)",
            "e\u0301te\u0301",
            "n\u0303o\u0308",
            "a\u20dd",
            "\U0001F44D\U0001F3FD",
            "\u200dx",
            "x\u200fy",
            "\u1112\u1161\u11ab\u1100\u1173\u11af",
        };
        QString text;
        for (int i = 0; i < words; ++i) {
            if (i > 0)
                text += QString(uniform(0, 5) == 0 ? uniform(2, 4) : 1, QLatin1Char(' '));
            text += QString::fromUtf8(withJoining && uniform(0, 3) == 0 ? pick(joining) : pick(vocabulary));
        }
        return text;
    }

    // A paragraph of runs of random looks in the given families, with a tab now and then.
    FTParagraph::ItemList randomParagraph(const QStringList& families) {
        FTParagraph::ItemList items;
        const int runs = uniform(1, 6);
        for (int i = 0; i < runs; ++i) {
            if (i > 0 && uniform(0, 4) == 0)
                items.push_back(tab());
            auto r = run(randomText(uniform(1, uniform(0, 3) == 0 ? 60 : 12)));
            r->setFont(families.at(uniform(0, static_cast<int>(families.size()) - 1)));
            static const int sizes[] = {9, 12, 12, 14, 18};
            r->setFontSize(pick(sizes));
            r->bold = uniform(0, 3) == 0;
            r->italic = uniform(0, 4) == 0;
            items.push_back(r);
        }
        return items;
    }

    std::vector<ComposedLine> composedWith(const FTTextMeasurer& measurer,
                                           const FTParagraph::ItemList& items) {
        control.measurer = &measurer;
        compose(items);
        EXPECT_TRUE(linesCoverParagraph(*p));
        std::vector<ComposedLine> out;
        for (int i = 0; i < p->getLineCount(); ++i) {
            FTLine& line = *p->getLine(i);
            out.push_back({line.getParagraphOffset(), line.getLength(), line.getWidth(1.0),
                           line.getHeight(1.0), line.getAscent(1.0)});
        }
        return out;
    }

    // Composes `paragraphs` random paragraphs, each at a random column and alignment, with fresh runs
    // with `reference` and with `measurer`; answers how many compositions broke lines.
    int compareCompositions(const FTTextMeasurer& measurer, const FTTextMeasurer& reference,
                            const QStringList& families, int paragraphs) {
        int wrapped = 0;
        for (int n = 0; n < paragraphs; ++n) {
            const unsigned seed = random();
            auto paragraph = [&] {
                std::mt19937 kept = random;
                random.seed(seed);
                FTParagraph::ItemList items = randomParagraph(families);
                random = kept;
                return items;
            };
            static const int alignments[] = {AlignmentLeft, AlignmentLeft, AlignmentCenter, AlignmentRight};
            p->setAlignment(pick(alignments));
            const double column =
                uniform(0, 5) == 0 ? uniform(2, 40) : uniform(60, 800) + uniform(0, 9) / 10.0;
            setColumn(column);
            const std::vector<ComposedLine> expected = composedWith(reference, paragraph());
            wrapped += expected.size() > 1 ? 1 : 0;
            const std::vector<ComposedLine> composed = composedWith(measurer, paragraph());
            if (composed != expected) {
                size_t line = 0;
                while (line < composed.size() && line < expected.size() && composed[line] == expected[line])
                    ++line;
                ADD_FAILURE() << "paragraph " << n << " (seed " << seed << ") in " << column << " pixels: \""
                              << p->getText(true).toStdString() << "\"\nline " << line << " of "
                              << composed.size() << ": "
                              << (line < composed.size() ? ::testing::PrintToString(composed[line]) : "none")
                              << ", with the reference: "
                              << (line < expected.size() ? ::testing::PrintToString(expected[line]) : "none")
                              << " of " << expected.size();
                return wrapped;
            }
        }
        return wrapped;
    }

    std::mt19937 random{20261214};
    bool withJoining = false;
};

// Another measurer as it is, except that it never says that a text measures as its advances add up:
// lines are broken as they were before adding up was known.
class NeverAddingUpMeasurer : public ForwardingMetricsMeasurer {
public:
    using ForwardingMetricsMeasurer::ForwardingMetricsMeasurer;

    void advances(QStringView text, const FTFontDescription& font, double scale, double* out) const override {
        measurer.advances(text, font, scale, out);
    }
};

TEST_F(LineBreakingPropertyTest, LinesAreTheSameWhereTheMeasurerAddsAdvancesUp) {
    PairKerningMeasurer measurer;
    const int wrapped =
        compareCompositions(measurer, MeasuringOnlyMeasurer(measurer), {QStringLiteral("Sans")}, 200);
    EXPECT_GT(wrapped, 100) << "most compositions break lines";
    EXPECT_GT(measurer.asked, 200) << "runs are measured by adding";
}

TEST_F(LineBreakingPropertyTest, LinesAreTheSameInTheInstalledFonts) {
    // The editor's default (the system's fixed-pitch font), fonts that kern, one with ligatures.
    FTFontMetricsMeasurer fonts;
    const QStringList families = {QStringLiteral("Monaco"),           QStringLiteral("DejaVu Sans Mono"),
                                  QStringLiteral("Liberation Mono"),  QStringLiteral("DejaVu Sans"),
                                  QStringLiteral("Liberation Serif"), QStringLiteral("P052")};
    const MeasuringOnlyMeasurer measuringOnly(fonts);
    const NeverAddingUpMeasurer before(fonts);
    const int wrapped = compareCompositions(fonts, measuringOnly, families, 120);
    EXPECT_GT(wrapped, 60) << "most compositions break lines";
    // The fixed-pitch text alone, where runs do measure as their advances add up.
    EXPECT_GT(compareCompositions(fonts, measuringOnly, {QStringLiteral("Monaco")}, 80), 40);
    // Where a text may measure narrower with a character more, where shaping reorders or combines
    // characters, the lines are the ones breaking gave before adding up was known.
    withJoining = true;
    EXPECT_GT(compareCompositions(fonts, before, families, 120), 60);
    EXPECT_GT(compareCompositions(fonts, before, {QStringLiteral("Monaco")}, 80), 40);
}

// A new width composes paragraphs whose runs were composed before, in the installed fonts: they break as
// fresh runs do, broken by measuring every stretch.
TEST_F(LineBreakingPropertyTest, ParagraphsComposedAgainAtANewWidthBreakAsFreshOnesInTheInstalledFonts) {
    FTFontMetricsMeasurer fonts;
    const MeasuringOnlyMeasurer measuringOnly(fonts);
    const QStringList families = {QStringLiteral("Monaco"), QStringLiteral("DejaVu Sans"),
                                  QStringLiteral("Liberation Serif")};
    int wrapped = 0;
    for (int n = 0; n < 80; ++n) {
        const unsigned seed = random();
        auto paragraph = [&] {
            std::mt19937 kept = random;
            random.seed(seed);
            FTParagraph::ItemList items = randomParagraph(families);
            random = kept;
            return items;
        };
        setColumn(uniform(60, 800));
        const FTParagraph::ItemList items = paragraph();
        composedWith(fonts, items);
        const double column = uniform(60, 800) + uniform(0, 9) / 10.0;
        setColumn(column);
        p->makeDirtyForLayout();
        p->composeLines();
        std::vector<ComposedLine> again;
        for (int i = 0; i < p->getLineCount(); ++i) {
            FTLine& line = *p->getLine(i);
            again.push_back({line.getParagraphOffset(), line.getLength(), line.getWidth(1.0),
                             line.getHeight(1.0), line.getAscent(1.0)});
        }
        const std::vector<ComposedLine> fresh = composedWith(measuringOnly, paragraph());
        wrapped += fresh.size() > 1 ? 1 : 0;
        ASSERT_EQ(again, fresh) << "paragraph " << n << " (seed " << seed << ") in " << column << " pixels";
    }
    EXPECT_GT(wrapped, 30) << "most compositions break lines";
}

// Every stretch of the text between two clusters (where lines end) measures as the advances of the text's
// characters add up, where it opens with a letter or with characters without a script of their own that
// take in it the script they take in the text (the letter before them, if any, and the first after them
// are of one script) and reaches that letter; any other stretch, where the measurer says that it adds up
// as a text of its own, as its own advances add up. For a long text, every such stretch from or to a place
// near `around` and some others.
::testing::AssertionResult everyStretchAddsUp(const FTTextMeasurer& fonts, const FTFontDescription& font,
                                              const QString& text, std::mt19937& random,
                                              qsizetype around = -1) {
    std::vector<double> single(static_cast<size_t>(text.size()));
    fonts.advances(text, font, 1.0, single.data());
    const qsizetype n = text.size();
    auto asInText = [&](qsizetype from, qsizetype to) {
        const qsizetype letter = FTTextMeasurer::letterFrom(text, from);
        if (letter == from)
            return true;
        const qsizetype before = FTTextMeasurer::letterBefore(text, from);
        if (letter >= n)
            return before < 0;
        return to > letter && (before < 0 || FTTextMeasurer::scriptAt(text, before) ==
                                                 FTTextMeasurer::scriptAt(text, letter));
    };
    auto addsUp = [&](qsizetype from, qsizetype to) {
        const QString stretch = text.mid(from, to - from);
        double sum = 0.0;
        if (asInText(from, to)) {
            for (qsizetype i = from; i < to; ++i)
                sum += single[static_cast<size_t>(i)];
        } else if (fonts.measuresAsAdvances(stretch, font, 1.0)) {
            std::vector<double> own(static_cast<size_t>(stretch.size()));
            fonts.advances(stretch, font, 1.0, own.data());
            for (const double advance : own)
                sum += advance;
        } else {
            return true;
        }
        return fonts.width(stretch, font, 1.0) == sum;
    };
    auto wholeCharacter = [&](qsizetype at) { return FTClusters::isBoundary(text, static_cast<int>(at)); };
    std::vector<std::pair<qsizetype, qsizetype>> stretches;
    if (n <= 48) {
        for (qsizetype from = 0; from < n; ++from)
            for (qsizetype to = from + 1; to <= n; ++to)
                stretches.emplace_back(from, to);
    } else {
        std::uniform_int_distribution<qsizetype> anywhere(0, n);
        for (int i = 0; i < 300; ++i) {
            const qsizetype a = anywhere(random);
            const qsizetype b = anywhere(random);
            if (a != b)
                stretches.emplace_back(std::min(a, b), std::max(a, b));
        }
        if (around >= 0) {
            for (qsizetype a = std::max<qsizetype>(around - 70, 0); a < std::min(around + 70, n); ++a)
                for (qsizetype b = a + 1; b <= std::min(a + 70, n); b += 3)
                    stretches.emplace_back(a, b);
        }
    }
    for (const auto& [from, to] : stretches) {
        if (wholeCharacter(from) && wholeCharacter(to) && !addsUp(from, to))
            return ::testing::AssertionFailure()
                   << font.name.toStdString() << " " << font.size << ": \""
                   << text.mid(from, to - from).toStdString() << "\" of \"" << text.toStdString() << "\"";
    }
    return ::testing::AssertionSuccess();
}

TEST_F(LineBreakingPropertyTest, InstalledFontsAddUpOnlyWhereEveryStretchMeasuresAsItsAdvances) {
    FTFontMetricsMeasurer fonts;
    struct Face {
        const char* family;
        bool bold;
        bool italic;
    };
    const Face faces[] = {{"Monaco", false, false},         {"DejaVu Sans Mono", true, false},
                          {"Liberation Mono", false, true}, {"DejaVu Sans", false, false},
                          {"Liberation Serif", true, true}, {"P052", false, false}};
    int addingUp = 0;
    int otherwise = 0;
    for (const Face& face : faces) {
        for (const double size : {9.0, 12.0, 14.0, 20.0}) {
            const FTFontDescription font{QString::fromLatin1(face.family), size, face.bold, face.italic};
            for (int n = 0; n < 10; ++n) {
                const QString text = randomText(uniform(1, 14));
                if (!fonts.measuresAsAdvances(text, font, 1.0)) {
                    ++otherwise;
                    continue;
                }
                ++addingUp;
                ASSERT_TRUE(everyStretchAddsUp(fonts, font, text, random));
            }
        }
    }
    EXPECT_GT(addingUp, 40) << "the fixed-pitch fonts add up";
    EXPECT_GT(otherwise, 40) << "the fonts that kern do not";

    // Kerned pairs and ligatures in a proportional font never add up.
    const FTFontDescription sans{QStringLiteral("DejaVu Sans"), 12.0, false, false};
    FTFontMetricsMeasurer fresh;
    for (const char* kerned : {"AVATAR", "To Ty Wa", "office affluent"})
        EXPECT_FALSE(fresh.measuresAsAdvances(QString::fromLatin1(kerned), sans, 1.0)) << kerned;
}

TEST_F(LineBreakingPropertyTest, AnEditedLongTextAddsUpOnlyWhereItStillMeasuresAsItsAdvances) {
    // A long text in a proportional font with no pair in it that the font kerns: edited in the middle,
    // it is checked again around the edit, which may bring in such a pair.
    FTFontMetricsMeasurer fonts;
    // What is learnt of a font at a size is kept for the program (a font that kerns in text after text is
    // no longer shaped to find out): a size no other test measures in.
    const FTFontDescription sans{QStringLiteral("DejaVu Sans"), 11.0, false, false};
    const QString base = QStringLiteral("mum nun mun num ").repeated(80);
    ASSERT_TRUE(fonts.measuresAsAdvances(base, sans, 1.0));
    struct Edit {
        const char* name;
        std::function<QString(QString)> apply;
        bool addsUp;
    };
    const Edit edits[] = {
        {"letters typed", [](QString t) { return t.insert(640, QStringLiteral("nm")); }, true},
        {"a kerned pair typed", [](QString t) { return t.insert(640, QStringLiteral("AVA")); }, false},
        {"a ligature typed", [](QString t) { return t.insert(641, QStringLiteral("ffi")); }, false},
        {"a kerned pair made by a deletion",
         [](QString t) { return t.remove(641, 2).insert(641, QStringLiteral("To")); }, false},
        {"letters deleted", [](QString t) { return t.remove(300, 5); }, true},
        {"a pair typed at the start", [](QString t) { return t.insert(0, QStringLiteral("Ty")); }, false},
        {"a pair typed at the end", [](QString t) { return t + QStringLiteral("Wa"); }, false},
    };
    qsizetype where[] = {640, 640, 641, 641, 300, 0, base.size()};
    for (size_t i = 0; i < std::size(edits); ++i) {
        const QString edited = edits[i].apply(base);
        EXPECT_EQ(fonts.measuresAsAdvances(edited, sans, 1.0), edits[i].addsUp) << edits[i].name;
        if (edits[i].addsUp) {
            EXPECT_TRUE(everyStretchAddsUp(fonts, sans, edited, random, where[i])) << edits[i].name;
        }
        // The text checked before is still known as adding up.
        EXPECT_TRUE(fonts.measuresAsAdvances(base, sans, 1.0)) << edits[i].name;
    }
}

TEST_F(LineBreakingPropertyTest, TextsWithEmojiAddUpWhereEveryStretchMeasuresAsItsAdvances) {
    // Measuring takes each emoji apart from the text around it: a pictograph alone adds up beside text that
    // does, and so does a sequence of several characters (skin tone, flag, family, presentation selector),
    // whose advance is its width measured whole.
    FTFontMetricsMeasurer fonts;
    const FTFontDescription mono{QStringLiteral("Monaco"), 12.0, false, false};
    const FTFontDescription sans{QStringLiteral("DejaVu Sans"), 13.0, false, false};
    const QString lone =
        QStringLiteral("lorem ipsum \U0001F600 dolor sit amet, \U0001F680consectetur \U0001F600");
    EXPECT_TRUE(fonts.measuresAsAdvances(lone, mono, 1.0));
    EXPECT_TRUE(everyStretchAddsUp(fonts, mono, lone, random));
    for (const char* sequence : {"\U0001F44D\U0001F3FD", "\U0001F1E9\U0001F1EA", "\U0001F468\u200D\U0001F469",
                                 "\u2764\uFE0F", "1\uFE0F\u20E3"}) {
        const QString text = QStringLiteral("lorem ") + QString::fromUtf8(sequence) +
                             QStringLiteral(" ipsum ") + QString::fromUtf8(sequence) +
                             QString::fromUtf8(sequence) + QStringLiteral("x");
        EXPECT_TRUE(fonts.measuresAsAdvances(text, mono, 1.0)) << sequence;
        EXPECT_TRUE(everyStretchAddsUp(fonts, mono, text, random)) << sequence;
    }
    // Beside an emoji the text is still shaped: a kerned pair next to one does not add up.
    EXPECT_FALSE(fonts.measuresAsAdvances(QStringLiteral("mum \U0001F600AVA nun"), sans, 1.0));

    // A long text with emoji, edited: checked again only around the edit, as a run typed in is.
    const QString base = QStringLiteral("mum nun \U0001F600 mun num ").repeated(60);
    ASSERT_TRUE(fonts.measuresAsAdvances(base, sans, 1.0));
    struct Edit {
        const char* name;
        int at;
        const char* typed;
        bool addsUp;
    };
    const Edit edits[] = {
        {"letters typed beside an emoji", 618, "nm", true},
        {"an emoji typed", 700, "\U0001F680", true},
        {"a kerned pair typed beside an emoji", 618, "AVA", false},
        {"a skin tone typed after an emoji", 618, "\U0001F3FD", true},
        {"a family typed", 700, "\U0001F468\u200D\U0001F469\u200D\U0001F467", true},
    };
    ASSERT_TRUE(base.at(616).isHighSurrogate());
    for (const Edit& edit : edits) {
        const QString typed = QString::fromUtf8(edit.typed);
        const QString edited = QString(base).insert(edit.at, typed);
        const int end = edit.at + static_cast<int>(typed.size());
        EXPECT_EQ(fonts.measuresAsAdvancesAround(edited, sans, 1.0, {{edit.at, end}}), edit.addsUp)
            << edit.name;
        EXPECT_EQ(fonts.measuresAsAdvances(edited, sans, 1.0), edit.addsUp) << edit.name;
        if (edit.addsUp) {
            EXPECT_TRUE(everyStretchAddsUp(fonts, sans, edited, random, edit.at)) << edit.name;
        }
    }
}

TEST_F(LineBreakingPropertyTest, CjkTextsAddUpWhereEveryStretchMeasuresAsItsAdvances) {
    // CJK characters come from another font than the Latin fonts' own (the desktop's CJK font), which the
    // check shapes them in apart from the rest: the stretches of text between them, blanks before and after
    // Latin words among them, and text the CJK font shapes otherwise than one glyph a character (Hangul
    // letters joined into syllables) must still tell whether every stretch adds up.
    FTFontMetricsMeasurer fonts;
    const FTFontDescription faces[] = {{QStringLiteral("Monaco"), 12.0, false, false},
                                       {QStringLiteral("DejaVu Sans"), 13.0, true, false},
                                       {QStringLiteral("Liberation Serif"), 14.0, false, true}};
    struct Text {
        const char* name;
        QString text;
        bool addsUpInMonaco;
    };
    QString longChinese;
    for (int i = 0; longChinese.size() < 7000; ++i)
        longChinese += QString::fromUtf8(
            i % 3 == 2 ? "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分。"
                       : "对成会可主发年动同工也能下过子说产种面而方后多定行学法所民得经，");
    QString longKorean;
    for (int i = 0; longKorean.size() < 7000; ++i)
        longKorean += QString::fromUtf8(i % 3 == 2 ? "오늘은 2024년 “편집기” 기사를 다시 썼습니다. "
                                                   : "사람들은 (참고) 문서를 읽으며, 생각을 바꾸었다? ");
    const Text texts[] = {
        {"Chinese", QStringLiteral("中文的句子，有标点。还有「引号」和（括号）！"), true},
        {"Japanese", QStringLiteral("日本語の文章です。ひらがなとカタカナ、漢字が混じります。"), true},
        // Its blanks and full stops come from the CJK font, as the syllables around them do.
        {"Korean", QStringLiteral("한국어 문장입니다. 띄어쓰기가 있습니다."), true},
        {"full-width forms", QStringLiteral("ＡＢＣ１２３：全角の文字"), true},
        {"Chinese with Latin words",
         QStringLiteral("我们用 Qt 6 的 layout 排版，UTF-8 编码。Markdown 文件很长。"), true},
        {"Korean with Latin words, digits, quotation marks and brackets",
         QStringLiteral("편집기에서 Qt 6의 layout을 씁니다. 2024년 “인용”과 (참고), 그리고 「기사」."), true},
        {"a long Korean text", longKorean, true},
        {"Hangul letters joined into syllables",
         QStringLiteral("\u1112\u1161\u11ab\u1100\u1173\u11af \ud55c\uad6d\uc5b4 text ").repeated(4), false},
        {"a long Chinese text", longChinese, true},
    };
    for (const FTFontDescription& font : faces) {
        for (const Text& t : texts) {
            SCOPED_TRACE(std::string(t.name) + " in " + font.name.toStdString());
            FTFontMetricsMeasurer fresh;
            const bool addsUp = fresh.measuresAsAdvances(t.text, font, 1.0);
            if (font.name == QLatin1String("Monaco")) {
                EXPECT_EQ(addsUp, t.addsUpInMonaco);
            }
            if (addsUp) {
                EXPECT_TRUE(everyStretchAddsUp(fonts, font, t.text, random, t.text.size() / 2));
            }
        }
    }
}

TEST_F(LineBreakingPropertyTest, ARunEditedInManyPlacesBreaksAsOneBrokenBeforeAddingUpWasKnown) {
    // A long run that adds up, edited in several places after its lines were broken (as Replace All
    // edits it): each edit may bring in kerned pairs or a ligature, which the run's lines must measure.
    FTFontMetricsMeasurer fonts;
    const NeverAddingUpMeasurer before(fonts);
    const QString base = QStringLiteral("mum nun mun num ").repeated(150);
    struct Edit {
        int at;
        int removed;
        const char* inserted;
    };
    struct Case {
        const char* name;
        std::vector<Edit> edits;
    };
    const Case cases[] = {
        {"letters", {{40, 3, "nmu"}, {700, 0, "mmm "}, {1500, 4, ""}, {2300, 1, "u"}}},
        {"kerned pairs far apart", {{40, 3, "nmu"}, {900, 0, "AVAVAVAVAVAVAVAVAV"}, {1800, 2, "mu"}}},
        {"kerned pairs at the last edit",
         {{100, 0, "mm"}, {1200, 4, "nu"}, {2390, 0, "To To To To Ty Ty Wa Wa"}}},
        {"a ligature between two edits",
         {{500, 0, "nn"}, {1000, 0, "office affluent difficult "}, {1500, 0, "mm"}}},
        {"a pair made by deleting", {{600, 0, "T"}, {601, 0, "xo"}, {601, 1, ""}, {1700, 0, "AVAVAVAVAV"}}},
        {"edits next to one another",
         {{800, 0, "m"}, {801, 0, "m"}, {802, 0, "AVAVAVAVAVAVAV"}, {790, 3, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = run(base);
        r->setFont(QStringLiteral("DejaVu Sans"));
        r->setFontSize(13);
        setColumn(260.5);
        ASSERT_FALSE(composedWith(fonts, {r}).empty());
        QString text = base;
        for (const Edit& edit : c.edits) {
            if (edit.removed > 0) {
                r->deleteMid(edit.at + 1, edit.at + edit.removed);
                text.remove(edit.at, edit.removed);
            }
            const QString inserted = QString::fromLatin1(edit.inserted);
            if (!inserted.isEmpty()) {
                r->insertText(edit.at + r->getStartPosition() - 1, inserted);
                text.insert(edit.at, inserted);
            }
        }
        ASSERT_EQ(r->getText(false), text);
        auto fresh = run(text);
        fresh->setFont(QStringLiteral("DejaVu Sans"));
        fresh->setFontSize(13);
        EXPECT_EQ(composedWith(fonts, {r}), composedWith(before, {fresh}));
    }
}

TEST_F(LineBreakingPropertyTest, AKoreanRunEditedBreaksAsOneBrokenBeforeAddingUpWasKnown) {
    // Korean in the editor's default font: its blanks, digits and brackets come from the CJK font among
    // Hangul and from the Latin font among Latin words, so an edit of the letters before them changes their
    // advances, however many follow; a run typed in or replaced in (one edit or many at once) breaks as a
    // fresh run of its new text does.
    FTFontMetricsMeasurer fonts;
    const NeverAddingUpMeasurer before(fonts);
    const QString base =
        QStringLiteral("문장 Qt 6 2024 (참고) 있습니다. 오늘은 “편집기” 기사를 ").repeated(40);
    const QString longCommons = QStringLiteral("Qt ") + QStringLiteral("12 34, ").repeated(30) + base;
    struct Edit {
        int at;
        int removed;
        const char* inserted;
    };
    struct Case {
        const char* name;
        QString text;
        std::vector<Edit> edits;
        bool replacedAtOnce = false;
    };
    const int qt = static_cast<int>(base.indexOf(QStringLiteral("Qt"), 300));
    const int hangul = static_cast<int>(base.indexOf(QStringLiteral("문장"), 600));
    const int digits = static_cast<int>(base.indexOf(QStringLiteral("2024"), 900));
    const Case cases[] = {
        {"a Latin word before digits made Hangul", base, {{qt, 2, "한글"}}},
        {"Hangul before blanks made Latin", base, {{hangul, 2, "ab"}}},
        {"a letter typed among the digits", base, {{digits + 2, 0, "x"}}},
        {"the blanks and digits between two words deleted", base, {{qt + 2, 8, ""}}},
        {"a Latin word before a long stretch of digits and blanks made Hangul",
         longCommons,
         {{0, 2, "한글"}}},
        {"Hangul typed before a long stretch of digits and blanks", longCommons, {{0, 0, "가"}}},
        {"every Latin word made Hangul at once", base, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = run(c.text);
        r->setFont(QStringLiteral("Monaco"));
        r->setFontSize(12);
        setColumn(260.5);
        ASSERT_FALSE(composedWith(fonts, {r}).empty());
        QString text = c.text;
        if (c.replacedAtOnce) {
            std::vector<FTStyleRun::Replacement> parts;
            for (qsizetype at = text.indexOf(QStringLiteral("Qt")); at >= 0;
                 at = text.indexOf(QStringLiteral("Qt"), at + 2))
                parts.push_back({static_cast<int>(at), 2});
            r->replaceParts(parts, QStringLiteral("한글"));
            text.replace(QStringLiteral("Qt"), QStringLiteral("한글"));
        }
        for (const Edit& edit : c.edits) {
            if (edit.removed > 0) {
                r->deleteMid(edit.at + 1, edit.at + edit.removed);
                text.remove(edit.at, edit.removed);
            }
            const QString inserted = QString::fromUtf8(edit.inserted);
            if (!inserted.isEmpty()) {
                r->insertText(edit.at + r->getStartPosition() - 1, inserted);
                text.insert(edit.at, inserted);
            }
        }
        ASSERT_EQ(r->getText(false), text);
        auto fresh = run(text);
        fresh->setFont(QStringLiteral("Monaco"));
        fresh->setFontSize(12);
        EXPECT_EQ(composedWith(fonts, {r}), composedWith(before, {fresh}));
    }
}

TEST_F(LineBreakingPropertyTest, ARunWithManyPartsReplacedAtOnceBreaksAsOneBrokenBeforeAddingUpWasKnown) {
    // Replace All rebuilds a run's text once for all its occurrences: what it keeps of the advances and of
    // where the run was edited must leave the lines those edits one after another would leave, kerned
    // pairs and ligatures they bring in included.
    FTFontMetricsMeasurer fonts;
    const NeverAddingUpMeasurer before(fonts);
    const QString base = QStringLiteral("mum nun mun num ").repeated(150);
    struct Case {
        const char* name;
        int every;   // an occurrence every so many characters
        int removed; // characters each replaces
        const char* inserted;
    };
    const Case cases[] = {
        {"letters, longer", 37, 3, "nmun"},
        {"letters, shorter", 53, 4, "u"},
        {"deleted", 101, 2, ""},
        {"kerned pairs everywhere", 41, 1, "AV"},
        {"a ligature now and then", 613, 3, "ffi"},
        {"next to one another", 3, 1, "m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = run(base);
        r->setFont(QStringLiteral("DejaVu Sans"));
        r->setFontSize(13);
        setColumn(260.5);
        ASSERT_FALSE(composedWith(fonts, {r}).empty());
        const QString inserted = QString::fromLatin1(c.inserted);
        std::vector<FTStyleRun::Replacement> parts;
        QString text;
        int from = 0;
        for (int at = 5; at + c.removed <= base.size(); at += c.every) {
            parts.push_back({at, c.removed});
            text += base.mid(from, at - from) + inserted;
            from = at + c.removed;
        }
        text += base.mid(from);
        r->replaceParts(parts, inserted);
        ASSERT_EQ(r->getText(false), text);
        ASSERT_EQ(r->getLength(), text.size());
        auto fresh = run(text);
        fresh->setFont(QStringLiteral("DejaVu Sans"));
        fresh->setFontSize(13);
        EXPECT_EQ(composedWith(fonts, {r}), composedWith(before, {fresh}));
    }
}

// Kerns "To" and "Va" only in some looks (bold, italic, 14 pixels, the family "Kerned"; or in every look),
// and "AV" in every look, each pair by 9 pixels: whether a text measures as its advances add up depends on
// the text, its look and the measurer.
class LookKerningMeasurer : public FixedWidthMeasurer {
public:
    explicit LookKerningMeasurer(bool everyLook = false) : everyLook(everyLook) {}
    bool kernsLook(const FTFontDescription& font) const {
        return everyLook || font.bold || font.italic || font.size == 14.0 ||
               font.name == QLatin1String("Kerned");
    }
    double pairKerning(QChar before, QChar after, const FTFontDescription& font) const {
        const QString pair = QString(before) + after;
        if (pair == QLatin1String("AV") ||
            (kernsLook(font) && (pair == QLatin1String("To") || pair == QLatin1String("Va"))))
            return -9.0;
        return 0.0;
    }
    double width(const QString& text, const FTFontDescription& font, double scale) const override {
        double w = 0.0;
        for (qsizetype i = 0; i < text.size(); ++i)
            w += 10.0 + (i > 0 ? pairKerning(text.at(i - 1), text.at(i), font) : 0.0);
        return w * scale;
    }
    void advances(QStringView text, const FTFontDescription&, double scale, double* out) const override {
        std::fill_n(out, text.size(), 10.0 * scale);
    }
    bool measuresAsAdvances(QStringView text, const FTFontDescription& font, double) const override {
        ++asked;
        for (qsizetype i = 1; i < text.size(); ++i) {
            if (pairKerning(text[i - 1], text[i], font) != 0.0)
                return false;
        }
        return true;
    }

    mutable int asked = 0;
    const bool everyLook;
};

// A new width composes every paragraph again, and what shaping told of a run's text then stands without
// shaping it again; a run whose look, text or measurer changed in between is asked anew, and breaks as a
// fresh run of its new look does.
TEST_F(LineBreakingPropertyTest, ARunComposedAgainAfterItsLookChangedBreaksAsAFreshRun) {
    LookKerningMeasurer plain;
    LookKerningMeasurer other(true);
    struct Change {
        const char* name;
        std::function<void(FTStyleRun&)> apply;
        const FTTextMeasurer* measurer;
        bool textChanged = false;
        // The runs' text before the change.
        const char* text = "To Vast Toward Vanity ";
    };
    const Change changes[] = {
        {"nothing", [](FTStyleRun&) {}, &plain},
        {"made bold", [](FTStyleRun& r) { r.bold = true; }, &plain},
        {"made italic", [](FTStyleRun& r) { r.italic = true; }, &plain},
        {"another size", [](FTStyleRun& r) { r.setFontSize(14); }, &plain},
        {"another family", [](FTStyleRun& r) { r.setFont(QStringLiteral("Kerned")); }, &plain},
        {"a kerned pair typed",
         [](FTStyleRun& r) { r.insertText(r.getStartPosition() + 2, QStringLiteral("AV")); }, &plain, true},
        // Deleting or replacing text brings "A" and "V" together: the run no longer measures as its
        // advances add up, which a kept answer would still say.
        {"a kerned pair made by deleting", [](FTStyleRun& r) { r.deleteMid(5, 5); }, &plain, true,
         "To A-Vast Toward Vanity "},
        {"a kerned pair made by deleting at the caret",
         [](FTStyleRun& r) { r.deleteText(r.getStartPosition() + 4); }, &plain, true,
         "To A-Vast Toward Vanity "},
        {"a kerned pair made by replacing",
         [](FTStyleRun& r) {
             r.replaceParts({{4, 1}}, QStringLiteral("V"));
         },
         &plain, true, "To A-ast Toward Vanity "},
        {"the same look, another measurer", [](FTStyleRun&) {}, &other},
    };
    // Runs of one font side by side (the underline keeps them apart) whose text kerns in the looks above.
    auto paragraph = [&](const Change& change, bool applied) {
        FTParagraph::ItemList items;
        for (int i = 0; i < 6; ++i) {
            auto r = run(QString::fromLatin1(change.text));
            r->setFont(QStringLiteral("Sans"));
            r->setFontSize(12);
            r->underline = i % 2 == 0;
            if (applied)
                change.apply(*r);
            items.push_back(r);
        }
        return items;
    };
    auto lines = [&] {
        std::vector<ComposedLine> out;
        for (int i = 0; i < p->getLineCount(); ++i) {
            FTLine& line = *p->getLine(i);
            out.push_back({line.getParagraphOffset(), line.getLength(), line.getWidth(1.0),
                           line.getHeight(1.0), line.getAscent(1.0)});
        }
        return out;
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        setColumn(300.0);
        FTParagraph::ItemList items = paragraph(change, false);
        ASSERT_GT(composedWith(plain, items).size(), 1u);
        const int asked = plain.asked + other.asked;
        for (const auto& item : items)
            change.apply(static_cast<FTStyleRun&>(*item));
        // As a new width of the window composes it: the runs stay, only their lines go.
        control.measurer = change.measurer;
        setColumn(270.0);
        if (change.textChanged)
            p->makeDirty();
        else
            p->makeDirtyForLayout();
        p->updatePositions(true);
        p->composeLines();
        const std::vector<ComposedLine> again = lines();
        if (&change == &changes[0]) {
            EXPECT_EQ(plain.asked + other.asked, asked) << "what shaping told of the runs stands";
        }
        EXPECT_EQ(again, composedWith(MeasuringOnlyMeasurer(*change.measurer), paragraph(change, true)));
    }
}

} // namespace
