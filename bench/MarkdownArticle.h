#pragma once

// A generated Markdown article of a given size, from a fixed seed: headings, prose in long and in
// hard-wrapped lines with emphasis, code spans, links and a few non-ASCII characters, lists, quotes, code
// blocks, tables, comments and blank lines, as the benchmarks of opening a file read it.

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <iterator>

namespace markdownarticle {

// The seed of the articles the benchmarks open, so that they all read the same text.
inline constexpr quint32 kSeed = 20261214;

class MarkdownWriter {
public:
    explicit MarkdownWriter(quint32 seed) : random(seed) {}

    // Blocks separated by blank lines until the text holds `bytes` UTF-8 bytes or more, in lines ended by
    // line feeds.
    QByteArray article(qsizetype bytes) {
        QString text;
        qsizetype written = 0;
        while (written < bytes) {
            const qsizetype before = text.size();
            block(text);
            text += QLatin1Char('\n');
            written += QStringView(text).mid(before).toUtf8().size();
        }
        return text.toUtf8();
    }

private:
    int below(int n) { return static_cast<int>(random.bounded(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    bool oneIn(int n) { return below(n) == 0; }

    QString word() {
        static const char* const words[] = {
            "the",       "of",        "and",     "to",        "a",        "in",       "is",      "that",
            "for",       "it",        "as",      "with",      "was",      "on",       "be",      "by",
            "this",      "are",       "from",    "or",        "have",     "not",      "but",     "which",
            "editor",    "article",   "magazine", "author",   "reader",   "page",     "paragraph", "section",
            "file",      "window",    "text",    "word",      "line",     "heading",  "list",    "table",
            "figure",    "sidebar",   "column",  "template",  "preview",  "format",   "style",   "issue",
            "writing",   "published", "draft",   "revision",  "proof",    "deadline", "layout",  "typeface",
            "measure",   "quickly",   "simply",  "carefully", "usually",  "perhaps",  "although", "because",
            "important", "different", "several", "available", "possible", "difficult", "following", "together",
            "Markdown",  "HTML",      "Linux",   "keyboard",  "shortcut", "command",  "menu",    "button",
            "document",  "version",   "change",  "question",  "answer",   "example",  "result",  "reason",
        };
        return QString::fromLatin1(words[below(static_cast<int>(std::size(words)))]);
    }

    // Words with, now and then, emphasis, a code span, a link or a non-ASCII character.
    QString phrase(int words) {
        QString out;
        for (int i = 0; i < words; ++i) {
            if (i > 0)
                out += QLatin1Char(' ');
            QString w = word();
            switch (below(40)) {
            case 0:
                w = QLatin1Char('*') + w + QLatin1Char('*');
                break;
            case 1:
                w = QStringLiteral("**") + w + QStringLiteral("**");
                break;
            case 2:
                w = QLatin1Char('`') + w + QStringLiteral("()`");
                break;
            case 3:
                w = QLatin1Char('[') + w + QStringLiteral("](https://www.example.com/") + word() +
                    QLatin1Char(')');
                break;
            case 4:
                w += QString::fromUtf8(oneIn(2) ? " \xE2\x80\x94" : "\xC3\xA9"); // a dash, an accent
                break;
            case 5:
                w += QString::fromUtf8(oneIn(2) ? " \xE2\x86\x92" : "\xE2\x84\xA2"); // an arrow, a trade mark
                break;
            default:
                break;
            }
            out += w;
        }
        return out;
    }

    QString sentence() {
        QString s = phrase(between(5, 22));
        s[0] = s[0].toUpper();
        static const char* const ends[] = {".", ".", ".", "?", "!", ":"};
        return s + QString::fromLatin1(ends[below(6)]);
    }

    QString prose(int sentences) {
        QStringList out;
        for (int i = 0; i < sentences; ++i)
            out << sentence();
        return out.join(QLatin1Char(' '));
    }

    // Prose broken by hand before 72 columns, as many authors write it.
    static QString hardWrapped(const QString& text) {
        QString out;
        int column = 0;
        for (const QString& w : text.split(QLatin1Char(' '))) {
            if (column > 0 && column + 1 + w.size() > 72) {
                out += QLatin1Char('\n');
                column = 0;
            } else if (column > 0) {
                out += QLatin1Char(' ');
                ++column;
            }
            out += w;
            column += static_cast<int>(w.size());
        }
        return out + QLatin1Char('\n');
    }

    void block(QString& text) {
        const int kind = below(100);
        if (kind < 8) {
            text += QString(between(1, 3), QLatin1Char('#')) + QLatin1Char(' ') + phrase(between(3, 8)) +
                    QLatin1Char('\n');
        } else if (kind < 40) {
            // A paragraph on one line, from a sentence to a long stretch of prose.
            const int sentences = oneIn(5) ? between(6, 14) : between(1, 5);
            text += prose(sentences) + QLatin1Char('\n');
        } else if (kind < 60) {
            text += hardWrapped(prose(between(2, 7)));
        } else if (kind < 75) {
            const bool numbered = oneIn(3);
            const int items = between(2, 7);
            for (int i = 1; i <= items; ++i)
                text += (numbered ? QString::number(i) + QStringLiteral(". ") : QStringLiteral("- ")) +
                        phrase(between(3, 16)) + QLatin1Char('\n');
        } else if (kind < 83) {
            const int lines = between(1, 4);
            for (int i = 0; i < lines; ++i)
                text += QStringLiteral("> ") + sentence() + QLatin1Char('\n');
        } else if (kind < 93) {
            const bool fenced = oneIn(2);
            if (fenced)
                text += QStringLiteral("```\n");
            const int lines = between(3, 12);
            for (int i = 0; i < lines; ++i) {
                const QString indent = fenced ? QString(4 * below(3), QLatin1Char(' ')) : QStringLiteral("    ");
                text += indent + QStringLiteral("int %1 = %2(%3, %4); // %5\n")
                                     .arg(word(), word(), QString::number(below(1000)), word(), phrase(3));
            }
            if (fenced)
                text += QStringLiteral("```\n");
        } else if (kind < 97) {
            text += QStringLiteral("| %1 | %2 |\n|---|---|\n").arg(word(), word());
            const int rows = between(2, 6);
            for (int i = 0; i < rows; ++i)
                text += QStringLiteral("| %1 | %2 |\n").arg(phrase(2), phrase(between(1, 5)));
        } else {
            text += QStringLiteral("<!-- %1 -->\n").arg(phrase(between(3, 9)));
        }
    }

    QRandomGenerator random;
};

} // namespace markdownarticle
