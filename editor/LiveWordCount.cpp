#include "editor/LiveWordCount.h"

#include "app/AppPrefs.h"

#include "app/vorlLibrary.h"
#include "engine/document/FTDocument.h"
#include "engine/foundation/FTInsertionOffset.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/paragraph/FTParagraph.h"
#include "prefs/prefsClass.h"

#include <cmath>
#include <optional>

LiveWordCount::LiveWordCount(FTDocument& document) {
    watch(&document);
    recountAll();
}

LiveWordCount::~LiveWordCount() = default;

void LiveWordCount::leaving(const FTParagraph& paragraph) {
    forget(paragraph);
}

void LiveWordCount::allLeaving() {
    counted = decltype(counted)(&countsMemory);
    total = {};
    wholeTextReplaced = true;
}

void LiveWordCount::leavingTogether(const FTDocument& document, int first, int count) {
    const int paragraphs = document.getParagraphCount();
    if (paragraphs - count >= count) {
        ChangedParagraphs::leavingTogether(document, first, count);
        return;
    }
    // Most of the document goes (a whole article selected and typed over): the counts of the paragraphs
    // that stay move to a new table and the old one goes whole, which costs a walk along it instead of a
    // lookup of every paragraph that leaves.
    decltype(counted) staying(&countsMemory);
    staying.reserve(static_cast<size_t>(paragraphs - count));
    ParagraphCounts sum;
    const auto keep = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            const auto entry = counted.find(document.getParagraph(i));
            if (entry == counted.end())
                continue;
            staying.insert(*entry);
            sum.characters += entry->second.characters;
            sum.words += entry->second.words;
            sum.figureReferences += entry->second.figureReferences;
        }
    };
    keep(0, first);
    keep(first + count, paragraphs);
    counted = std::move(staying);
    total = sum;
}

void LiveWordCount::forget(const FTParagraph& paragraph) {
    const auto entry = counted.find(&paragraph);
    if (entry == counted.end())
        return;
    total.characters -= entry->second.characters;
    total.words -= entry->second.words;
    total.figureReferences -= entry->second.figureReferences;
    counted.erase(entry);
}

void LiveWordCount::countParagraph(FTParagraph& paragraph) {
    ++countedParagraphs;
    forget(paragraph);
    const QString text = paragraph.getText(false);
    // Counted once a change: the counts kept here stand until the paragraph changes again.
    const ParagraphCounts counts{static_cast<int>(text.size()), paragraph.getWordCount(),
                                 countFigureReferences(text)};
    counted.emplace(&paragraph, counts);
    total.characters += counts.characters;
    total.words += counts.words;
    total.figureReferences += counts.figureReferences;
}

void LiveWordCount::recountAll() {
    discard();
    allLeaving();
    wholeTextReplaced = false;
    FTDocument* document = watchedDocument();
    if (!document)
        return;
    counted.reserve(static_cast<size_t>(document->getParagraphCount()));
    for (int i = 0; i < document->getParagraphCount(); ++i)
        countParagraph(*document->getParagraph(i));
}

bool LiveWordCount::bringUpToDate() {
    FTDocument* document = watchedDocument();
    if (!document)
        return false;
    // A whole new text is counted in document order, which is kinder to the memory than the log's.
    if (wholeTextReplaced)
        recountAll();
    for (FTParagraph* paragraph : take())
        countParagraph(*paragraph);
    // Every paragraph enters the list reported; a list that still differs from the counts was changed
    // behind the document's back, and only a full count can tell how.
    if (counted.size() != static_cast<size_t>(document->getParagraphCount())) {
        ++fullRecounts;
        recountAll();
    }
    return true;
}

LiveWordCount::ParagraphCounts LiveWordCount::countText(const QString& text) {
    return {static_cast<int>(text.size()), countWords(text), countFigureReferences(text)};
}

LiveWordCount::Counts LiveWordCount::documentCounts() {
    if (!bringUpToDate())
        return {};
    const int paragraphs = watchedDocument()->getParagraphCount();
    const int characters = total.characters + paragraphs - 1;
    Counts counts;
    counts.characters = characters;
    counts.words = total.words;
    // The text of a document of one empty paragraph is empty and holds no paragraph.
    counts.paragraphs = characters == 0 ? 0 : paragraphs;
    counts.pages = pagesFor(total.figureReferences, total.words);
    return counts;
}

std::optional<LiveWordCount::Counts> LiveWordCount::countAcrossParagraphs(FTDocument& document,
                                                                          const FTInsertionOffset& start,
                                                                          const FTInsertionOffset& end,
                                                                          const QString& lineEnding) const {
    const FTParagraph* first = document.getParagraph(start.paragraph);
    if (!first || !document.getParagraph(end.paragraph))
        return std::nullopt;
    // A paragraph's text holds no paragraph end, and a paragraph end divides words: the cut ends and the
    // paragraphs between count apart, each paragraph end as one line ending.
    ParagraphCounts sum = countText(
        document.getText(start, FTInsertionOffset(&document, start.paragraph, first->getLength(), false)));
    const auto add = [&sum](const ParagraphCounts& counts) {
        sum.characters += counts.characters;
        sum.words += counts.words;
        sum.figureReferences += counts.figureReferences;
    };
    add(countText(document.getText(FTInsertionOffset(&document, end.paragraph, 0, true), end)));
    for (int i = start.paragraph + 1; i < end.paragraph; ++i) {
        const auto kept = counted.find(document.getParagraph(i));
        if (kept == counted.end())
            return std::nullopt;
        add(kept->second);
    }
    const int ends = end.paragraph - start.paragraph;
    Counts counts;
    counts.characters = sum.characters + ends * static_cast<int>(lineEnding.size());
    counts.words = sum.words;
    counts.paragraphs = ends + 1;
    counts.pages = pagesFor(sum.figureReferences, sum.words);
    return counts;
}

LiveWordCount::Counts LiveWordCount::selectionCounts() {
    FTDocument* document = watchedDocument();
    if (!document || !document->isSelected())
        return {};
    FTInsertionOffset start(document);
    FTInsertionOffset end(document);
    document->getSelectionRange(start, end);
    const QString lineEnding = vorlLibrary::platformLineEnding();
    if (end.paragraph - start.paragraph >= 2 && bringUpToDate()) {
        if (const std::optional<Counts> counts = countAcrossParagraphs(*document, start, end, lineEnding))
            return *counts;
    }
    const QString text = vorlLibrary::convertLineEndings(document->getText(start, end), lineEnding);
    Counts counts;
    counts.characters = static_cast<int>(text.size());
    counts.words = countWords(text);
    counts.paragraphs = text.isEmpty() ? 0 : static_cast<int>(text.count(lineEnding)) + 1;
    counts.pages = guesstimatePages(text, counts.words);
    return counts;
}

QString LiveWordCount::statusText(bool countingOn) {
    if (!countingOn)
        return QString();
    if (const FTDocument* document = watchedDocument(); document && document->isSelected())
        return statusText(selectionCounts(), true);
    return statusText(documentCounts(), false);
}

bool LiveWordCount::countingOn(bool dontCountWords, const prefsClass& prefs) {
    return !dontCountWords && AppPrefs::read(prefs, AppPrefs::liveWordCount);
}

QString LiveWordCount::statusText(const Counts& counts, bool selection, const QLocale& locale) {
    const QString tab(QChar(9));
    QString header = QStringLiteral("Chars Words Paras Pages") + vorlLibrary::platformLineEnding();
    header.replace(QLatin1Char(' '), tab);
    const QString cells = formatCount(counts.characters, locale) + tab + formatCount(counts.words, locale) +
                          tab + formatCount(counts.paragraphs, locale) + tab +
                          formatCount(counts.pages, locale);
    if (selection)
        return tab + header + QLatin1Char('(') + tab + cells + tab + QLatin1Char(')');
    return header + cells;
}

QString LiveWordCount::formatCount(int count, const QLocale& locale) {
    if (count == 0)
        return QString();
    const QString digits = QString::number(count);
    const QString separator = locale.groupSeparator();
    QString grouped;
    grouped.reserve(digits.size() + digits.size() / 3 * separator.size());
    const qsizetype start = count < 0 ? 1 : 0;
    grouped += digits.left(start);
    for (qsizetype i = start; i < digits.size(); ++i) {
        if (i > start && (digits.size() - i) % 3 == 0)
            grouped += separator;
        grouped += digits.at(i);
    }
    return grouped;
}

int LiveWordCount::pagesFor(int figureReferences, int words) {
    const int textPages = static_cast<int>(std::ceil(words / 500.0));
    // Cut at its references, a text makes one piece more than it holds; an empty text makes none or
    // one, and either gives no figure page.
    const int figurePages = (figureReferences + 1) / 3;
    return textPages + figurePages;
}

int LiveWordCount::guesstimatePages(const QString& text, int words) {
    return pagesFor(countFigureReferences(text), words);
}

int LiveWordCount::countFigureReferences(QStringView text) {
    // Most paragraphs hold no bracket at all: look for one before comparing letters.
    static const QStringView reference(u"[Figure ");
    int count = 0;
    for (qsizetype at = text.indexOf(QLatin1Char('[')); at >= 0;
         at = text.indexOf(QLatin1Char('['), at + 1)) {
        if (text.mid(at, reference.size()).compare(reference, Qt::CaseInsensitive) == 0)
            ++count;
    }
    return count;
}

int LiveWordCount::countWords(QStringView text) {
    return FTUtilities::countWords(text);
}
