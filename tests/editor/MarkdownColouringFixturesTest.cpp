#include "MarkdownTestSupport.h"

#include "engine/paragraph/FTParagraph.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>

// The colouring of texts recorded when the colouring still ran regular expressions, which read a surrogate
// pair as one character: short texts with every construct (with and without emoji, CJK and combining marks
// in them) and random ones, and the real article of the benchmarks with and without emoji sown through it.
// The hand-written readers must colour every one of them alike.

namespace {

QString testData() {
    return qEnvironmentVariable("QUORVEL_TEST_DATA", QStringLiteral(QUORVEL_DEFAULT_TEST_DATA));
}

// A paragraph's items in short: a run as a letter for its colour and its length in UTF-16 units ("e7"), a
// tab as "T".
QString runsOf(const FTParagraph& paragraph) {
    static const std::map<QRgb, QChar> letters = {
        {0x000000, u'p'}, {0x6500FE, u's'}, {0x0000FF, u'h'}, {0x7F7F7F, u'q'},
        {0x6666FF, u'c'}, {0xFF0000, u'e'}, {0x008000, u'l'}, {0xFF66FF, u'm'},
    };
    QStringList items;
    for (int i = 0; i < paragraph.getItemCount(); ++i) {
        const auto item = paragraph.getItem(i);
        if (FTItemKinds::isTab(*item)) {
            // Each of the tabs side by side that one item holds.
            items << QStringList(item->getLength(), QStringLiteral("T"));
        } else if (FTStyleRun* run = FTItemKinds::asRun(item)) {
            const auto letter = letters.find(run->textColor.rgb() & 0xFFFFFF);
            const QString colour = letter == letters.end() ? run->textColor.name() : QString(letter->second);
            items << colour + QString::number(run->getText(false).size());
        } else {
            items << QStringLiteral("?");
        }
    }
    return items.join(QLatin1Char(' '));
}

// Every paragraph of the document coloured from its text, as opening colours it.
QStringList colouredRuns(MarkdownEditor& editor, const QString& text) {
    editor.document->setText(text);
    editor.coloring->composeDirtyParagraphs();
    QStringList runs;
    for (int p = 0; p < editor.document->getParagraphCount(); ++p)
        runs << runsOf(*editor.document->getParagraph(p));
    editor.document->clearDirtyParagraphs();
    return runs;
}

// A recorded text: a backslash doubled, line breaks and other controls as a backslash, "u" and four hex
// digits.
QString unescaped(QStringView line) {
    QString out;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] != QLatin1Char('\\')) {
            out += line[i];
        } else if (line.mid(i + 1).startsWith(u'\\')) {
            out += QLatin1Char('\\');
            ++i;
        } else {
            out += QChar(line.mid(i + 2, 4).toUShort(nullptr, 16));
            i += 5;
        }
    }
    return out;
}

QString realArticle() {
    QFile file(testData() + QStringLiteral("/../../../bench/data/node-20-changelog.md"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The article with characters outside the basic plane sown through it: one after every fifth blank, from
// a cycle of a face, a flag, a thumb with its skin tone and a mathematical letter, so that they fall inside
// code spans, emphasis, links and headings as well as between them.
QString withEmoji(const QString& article) {
    const QStringList sown = {QString::fromUtf16(u"\U0001F600"), QString::fromUtf16(u"\U0001F1EB\U0001F1F7"),
                              QString::fromUtf16(u"\U0001F44D\U0001F3FD"), QString::fromUtf16(u"\U0001D4B3")};
    QString out;
    out.reserve(article.size() * 11 / 10);
    int blanks = 0;
    for (const QChar c : article) {
        out += c;
        if (c == QLatin1Char(' ') && ++blanks % 5 == 0)
            out += sown.at((blanks / 5) % sown.size());
    }
    return out;
}

// The recorded texts, each as its escaped text on one line and its paragraphs' runs on the next.
TEST(MarkdownColouringFixtures, ColourTheRecordedTextsAsRecorded) {
    QFile file(testData() + QStringLiteral("/markdown-colouring-texts.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    ASSERT_GT(lines.size(), 2000);
    MarkdownEditor editor;
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
        const QString text = unescaped(lines.at(i));
        EXPECT_EQ(colouredRuns(editor, text).join(QStringLiteral(" / ")), lines.at(i + 1))
            << "line " << i + 1 << ": " << lines.at(i).toStdString();
    }
}

// The article's paragraphs one a line, then "--" and those of the article with emoji.
TEST(MarkdownColouringFixtures, ColourTheRealArticleAsRecorded) {
    const QString article = realArticle();
    ASSERT_FALSE(article.isEmpty());
    QFile file(testData() + QStringLiteral("/markdown-colouring-article.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QStringList recorded = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    const qsizetype cut = recorded.indexOf(QStringLiteral("--"));
    ASSERT_GT(cut, 0);
    const std::pair<QString, QStringList> versions[] = {
        {article, recorded.mid(0, cut)},
        {withEmoji(article), recorded.mid(cut + 1, recorded.size() - cut - 2)},
    };
    MarkdownEditor editor;
    for (const auto& [text, expected] : versions) {
        const QStringList runs = colouredRuns(editor, text);
        ASSERT_EQ(runs.size(), expected.size());
        int differing = 0;
        for (qsizetype p = 0; p < runs.size() && differing < 10; ++p) {
            if (runs.at(p) != expected.at(p)) {
                ++differing;
                ADD_FAILURE() << "paragraph " << p << ": "
                              << text.split(QLatin1Char('\n')).at(p).toStdString() << "\n  coloured "
                              << runs.at(p).toStdString() << "\n  recorded " << expected.at(p).toStdString();
            }
        }
    }
}

} // namespace
