#include "editor/MarkdownPieces.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The pieces as regular expressions (see MarkdownPieces.h), the readers' reference.
const QRegularExpression& piecePattern() {
    static const QRegularExpression pattern(QStringList{
        QStringLiteral("<.+?>"),
        QStringLiteral("^#.+"),
        QStringLiteral("^>+.+"),
        QStringLiteral("`.+?`"),
        QStringLiteral("^   +.*"),
        QStringLiteral("_+?\\S.+?\\S_+"),
        QStringLiteral("\\*+?\\S.+?\\S\\*+"),
        QStringLiteral("<!--.+-->.*"),
        QStringLiteral("\\[.+?\\]\\(.+?\\)"),
        QStringLiteral("^\\t+?.+"),
        QStringLiteral("^\\* \\* \\*.*"),
        QStringLiteral("^\\*\\*\\*.*"),
        QStringLiteral("^\\- \\- \\-.*"),
        QStringLiteral("^\\-\\-\\-.*"),
        QStringLiteral("^\\=\\=\\=.*"),
        QStringLiteral("^\\* .+"),
        QStringLiteral("^\\d+\\..+"),
        QStringLiteral(".+?"),
    }
                                                .join(QLatin1Char('|')));
    return pattern;
}

const QRegularExpression& quotePattern() {
    static const QRegularExpression pattern(QStringLiteral("`.+?`|_+?\\S.+?\\S_+|\\*+?\\S.+?\\S\\*+|.+?"));
    return pattern;
}

const QRegularExpression& quoteMarkupPattern() {
    static const QRegularExpression pattern(QStringLiteral("`.+?`|_+?\\S.+?\\S_+|\\*+?\\S.+?\\S\\*+"));
    return pattern;
}

// What the pattern matches anchored at the position, as a length (0 for none).
qsizetype patternAt(const QRegularExpression& pattern, QStringView text, qsizetype position) {
    const QRegularExpressionMatch match = pattern.match(text, position, QRegularExpression::NormalMatch,
                                                        QRegularExpression::AnchorAtOffsetMatchOption);
    return match.hasMatch() ? match.capturedLength() : 0;
}

// The text with each lone half of a surrogate pair as the replacement character, which the patterns read
// (they refuse a text that is not well formed) and the readers take the half for.
QString wellFormed(QString text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

// Every reader against its pattern at every position where a character begins (and one past the end).
void expectReadersAgreeWithPatterns(const QString& text) {
    const QString reference = wellFormed(text);
    const auto shown = [&text](qsizetype position) {
        QString escaped = text;
        escaped.replace(QChar(10), QStringLiteral("\\n"));
        return QStringLiteral("\"%1\" at %2").arg(escaped).arg(position).toStdString();
    };
    for (qsizetype position = 0; position <= text.size(); ++position) {
        if (position > 0 && position < text.size() && text[position - 1].isHighSurrogate() &&
            text[position].isLowSurrogate())
            continue;
        EXPECT_EQ(MarkdownPieces::pieceAt(text, position), patternAt(piecePattern(), reference, position))
            << "piece of " << shown(position);
        EXPECT_EQ(MarkdownPieces::quotePieceAt(text, position),
                  patternAt(quotePattern(), reference, position))
            << "quote piece of " << shown(position);
    }
    EXPECT_EQ(MarkdownPieces::hasQuoteMarkup(text), quoteMarkupPattern().match(reference).hasMatch())
        << "quote markup in " << shown(0);
}

// Texts where a reader that skipped or shortened a step of its pattern would answer otherwise.
TEST(MarkdownPieces, ReadEachConstructAsItsPatternMatchesIt) {
    const QStringList texts = {
        // tags and comments: the first ">" closes, one character at least before it, not across lines
        "<>",
        "<>>",
        "<a>",
        "<a\n>",
        "<!-- a -->",
        "<!-- a > b -->",
        "<!---->",
        "<!-- x",
        "a <b> c </b>",
        // code spans
        "``",
        "```",
        "`a`",
        "`a\n`",
        "x `a` y `b`",
        // emphasis: a non-blank after the opening marks, a non-blank before the closing ones, the
        // closing marks taken greedily, runs of marks, blanks that are not white space to the pattern
        "_a_",
        "_ab_",
        "_abc_",
        "__abc__",
        "___",
        "____",
        "_____",
        "_ a b_",
        "_a b _",
        "_ab c___ d",
        "_a\nbc_",
        "_ab\n_",
        "*a*",
        "*abc*",
        "**bold** text",
        "*a * b*",
        "* a *",
        "*\tab*",
        "*a\x0b"
        "b*",
        "*a\x0c"
        "b*",
        "*\x0b"
        "ab*",
        "_ab\x0c"
        "_",
        "*a\rb*",
        "_\u00a0b\u00a0_",
        "_\u0085x\u2028_",
        "_ab\u00a0_",
        "a_b_c_d",
        // links: "](" after one character at least, ")" after one more, the first of each
        "[a](b)",
        "[a]()",
        "[a]())",
        "[]](x)",
        "[a](b\n)",
        "[a\n](b)",
        "[a] (b)",
        "[a](b)(c)",
        "[a]](b)",
        "[[a](b)",
        "[a](b",
        "[Figure 1]",
        // the alternatives anchored at the start, and the same text past it
        "#",
        "#\n",
        "# x",
        "x # y",
        ">",
        ">>",
        ">\n",
        ">>\n",
        "> q",
        "x > y",
        "   ",
        "  x",
        "    x\ny",
        " x   y",
        "\t",
        "\t\n",
        "\t\t",
        "\tx",
        "x\ty",
        "***",
        "* * *",
        "** *",
        "* *",
        "*** x",
        "---",
        "- - -",
        "-- -",
        "===",
        "==",
        "* ",
        "* x",
        "*  ",
        "* \nx",
        "1.",
        "1.x",
        "12. x",
        "12 .x",
        "1.\n",
        ".1",
        "x1. y",
        "\u0661. x",
        "\uff11. x",
        // line feeds stay unmatched, carriage returns and other controls do not
        "\n",
        "a\nb",
        "\n# x",
        "\r",
        "a\rb",
        // quote texts
        "> quote with `code` and *stress* end",
        "> a * b",
        "> `",
        "> _x_ and `",
    };
    for (const QString& text : texts)
        expectReadersAgreeWithPatterns(text);
}

// Random texts over the characters the patterns care about, where one kind of piece begins inside
// another.
TEST(MarkdownPieces, ReadACharacterOutsideTheBasicPlaneAsOneCharacter) {
    // A pair is one character, and so one character short where a construct needs one, two or three: in
    // front of the closing mark, after the opening one, alone between them.
    const QString face = QString::fromUtf16(u"\U0001F600");
    const QString family = QString::fromUtf16(u"\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const QString flag = QString::fromUtf16(u"\U0001F1EB\U0001F1F7");
    const QStringList templates = {
        "_@_",        "_@@_",         "_@@@_", "_a@_",  "_@a_", "*@*",      "**@**",  "*@ b*",  "*a @*",
        "__@__",      "_@\n@_",       "`@`",   "`@\n`", "<@>",  "<!--@-->", "<!-- @", "[@](@)", "[@]()",
        "# @",        "> @",          "> *@*", "> `@`", "\t@",  "* @",      "1.@",    "@",      "@_a_",
        "a @ *b@* c", "x `a` @ `b@`", "_@ @_", "_ @_",  "@@",   "\n@",
    };
    for (const QString& shape : templates) {
        for (const QString& stand : {face, family, flag})
            expectReadersAgreeWithPatterns(QString(shape).replace(QLatin1Char('@'), stand));
    }
}

TEST(MarkdownPieces, ReadALoneHalfOfAPairAsOneCharacter) {
    for (const char16_t half : {u'\xD800', u'\xDBFF', u'\xDC00', u'\xDFFF'}) {
        for (const char* shape : {"_@_", "_@@_", "_a@_", "@", "`@`", "*@b*", "@\n", "# @"})
            expectReadersAgreeWithPatterns(QString::fromLatin1(shape).replace(QLatin1Char('@'), QChar(half)));
    }
    // A high half before a low one that is not its own, and the halves the wrong way round.
    expectReadersAgreeWithPatterns(QStringLiteral("_") + QChar(0xD800) + QChar(0xD800) + QChar(0xDC00) +
                                   QStringLiteral("_"));
    expectReadersAgreeWithPatterns(QStringLiteral("_") + QChar(0xDC00) + QChar(0xD800) +
                                   QStringLiteral("a_"));
}

// Random texts over the characters the patterns care about, where one kind of piece begins inside
// another, with characters of one and of two units, combining marks and a lone half of a pair.
TEST(MarkdownPieces, AgreeWithThePatternsOnRandomTexts) {
    QStringList alphabet;
    for (const QChar c : QStringLiteral("<>#`_*[]()\t -=.19ax\n\r\u00a0\u0085\u00e9!\u4e2d\u3000\u0301"))
        alphabet << QString(c);
    alphabet << QString(QChar(0x0b)) << QString::fromUtf16(u"\U0001F600") << QString::fromUtf16(u"\U0001D4B3")
             << QString::fromUtf16(u"\U0001F44D\U0001F3FD") << QString(QChar(0xD83D));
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

} // namespace
