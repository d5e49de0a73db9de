#include "editor/MarkdownColoring.h"

#include "editor/MarkdownPieces.h"
#include "engine/document/FTDocument.h"
#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTParagraphStyle.h"
#include "engine/items/FTStyleRun.h"
#include "engine/paragraph/FTItemKinds.h"
#include "engine/paragraph/FTParagraph.h"
#include "prefs/prefsClass.h"

#include <atomic>

namespace {

const QChar kTab(9);

// Past the start of a paragraph, only a piece that begins with one of these characters can be more
// than one plain character: the other pieces are anchored at the start, and every other single
// character is plain text. Plain stretches are therefore taken whole instead of one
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

// Collects a paragraph's new items in text order, as stretches of the paragraph's text. A piece that
// follows a piece of the same colour continues its run, so that a paragraph gets one run per coloured
// stretch rather than per piece; a run's text is cut from the paragraph's only when the run closes, and
// a run over the whole paragraph shares its text.
class MarkdownColoring::Builder {
public:
    // Every rebuilt paragraph begins with an empty plain run, so that an empty one still has a run;
    // plain text at the start continues it.
    Builder(MarkdownColoring& owner, FTParagraph& paragraph, const QString& text)
        : owner(owner), paragraph(paragraph), text(text), runColor(owner.Plaintext), runOpen(true),
          font(owner.control.DefaultFont()), fontSize(owner.control.DefaultFontSize()) {}

    // The pieces come in text order, each right after the one before, but for the tabs between them.
    void add(qsizetype start, qsizetype end, const QColor& color) {
        if (runOpen && runColor == color) {
            Q_ASSERT(start == runEnd);
            runEnd = end;
            return;
        }
        closeRun();
        runStart = start;
        runEnd = end;
        runColor = color;
        runOpen = true;
    }

    void addTab() {
        closeRun();
        // Tabs side by side hold no run between them: an empty one would only carry the style of typing
        // there, which colouring gives the typed text anyway, and a list indented by hundreds of tabs
        // would hold as many runs, each far larger than the tab in front of it.
        emptyAfterTab.clear();
        paragraph.addTabFast(&owner.control);
        afterTab = true;
    }

    // Plain text waits, so that a stretch of it becomes one run.
    void addPlain(qsizetype start, qsizetype end) {
        if (pendingStart == pendingEnd)
            pendingStart = start;
        pendingEnd = end;
    }

    void flushPlain() {
        if (pendingStart == pendingEnd)
            return;
        add(pendingStart, pendingEnd, owner.Plaintext);
        pendingStart = pendingEnd = 0;
    }

    void finish() {
        flushPlain();
        closeRun();
        addEmptyAfterTab();
    }

    const QString& paragraphText() const { return text; }

private:
    void closeRun() {
        if (!runOpen)
            return;
        runOpen = false;
        // Empty runs behind a tab wait: another tab drops them, anything else takes them first.
        if (afterTab && runEnd == runStart) {
            emptyAfterTab.push_back(runColor);
            return;
        }
        addEmptyAfterTab();
        QString runText;
        if (runStart == 0 && runEnd == text.size())
            runText = text;
        else if (runEnd > runStart)
            runText = text.mid(runStart, runEnd - runStart);
        paragraph.addObjectFast(owner.createStyleRun(runText, runColor, font, fontSize));
    }

    void addEmptyAfterTab() {
        for (const QColor& color : emptyAfterTab)
            paragraph.addObjectFast(owner.createStyleRun(QString(), color, font, fontSize));
        emptyAfterTab.clear();
        afterTab = false;
    }

    MarkdownColoring& owner;
    FTParagraph& paragraph;
    const QString& text;
    qsizetype pendingStart = 0;
    qsizetype pendingEnd = 0;
    qsizetype runStart = 0;
    qsizetype runEnd = 0;
    QColor runColor;
    bool runOpen = false;
    // The last item added is a tab, and the colours of the empty runs closed since.
    bool afterTab = false;
    std::vector<QColor> emptyAfterTab;
    // The control's default font and size, which every run of the paragraph takes.
    const QString font;
    const int fontSize;
};

void MarkdownColoring::Log::leavingTogether(const FTDocument& document, int first, int count) {
    const int paragraphs = document.getParagraphCount();
    if (paragraphs - count >= count) {
        ChangedParagraphs::leavingTogether(document, first, count);
        return;
    }
    // Most of the document goes: those that stay are noted in a new set and the old one goes whole, a
    // walk along it instead of a lookup of every paragraph that leaves.
    decltype(fresh) staying(&freshMemory);
    staying.reserve(static_cast<size_t>(paragraphs - count));
    const auto keep = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            if (const FTParagraph* paragraph = document.getParagraph(i); fresh.contains(paragraph))
                staying.insert(paragraph);
        }
    };
    keep(0, first);
    keep(first + count, paragraphs);
    fresh = std::move(staying);
}

MarkdownColoring::MarkdownColoring(FTControlServices& control) : control(control) {
    watchedDocument();
}

MarkdownColoring::~MarkdownColoring() = default;

FTDocument* MarkdownColoring::watchedDocument() {
    if (control.getDoc() != changes.watchedDocument())
        changes.fresh.clear();
    changes.watch(control.getDoc());
    return changes.watchedDocument();
}

void MarkdownColoring::open() {
    if (FTDocument* document = watchedDocument())
        document->addDefaultTabStops(10, 10.0);
}

std::uint32_t MarkdownColoring::lookStamp() {
    const QString font = control.DefaultFont();
    const int fontSize = control.DefaultFontSize();
    const bool colored = coloringEnabled();
    if (look.stamp == 0 || look.font != font || look.fontSize != fontSize || look.plain != Plaintext ||
        look.strings != Strings || look.colored != colored) {
        static std::atomic<std::uint32_t> lastStamp{0};
        const QColor uncoloured = defaultParagraphStyle(control)->getTextColor();
        look = Look{font, fontSize, Plaintext, Strings, colored, uncoloured, ++lastStamp};
    }
    return look.stamp;
}

bool MarkdownColoring::coloringEnabled() const {
    return !prefs || prefs->getBoolean(QStringLiteral("usecolorsyntaxing"), true);
}

void MarkdownColoring::noteChanges() {
    FTDocument* document = watchedDocument();
    if (!document)
        return;
    if (!coloringEnabled()) {
        // What changes meanwhile goes unnoted, so nothing counts as coloured once it is on again.
        changes.discard();
        changes.fresh.clear();
        return;
    }
    const std::uint32_t stamp = lookStamp();
    for (FTParagraph* paragraph : changes.take()) {
        // Coloured in this look and unchanged since: a paragraph an Undo put back. Colouring it again would
        // throw away the lines it kept.
        if (paragraph->getFollowerStamp() == stamp) {
            changes.fresh.insert(paragraph);
            continue;
        }
        changes.fresh.erase(paragraph);
        if (!paragraph->isDirty() && document->getParagraph(paragraph->getAbsoluteIndex()) == paragraph)
            paragraph->makeDirty();
    }
    // Marking reported the paragraphs again; they are coloured when they are composed.
    changes.discard();
}

void MarkdownColoring::colorBeforeComposing(FTParagraph& paragraph) {
    if (!watchedDocument())
        return;
    if (!coloringEnabled()) {
        fitToFont(paragraph);
        return;
    }
    // Any change of a paragraph's content takes its stamp: an edit that composes at once (deleting a
    // selection joins two paragraphs and composes the joined one) comes here before the update that notes
    // the change, and the paragraph must not be composed, nor drawn, in the runs it had before.
    if (changes.fresh.insert(&paragraph).second || paragraph.getFollowerStamp() != lookStamp())
        colorParagraph(paragraph);
}

void MarkdownColoring::fitToFont(FTParagraph& paragraph) {
    const std::uint32_t stamp = lookStamp();
    if (paragraph.getFollowerStamp() == stamp)
        return;
    // Uncoloured, the text is all in the editor's font, size and plain colour, as it reads in: what an edit,
    // a paste or an Undo put in from another look (runs kept from before the font changed or from while the
    // colouring was on, runs in another font) takes them too.
    const QString font = control.DefaultFont();
    const int fontSize = control.DefaultFontSize();
    bool otherFont = false;
    bool otherSize = false;
    bool otherColour = false;
    for (int i = 0; i < paragraph.getItemCount(); ++i) {
        if (const FTStyleRun* run = FTItemKinds::asRun(paragraph.getItem(i))) {
            otherFont = otherFont || run->font() != font;
            otherSize = otherSize || run->fontSize() != fontSize;
            otherColour = otherColour || run->textColor != look.uncoloured;
        }
    }
    if (otherFont)
        paragraph.changeFont(font);
    if (otherSize)
        paragraph.changeSize(fontSize);
    if (otherColour) {
        paragraph.changeColor(look.uncoloured);
        // The colours cut the text into runs that are now of one look: one run shapes the text as reading it
        // in does.
        paragraph.optimizeParagraph();
    }
    paragraph.setFollowerStamp(stamp);
}

void MarkdownColoring::composeDirtyParagraphs() {
    noteChanges();
    FTDocument* document = watchedDocument();
    if (!document || !coloringEnabled())
        return;
    for (const int index : document->getDirtyIndexes()) {
        if (FTParagraph* paragraph = document->getParagraph(index))
            colorBeforeComposing(*paragraph);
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

    Builder out(*this, paragraph, text);
    const qsizetype length = text.size();
    qsizetype position = 0;
    while (position < length) {
        if (position > 0 && !startsSomething(text.at(position))) {
            qsizetype end = position + 1;
            while (end < length && !startsSomething(text.at(end)))
                ++end;
            out.addPlain(position, end);
            position = end;
            continue;
        }
        // A character that no piece takes (a line feed) stays in the text as plain text.
        const qsizetype matched = MarkdownPieces::pieceAt(text, position);
        if (matched <= 0) {
            out.addPlain(position, position + 1);
            ++position;
            continue;
        }
        const qsizetype start = position;
        const QStringView piece = QStringView(text).mid(start, matched);
        position += matched;

        if (piece.startsWith(QLatin1String("<!--"))) {
            out.flushPlain();
            out.add(start, position, QColor::fromRgb(Comment));
        } else if (piece.startsWith(QLatin1Char('<'))) {
            out.flushPlain();
            out.add(start, position, Strings);
        } else if (piece.startsWith(QLatin1Char('#'))) {
            out.flushPlain();
            out.add(start, position, QColor::fromRgb(Heading));
        } else if (piece.startsWith(QLatin1Char('>'))) {
            out.flushPlain();
            colorQuote(out, start, position);
        } else if (piece.startsWith(QLatin1Char('`'))) {
            out.flushPlain();
            out.add(start, position, QColor::fromRgb(Code));
        } else if (piece.startsWith(kTab)) {
            out.flushPlain();
            addTabbed(out, start, position, Plaintext);
        } else if (isHorizontalRule(piece)) {
            out.flushPlain();
            out.add(start, position, QColor::fromRgb(Heading));
        } else if (piece.startsWith(QLatin1String("* ")) || isBulletNumber(piece)) {
            out.flushPlain();
            out.add(start, position, QColor::fromRgb(ListItem));
        } else if (piece.startsWith(QLatin1Char('_')) || piece.startsWith(QLatin1Char('*'))) {
            out.flushPlain();
            out.add(start, position, QColor::fromRgb(Emphasis));
        } else if (piece.startsWith(QLatin1Char('[')) && piece.endsWith(QLatin1Char(')'))) {
            out.flushPlain();
            out.add(start, position, QColor::fromRgb(Emphasis));
        } else if (piece.startsWith(QLatin1String("   "))) {
            out.flushPlain();
            out.add(start, position, QColor::fromRgb(Code));
        } else {
            out.addPlain(start, position);
        }
    }
    out.finish();
    paragraph.reset();
    // The runs hold the characters they were cut from, in order: the paragraph reads as before.
    paragraph.keepRestyledText(text);
    paragraph.setFollowerStamp(lookStamp());
}

void MarkdownColoring::addTabbed(Builder& out, qsizetype start, qsizetype end, const QColor& first) const {
    // The text before the first tab in the colour given, each part after a tab as code.
    const QStringView text = QStringView(out.paragraphText()).mid(start, end - start);
    qsizetype tab = text.indexOf(kTab);
    out.add(start, tab < 0 ? end : start + tab, first);
    const QColor code = QColor::fromRgb(Code);
    while (tab >= 0) {
        const qsizetype next = text.indexOf(kTab, tab + 1);
        out.addTab();
        out.add(start + tab + 1, next < 0 ? end : start + next, code);
        tab = next;
    }
}

void MarkdownColoring::colorQuote(Builder& out, qsizetype start, qsizetype end) const {
    const QColor quote = QColor::fromRgb(Quote);
    const QColor code = QColor::fromRgb(Code);
    const QStringView piece = QStringView(out.paragraphText()).mid(start, end - start);
    if (piece.contains(kTab)) {
        addTabbed(out, start, end, quote);
        return;
    }
    if (const qsizetype hash = piece.indexOf(QLatin1Char('#')); hash >= 0) {
        out.add(start, start + hash, quote);
        out.add(start + hash, end, QColor::fromRgb(Heading));
        return;
    }
    if (!MarkdownPieces::hasQuoteMarkup(piece)) {
        out.add(start, end, quote);
        return;
    }
    const qsizetype length = piece.size();
    qsizetype position = 0;
    while (position < length) {
        if (!startsQuoteMarkup(piece.at(position))) {
            qsizetype stretch = position + 1;
            while (stretch < length && !startsQuoteMarkup(piece.at(stretch)))
                ++stretch;
            out.add(start + position, start + stretch, quote);
            position = stretch;
            continue;
        }
        const qsizetype matched = std::max<qsizetype>(MarkdownPieces::quotePieceAt(piece, position), 1);
        const QStringView part = piece.mid(position, matched);
        const qsizetype from = start + position;
        position += matched;
        if (part.startsWith(QLatin1Char('`')))
            out.add(from, start + position, code);
        else if (part.startsWith(QLatin1Char('_')) || part.startsWith(QLatin1Char('*')))
            out.add(from, start + position, QColor::fromRgb(Emphasis));
        else
            out.add(from, start + position, quote);
    }
}

std::shared_ptr<FTStyleRun> MarkdownColoring::createStyleRun(const QString& text, const QColor& color,
                                                             const QString& font, int fontSize) {
    // A composed line shares the runs it shows: until the paragraph is composed again, a run a line
    // still holds keeps its text for that line, and only a run the cache alone holds is rewritten.
    std::shared_ptr<FTStyleRun> run;
    while (!cache.empty() && !run) {
        run = std::move(cache.back());
        cache.pop_back();
        if (run.use_count() > 1)
            run.reset();
    }
    if (run) {
        // A paragraph that came in rich (a drop, a paste without text) gave the cache runs with formats of
        // their own, which the colouring never sets: new text shows none of them.
        run->takeNewRunLook();
        run->setText(text);
    } else
        run = std::make_shared<FTStyleRun>(&control, text, true);
    run->setFont(font);
    run->setFontSize(fontSize);
    run->textColor = color;
    // The white background the editor's plain paragraph style gives the runs it makes, which a selection
    // is drawn darker over: every run looks alike whether it is new or one the paragraph held before.
    run->changeBackgroundColor(QColor(255, 255, 255));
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
