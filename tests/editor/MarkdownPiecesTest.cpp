#include "editor/MarkdownColoring.h"
#include "editor/MarkdownPieces.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// What the pattern matches anchored at the position, as a length (0 for none).
qsizetype patternAt(const QRegularExpression& pattern, QStringView text, qsizetype position) {
    const QRegularExpressionMatch match = pattern.match(text, position, QRegularExpression::NormalMatch,
                                                        QRegularExpression::AnchorAtOffsetMatchOption);
    return match.hasMatch() ? match.capturedLength() : 0;
}

// Every reader against its pattern at every position of the text (and one past its end).
void expectReadersAgreeWithPatterns(const QString& text) {
    ASSERT_TRUE(MarkdownPieces::readable(text));
    const auto shown = [&text](qsizetype position) {
        QString escaped = text;
        escaped.replace(QChar(10), QStringLiteral("\\n"));
        return QStringLiteral("\"%1\" at %2").arg(escaped).arg(position).toStdString();
    };
    for (qsizetype position = 0; position <= text.size(); ++position) {
        EXPECT_EQ(MarkdownPieces::pieceAt(text, position),
                  patternAt(MarkdownColoring::regColor(), text, position))
            << "piece of " << shown(position);
        EXPECT_EQ(MarkdownPieces::quotePieceAt(text, position),
                  patternAt(MarkdownColoring::quotePattern(), text, position))
            << "quote piece of " << shown(position);
    }
    EXPECT_EQ(MarkdownPieces::hasQuoteMarkup(text), MarkdownColoring::quoteMarkupPattern().match(text).hasMatch())
        << "quote markup in " << shown(0);
}

// Texts where a reader that skipped or shortened a step of its pattern would answer otherwise.
TEST(MarkdownPieces, ReadEachConstructAsItsPatternMatchesIt) {
    const QStringList texts = {
        // tags and comments: the first ">" closes, one character at least before it, not across lines
        "<>", "<>>", "<a>", "<a\n>", "<!-- a -->", "<!-- a > b -->", "<!---->", "<!-- x", "a <b> c </b>",
        // code spans
        "``", "```", "`a`", "`a\n`", "x `a` y `b`",
        // emphasis: a non-blank after the opening marks, a non-blank before the closing ones, the
        // closing marks taken greedily, runs of marks, blanks that are not white space to the pattern
        "_a_", "_ab_", "_abc_", "__abc__", "___", "____", "_____", "_ a b_", "_a b _", "_ab c___ d",
        "_a\nbc_", "_ab\n_", "*a*", "*abc*", "**bold** text", "*a * b*", "* a *", "*\tab*", "*a\x0b" "b*",
        "*a\x0c" "b*", "*\x0b" "ab*", "_ab\x0c" "_", "*a\rb*", "_\u00a0b\u00a0_", "_\u0085x\u2028_", "_ab\u00a0_", "a_b_c_d",
        // links: "](" after one character at least, ")" after one more, the first of each
        "[a](b)", "[a]()", "[a]())", "[]](x)", "[a](b\n)", "[a\n](b)", "[a] (b)", "[a](b)(c)", "[a]](b)",
        "[[a](b)", "[a](b", "[Figure 1]",
        // the alternatives anchored at the start, and the same text past it
        "#", "#\n", "# x", "x # y", ">", ">>", ">\n", ">>\n", "> q", "x > y", "   ", "  x", "    x\ny",
        " x   y", "\t", "\t\n", "\t\t", "\tx", "x\ty", "***", "* * *", "** *", "* *", "*** x", "---",
        "- - -", "-- -", "===", "==", "* ", "* x", "*  ", "* \nx", "1.", "1.x", "12. x", "12 .x", "1.\n",
        ".1", "x1. y", "\u0661. x", "\uff11. x",
        // line feeds stay unmatched, carriage returns and other controls do not
        "\n", "a\nb", "\n# x", "\r", "a\rb",
        // quote texts
        "> quote with `code` and *stress* end", "> a * b", "> `", "> _x_ and `",
    };
    for (const QString& text : texts)
        expectReadersAgreeWithPatterns(text);
}

// Random texts over the characters the patterns care about, where one kind of piece begins inside
// another.
TEST(MarkdownPieces, AgreeWithThePatternsOnRandomTexts) {
    const QString alphabet = QStringLiteral("<>#`_*[]()\t -=.19ax\n\r\u00a0\u0085\u00e9!") + QChar(0x0b);
    QRandomGenerator random(20261213);
    for (int round = 0; round < 6000; ++round) {
        QString text;
        const int length = static_cast<int>(random.bounded(24));
        for (int i = 0; i < length; ++i)
            text += alphabet.at(static_cast<qsizetype>(random.bounded(static_cast<int>(alphabet.size()))));
        expectReadersAgreeWithPatterns(text);
        if (::testing::Test::HasFailure())
            return;
    }
}

TEST(MarkdownPieces, LeaveTextsWithSurrogatesToThePatterns) {
    // The patterns read a pair as one character and refuse a lone half; the readers count units.
    const QString pair = QString::fromUtf16(u"\U0001F600");
    EXPECT_FALSE(MarkdownPieces::readable(QStringLiteral("_") + pair + QStringLiteral("x_")));
    EXPECT_FALSE(MarkdownPieces::readable(QStringLiteral("a") + QChar(0xD800)));
    EXPECT_FALSE(MarkdownPieces::readable(QString(QChar(0xDC00))));
    EXPECT_TRUE(MarkdownPieces::readable(QStringLiteral("caf\u00e9 \uffff")));
}

} // namespace
