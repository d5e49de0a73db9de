#pragma once

// What the benchmarks of the Markdown editor share with their peer, the editor a Qt author would write
// instead: the generated article with every construct the colouring tells apart, the place in it where
// keystrokes go, a QSyntaxHighlighter doing comparable regular-expression colouring, and the status text
// counted from the whole text after every change.

#include "EditViewBench.h"

#include "editor/LiveWordCount.h"

#include <QColor>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QTextDocument>

#include <vector>

namespace markdownpeer {

// The article's kinds of paragraph and the rest of the constructs the colouring tells apart.
inline QString markdownText(int paragraphs) {
    static const QStringList kinds =
        editviewbench::articleKinds() +
        QStringList{
            QStringLiteral("* A bulleted item %1 that says one short thing about it"),
            QStringLiteral("12. A numbered step, %1, with _stress_ on one word in it"),
            QStringLiteral("<!-- note %1 --> and a <b>tag</b>, see [Figure %1] below"),
            QStringLiteral("\tcolumn %1\tsecond\tthird"),
            QString(),
        };
    return editviewbench::markdownText(paragraphs, kinds);
}

// A paragraph of plain prose in the middle of the document, where the keystrokes go.
inline int middleProse(int paragraphs) {
    const int kinds = static_cast<int>(editviewbench::articleKinds().size()) + 5;
    const int half = paragraphs / 2;
    return half - half % kinds + 1;
}

// Comparable colouring for the peer: the same constructs, one pattern each, applied per line.
class PeerHighlighter : public QSyntaxHighlighter {
public:
    explicit PeerHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
        auto rule = [this](const char* pattern, QRgb color) {
            QTextCharFormat format;
            format.setForeground(QColor::fromRgb(color));
            rules.push_back({QRegularExpression(QString::fromLatin1(pattern)), format});
        };
        rule("<.+?>", 0x6500FE);
        rule("^#.+", 0x0000FF);
        rule("^>+.+", 0x7F7F7F);
        rule("`.+?`", 0x6666FF);
        rule("^   +.*", 0x6666FF);
        rule("_+?\\S.+?\\S_+", 0xFF0000);
        rule("\\*+?\\S.+?\\S\\*+", 0xFF0000);
        rule("<!--.+-->.*", 0xFF66FF);
        rule("\\[.+?\\]\\(.+?\\)", 0xFF0000);
        rule("^\\t+?.+", 0x6666FF);
        rule("^(\\* \\* \\*|\\*\\*\\*|- - -|---|===).*", 0x0000FF);
        rule("^(\\* |\\d+\\. ).+", 0x008000);
    }

protected:
    void highlightBlock(const QString& text) override {
        for (const Rule& r : rules) {
            for (auto it = r.pattern.globalMatch(text); it.hasNext();) {
                const QRegularExpressionMatch match = it.next();
                setFormat(static_cast<int>(match.capturedStart()), static_cast<int>(match.capturedLength()),
                          r.format);
            }
        }
    }

private:
    struct Rule {
        QRegularExpression pattern;
        QTextCharFormat format;
    };
    std::vector<Rule> rules;
};

// What the peer's status line would show: the whole text counted after every change.
inline QString peerStatus(const QTextDocument& document) {
    const QString text = document.toPlainText();
    const int words = LiveWordCount::countWords(text);
    LiveWordCount::Counts counts;
    counts.characters = static_cast<int>(text.size());
    counts.words = words;
    counts.paragraphs = text.isEmpty() ? 0 : static_cast<int>(text.count(QChar(10))) + 1;
    counts.pages = LiveWordCount::guesstimatePages(text, words);
    return LiveWordCount::statusText(counts, false);
}

} // namespace markdownpeer
