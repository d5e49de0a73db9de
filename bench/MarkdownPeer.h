#pragma once

// What the benchmarks of the Markdown editor share with their peer, the editor a Qt author would write
// instead: the generated article with every construct the colouring tells apart, the place in it where
// keystrokes go, a QSyntaxHighlighter doing comparable regular-expression colouring, and a live count kept
// per block and recounted for the blocks a change touches, as the editor's count follows the paragraphs
// it is told changed.

#include "EditViewBench.h"

#include "editor/LiveWordCount.h"

#include <QColor>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>

#include <memory>
#include <utility>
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

// The peer's live count: each block's counts kept with the block, their sums kept beside, and the blocks
// a change touches counted again. A block that goes takes its counts out of the sums.
class PeerCount {
public:
    explicit PeerCount(QTextDocument& document) : document(document) {
        connection = QObject::connect(&document, &QTextDocument::contentsChange, &document,
                                      [this](int position, int, int added) { recount(position, added); });
        recount(0, document.characterCount());
    }
    ~PeerCount() { QObject::disconnect(connection); }

    PeerCount(const PeerCount&) = delete;
    PeerCount& operator=(const PeerCount&) = delete;

    // What the status line shows, in the editor's words.
    QString status() const {
        const int blocks = document.blockCount();
        LiveWordCount::Counts counts;
        counts.characters = static_cast<int>(sums->characters) + blocks - 1;
        counts.words = static_cast<int>(sums->words);
        counts.paragraphs = counts.characters == 0 ? 0 : blocks;
        counts.pages = LiveWordCount::pagesFor(static_cast<int>(sums->figureReferences), counts.words);
        return LiveWordCount::statusText(counts, false);
    }

private:
    struct Sums {
        long long characters = 0;
        long long words = 0;
        long long figureReferences = 0;
    };
    class BlockCounts : public QTextBlockUserData {
    public:
        BlockCounts(std::shared_ptr<Sums> sums, const QString& text)
            : sums(std::move(sums)), characters(static_cast<int>(text.size())),
              words(LiveWordCount::countWords(text)),
              figureReferences(LiveWordCount::countFigureReferences(text)) {
            add(1);
        }
        ~BlockCounts() override { add(-1); }

    private:
        void add(int sign) {
            sums->characters += sign * characters;
            sums->words += sign * words;
            sums->figureReferences += sign * figureReferences;
        }
        std::shared_ptr<Sums> sums;
        int characters;
        int words;
        int figureReferences;
    };

    void recount(int position, int added) {
        const QTextBlock last = document.findBlock(position + added);
        for (QTextBlock block = document.findBlock(position); block.isValid(); block = block.next()) {
            // The block deletes the counts it held.
            block.setUserData(new BlockCounts(sums, block.text()));
            if (block == last)
                break;
        }
    }

    QTextDocument& document;
    // Shared with the blocks' counts, which the document may delete after the count is gone.
    std::shared_ptr<Sums> sums = std::make_shared<Sums>();
    QMetaObject::Connection connection;
};

} // namespace markdownpeer
