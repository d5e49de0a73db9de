#pragma once

#include "editor/ChangedParagraphs.h"

#include <QLocale>
#include <QString>
#include <QStringView>

#include <memory_resource>
#include <optional>
#include <unordered_map>

class FTDocument;
class FTInsertionOffset;
class FTParagraph;
class prefsClass;

// The document window's live count of characters, words, paragraphs and printed pages, over the whole
// document or over the selection, written as the two-line table its status label shows.
//
// The whole document's figures are kept per paragraph and follow the paragraphs the document reports
// changed or removed, so that a keystroke costs the paragraph it changed, not the document. A
// selection counts its cut end paragraphs from their text and the paragraphs between from those figures,
// so that selecting (or undoing the deletion of) a whole long document costs no reading of its text.
class LiveWordCount : private ChangedParagraphs {
public:
    struct Counts {
        int characters = 0;
        int words = 0;
        int paragraphs = 0;
        int pages = 0;

        bool operator==(const Counts&) const = default;
    };

    // Counts the document once; the document must outlive the count or tell it that it is going.
    explicit LiveWordCount(FTDocument& document);
    ~LiveWordCount() override;

    LiveWordCount(const LiveWordCount&) = delete;
    LiveWordCount& operator=(const LiveWordCount&) = delete;

    // The whole document, brought up to date with the changes reported since the last call. Every
    // paragraph end counts as one character.
    Counts documentCounts();
    // The selection's text, each paragraph end in it one character; all zero without a selection. The
    // paragraphs it holds whole count by the figures kept for them, brought up to date first.
    Counts selectionCounts();
    // What the status label shows after a change of the text or of the selection: empty while counting
    // is off, else the counts of the selection when there is one and of the document otherwise.
    QString statusText(bool countingOn);
    // Whether the window counts: not while the application suspends counting, and only while the
    // preference "livewordcount" is on (absent, it is what the Preferences dialog shows).
    static bool countingOn(bool dontCountWords, const prefsClass& prefs);

    // The label's two lines: "Chars", "Words", "Paras", "Pages" over the counts, cells separated by
    // tabs, the lines by the platform's line ending; a selection's header has an empty first cell and
    // its counts stand between "(" and ")".
    static QString statusText(const Counts& counts, bool selection, const QLocale& locale = QLocale());
    // The count grouped in threes with the locale's thousands separator; 0 is an empty text.
    static QString formatCount(int count, const QLocale& locale = QLocale());
    // Pages of 500 words, plus one page for every three pieces the text makes when cut at its figure
    // references ("[Figure ").
    static int guesstimatePages(const QString& text, int words);
    // The same from the number of figure references the text holds.
    static int pagesFor(int figureReferences, int words);
    // Occurrences of "[Figure ", letter case ignored.
    static int countFigureReferences(QStringView text);
    // Words by the editor's rule: a word starts at every character that is not a word divider and
    // follows a divider or the start of the text.
    static int countWords(QStringView text);

    // How often the count had to walk the whole document because the paragraph list changed in a way
    // it was not told of (it never should).
    int fullRecountCount() const { return fullRecounts; }
    // How many paragraphs the count has counted, one by one, since it was made.
    long long paragraphsCounted() const { return countedParagraphs; }

private:
    void leaving(const FTParagraph& paragraph) override;
    void allLeaving() override;
    void leavingTogether(const FTDocument& document, int first, int count) override;

    struct ParagraphCounts {
        int characters = 0;
        int words = 0;
        int figureReferences = 0;
    };

    void countParagraph(FTParagraph& paragraph);
    // Counts what changed since the last count; false when the document is gone.
    bool bringUpToDate();
    // The counts of a stretch of text that stands within one paragraph.
    static ParagraphCounts countText(const QString& text);
    // A selection over three paragraphs or more, from the kept counts of those it holds whole; none when
    // one of them has no kept count.
    std::optional<Counts> countAcrossParagraphs(FTDocument& document, const FTInsertionOffset& start,
                                                const FTInsertionOffset& end,
                                                const QString& lineEnding) const;
    void forget(const FTParagraph& paragraph);
    void recountAll();

    // The counts of every paragraph of the document, by paragraph, and their sums. A whole new text
    // makes an entry per paragraph at once, which a pool of their own makes cheap.
    std::pmr::unsynchronized_pool_resource countsMemory;
    std::pmr::unordered_map<const FTParagraph*, ParagraphCounts> counted{&countsMemory};
    ParagraphCounts total;
    int fullRecounts = 0;
    long long countedParagraphs = 0;
    // Every paragraph left the document since the last count.
    bool wholeTextReplaced = false;
};
