#include "editor/MarkdownColoring.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTParagraphStyle.h"
#include "engine/items/FTStyleRun.h"
#include "engine/items/FTTab.h"
#include "engine/paragraph/FTItemKinds.h"
#include "engine/paragraph/FTParagraph.h"
#include "prefs/prefsClass.h"

#include <QStringList>

namespace {

const QChar kTab(9);

// The pieces of the combined pattern, tried in this order at each position; the last takes any one
// character, so the pieces of a paragraph follow one another without gaps.
QString combinedPattern() {
    const QStringList pieces = {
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
    };
    return pieces.join(QLatin1Char('|'));
}

// Inside a quote: code spans and emphasis, else one character.
const QRegularExpression& quotePattern() {
    static const QRegularExpression pattern(QStringLiteral("`.+?`|_+?\\S.+?\\S_+|\\*+?\\S.+?\\S\\*+|.+?"));
    return pattern;
}

// Whether a quote holds a code span or emphasis at all.
const QRegularExpression& quoteMarkupTest() {
    static const QRegularExpression pattern(QStringLiteral("`.+?`|_+?\\S.+?\\S_+|\\*+?\\S.+?\\S\\*+"));
    return pattern;
}

// Past the start of a paragraph, only a piece that begins with one of these characters can be more
// than one plain character: the other pieces of the pattern are anchored at the start, and every
// other single character is plain text. Plain stretches are therefore taken whole instead of one
// match per character, with the same result.
bool startsSomething(QChar c) {
    switch (c.unicode()) {
    case '<':
    case '#':
    case '>':
    case '`':
    case '\t':
    case '*':
    case '_':
    case '[':
        return true;
    default:
        return false;
    }
}

// Inside a quote, the characters that can open a code span or emphasis.
bool startsQuoteMarkup(QChar c) {
    return c == QLatin1Char('`') || c == QLatin1Char('_') || c == QLatin1Char('*');
}

bool isHorizontalRule(QStringView piece) {
    for (const char* rule : {"***", "* * *", "---", "- - -", "==="}) {
        if (piece.startsWith(QLatin1String(rule)))
            return true;
    }
    return false;
}

bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A whole number, optionally signed.
bool isWholeNumber(QStringView text) {
    if (!text.isEmpty() && (text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-')))
        text = text.mid(1);
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!isAsciiDigit(c))
            return false;
    }
    return true;
}

} // namespace

// Collects a paragraph's new items in text order. A piece that follows a piece of the same colour
// continues its run, so that a paragraph gets one run per coloured stretch rather than per piece.
class MarkdownColoring::Builder {
public:
    // Every rebuilt paragraph begins with an empty plain run, so that an empty one still has a run;
    // plain text at the start continues it.
    Builder(MarkdownColoring& owner, FTParagraph& paragraph)
        : owner(owner), paragraph(paragraph), runColor(owner.Plaintext), runOpen(true) {}

    void add(QStringView text, const QColor& color) {
        if (runOpen && runColor == color) {
            runText += text;
            return;
        }
        closeRun();
        runText = text.toString();
        runColor = color;
        runOpen = true;
    }

    void addTab() {
        closeRun();
        paragraph.addObjectFast(std::make_shared<FTTab>(&owner.control, true));
    }

    // Plain text waits, so that a stretch of it becomes one run.
    void addPlain(QStringView text) { pending += text; }

    void flushPlain() {
        if (pending.isEmpty())
            return;
        add(pending, owner.Plaintext);
        pending.clear();
    }

    void finish() {
        flushPlain();
        closeRun();
    }

private:
    void closeRun() {
        if (!runOpen)
            return;
        paragraph.addObjectFast(owner.createStyleRun(runText, runColor));
        runOpen = false;
        runText.clear();
    }

    MarkdownColoring& owner;
    FTParagraph& paragraph;
    QString pending;
    QString runText;
    QColor runColor;
    bool runOpen = false;
};

MarkdownColoring::MarkdownColoring(FTControlServices& control) : control(control) {
    watchedDocument();
}

MarkdownColoring::~MarkdownColoring() = default;

const QRegularExpression& MarkdownColoring::regColor() {
    static const QRegularExpression pattern(combinedPattern());
    return pattern;
}

FTDocument* MarkdownColoring::watchedDocument() {
    changes.watch(control.getDoc());
    return changes.watchedDocument();
}

void MarkdownColoring::open() {
    if (FTDocument* document = watchedDocument())
        document->addDefaultTabStops(10, 10.0);
}

bool MarkdownColoring::coloringEnabled() const {
    return !prefs || prefs->getBoolean(QStringLiteral("usecolorsyntaxing"), true);
}

void MarkdownColoring::composeDirtyParagraphs() {
    FTDocument* document = watchedDocument();
    if (!document)
        return;
    if (!coloringEnabled()) {
        changes.discard();
        return;
    }
    for (FTParagraph* paragraph : changes.take()) {
        if (!paragraph->isDirty() && document->getParagraph(paragraph->getAbsoluteIndex()) == paragraph)
            paragraph->makeDirty();
    }
    // Marking reported the paragraphs again; they are coloured now.
    changes.discard();
    for (const int index : document->getDirtyIndexes()) {
        if (FTParagraph* paragraph = document->getParagraph(index))
            colorParagraph(*paragraph);
    }
}

void MarkdownColoring::colorCodeLine(int index) {
    if (!coloringEnabled())
        return;
    FTDocument* document = watchedDocument();
    if (FTParagraph* paragraph = document ? document->getParagraph(index) : nullptr)
        colorParagraph(*paragraph);
}

void MarkdownColoring::colorParagraph(FTParagraph& paragraph) {
    const QString text = paragraph.getText(false);
    for (int i = 0; i < paragraph.getItemCount(); ++i) {
        const auto item = paragraph.getItem(i);
        if (FTItemKinds::asRun(item))
            cache.push_back(std::static_pointer_cast<FTStyleRun>(item));
    }
    // Only the items go: the composed lines keep the runs they share and stay valid for the same
    // text, and the page slices stay for the composition that follows to put back in place, instead of
    // being searched out of the page here. Every line is broken again from the new runs.
    paragraph.clearItems(-1);
    paragraph.setComposeLinesHint(-1);

    Builder out(*this, paragraph);
    const QRegularExpression& pattern = regColor();
    const qsizetype length = text.size();
    qsizetype position = 0;
    while (position < length) {
        if (position > 0 && !startsSomething(text.at(position))) {
            qsizetype end = position + 1;
            while (end < length && !startsSomething(text.at(end)))
                ++end;
            out.addPlain(QStringView(text).mid(position, end - position));
            position = end;
            continue;
        }
        const QRegularExpressionMatch match = pattern.match(text, position, QRegularExpression::NormalMatch,
                                                            QRegularExpression::AnchorAtOffsetMatchOption);
        // A character that no piece takes (a line feed) stays in the text as plain text.
        const qsizetype matched = match.hasMatch() ? match.capturedLength() : 0;
        if (matched <= 0) {
            out.addPlain(QStringView(text).mid(position, 1));
            ++position;
            continue;
        }
        const QStringView piece = QStringView(text).mid(position, matched);
        position += matched;

        if (piece.startsWith(QLatin1String("<!--"))) {
            out.flushPlain();
            out.add(piece, QColor::fromRgb(Comment));
        } else if (piece.startsWith(QLatin1Char('<'))) {
            out.flushPlain();
            out.add(piece, Strings);
        } else if (piece.startsWith(QLatin1Char('#'))) {
            out.flushPlain();
            out.add(piece, QColor::fromRgb(Heading));
        } else if (piece.startsWith(QLatin1Char('>'))) {
            out.flushPlain();
            colorQuote(out, piece);
        } else if (piece.startsWith(QLatin1Char('`'))) {
            out.flushPlain();
            out.add(piece, QColor::fromRgb(Code));
        } else if (piece.startsWith(kTab)) {
            out.flushPlain();
            const QList<QStringView> parts = piece.split(kTab);
            out.add(parts.front(), Plaintext);
            for (qsizetype i = 1; i < parts.size(); ++i) {
                out.addTab();
                out.add(parts.at(i), QColor::fromRgb(Code));
            }
        } else if (isHorizontalRule(piece)) {
            out.flushPlain();
            out.add(piece, QColor::fromRgb(Heading));
        } else if (piece.startsWith(QLatin1String("* ")) || isBulletNumber(piece)) {
            out.flushPlain();
            out.add(piece, QColor::fromRgb(ListItem));
        } else if (piece.startsWith(QLatin1Char('_')) || piece.startsWith(QLatin1Char('*'))) {
            out.flushPlain();
            out.add(piece, QColor::fromRgb(Emphasis));
        } else if (piece.startsWith(QLatin1Char('[')) && piece.endsWith(QLatin1Char(')'))) {
            out.flushPlain();
            out.add(piece, QColor::fromRgb(Emphasis));
        } else if (piece.startsWith(QLatin1String("   "))) {
            out.flushPlain();
            out.add(piece, QColor::fromRgb(Code));
        } else {
            out.addPlain(piece);
        }
    }
    out.finish();
    paragraph.reset();
}

void MarkdownColoring::colorQuote(Builder& out, QStringView piece) {
    const QColor quote = QColor::fromRgb(Quote);
    const QColor code = QColor::fromRgb(Code);
    if (piece.contains(kTab)) {
        const QList<QStringView> parts = piece.split(kTab);
        out.add(parts.front(), quote);
        for (qsizetype i = 1; i < parts.size(); ++i) {
            out.addTab();
            out.add(parts.at(i), code);
        }
        return;
    }
    if (const qsizetype hash = piece.indexOf(QLatin1Char('#')); hash >= 0) {
        out.add(piece.left(hash), quote);
        out.add(piece.mid(hash), QColor::fromRgb(Heading));
        return;
    }
    if (!quoteMarkupTest().match(piece).hasMatch()) {
        out.add(piece, quote);
        return;
    }
    const QRegularExpression& pattern = quotePattern();
    const qsizetype length = piece.size();
    qsizetype position = 0;
    while (position < length) {
        if (!startsQuoteMarkup(piece.at(position))) {
            qsizetype end = position + 1;
            while (end < length && !startsQuoteMarkup(piece.at(end)))
                ++end;
            out.add(piece.mid(position, end - position), quote);
            position = end;
            continue;
        }
        const QRegularExpressionMatch match = pattern.match(piece, position, QRegularExpression::NormalMatch,
                                                            QRegularExpression::AnchorAtOffsetMatchOption);
        const qsizetype matched = match.hasMatch() ? std::max<qsizetype>(match.capturedLength(), 1) : 1;
        const QStringView part = piece.mid(position, matched);
        position += matched;
        if (part.startsWith(QLatin1Char('`')))
            out.add(part, code);
        else if (part.startsWith(QLatin1Char('_')) || part.startsWith(QLatin1Char('*')))
            out.add(part, QColor::fromRgb(Emphasis));
        else
            out.add(part, quote);
    }
}

std::shared_ptr<FTStyleRun> MarkdownColoring::createStyleRun(const QString& text, const QColor& color) {
    // A composed line shares the runs it shows: until the paragraph is composed again, a run a line
    // still holds keeps its text for that line, and only a run the cache alone holds is rewritten.
    std::shared_ptr<FTStyleRun> run;
    while (!cache.empty() && !run) {
        run = std::move(cache.back());
        cache.pop_back();
        if (run.use_count() > 1)
            run.reset();
    }
    if (run)
        run->setText(text);
    else
        run = std::make_shared<FTStyleRun>(&control, text, true);
    run->setFont(control.DefaultFont());
    run->setFontSize(control.DefaultFontSize());
    run->textColor = color;
    return run;
}

bool MarkdownColoring::isBulletNumber(QStringView text) {
    const QStringView trimmed = text.trimmed();
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    const QStringView word = blank < 0 ? trimmed : trimmed.left(blank);
    if (!word.endsWith(QLatin1Char('.')))
        return false;
    return isWholeNumber(word.left(word.indexOf(QLatin1Char('.'))));
}

std::shared_ptr<FTParagraphStyle> MarkdownColoring::defaultParagraphStyle(FTControlServices& control) {
    auto style = std::make_shared<FTParagraphStyle>(&control);
    style->setPlain();
    style->setFontName(control.DefaultFont());
    style->setFontSize(control.DefaultFontSize());
    return style;
}
