#pragma once

// What the engine benchmarks share: generated documents, an editing control without a window, the
// engine's document set up as the editor sets it up, and the two peers an author would otherwise
// use, set up to do the same work: QTextDocument with its own layout (Q) and QTextDocument with the
// layout QPlainTextEdit uses (P). Both sides use the same font at the same pixel size, the same text
// column and the same page, and both record undo for their edits.

#include "EditViewBench.h"

#include "engine/document/FTDocument.h"
#include "engine/foundation/FTControlServices.h"
#include "engine/foundation/FTUtilities.h"
#include "engine/layout/FTPage.h"
#include "engine/layout/FTParagraphProxy.h"
#include "engine/paragraph/FTParagraph.h"
#include "engine/undo/FTCUndoManager.h"

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QPlainTextDocumentLayout>
#include <QRandomGenerator>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <malloc.h>

#include <memory>
#include <utility>

namespace bench {

using editviewbench::ensureApplication;
using editviewbench::kDisplayHeight;
using editviewbench::kDisplayWidth;
using editviewbench::peerFont;

// The edit view's page is as wide as the display, with margins of a tenth of an inch.
constexpr double kEditMargin = 0.1;
// Page view: a letter page with inch margins, at 72 pixels to the inch.
constexpr double kPageWidth = 8.5;
constexpr double kPageHeight = 11.0;
constexpr double kPageMargin = 1.0;

// Bytes the heap hands out at the moment: the arena's and those of the blocks large enough to be
// mapped on their own. Counting the arena alone would miss a side's large arrays in a fresh process
// and count them once the allocator's mapping threshold has risen, so that a side's figure would
// depend on what ran before it.
inline size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// ---- generated documents ----

// Lines as an article in Markdown has them, about 55 characters a paragraph on average (blank lines
// between blocks, headings, hard-wrapped prose with a few non-ASCII characters, lists, code).
inline QString markdownLine(int i) {
    static const char* const kinds[] = {
        "## Section %1: what the tool does and why",
        "",
        "Plain prose of paragraph %1 goes on for a while, then it stops here.",
        "Some *emphasis*, a `code span` and a [link](http://x.y/%1) — café.",
        "A third line of prose for %1 with an arrow → and a mark™ in it.",
        "",
        "> A quoted remark from the interview, number %1, goes here.",
        "",
        "- A list item %1 that says one short thing about the subject",
        "- Another item %1, shorter",
        "",
        "    int value = compute(%1); // an indented code line here",
    };
    constexpr int count = sizeof(kinds) / sizeof(kinds[0]);
    const QString kind = QString::fromUtf8(kinds[i % count]);
    return kind.contains(QLatin1String("%1")) ? kind.arg(i) : kind;
}

inline QString markdownText(int paragraphs, QChar separator = QChar(13)) {
    QStringList lines;
    lines.reserve(paragraphs);
    for (int i = 0; i < paragraphs; ++i)
        lines << markdownLine(i);
    return lines.join(separator);
}

// One paragraph of `length` UTF-16 units: words of Latin text with, now and then, the special text
// (an arrow, a trade mark, an emoji or CJK characters). Each variant (below 444) starts the words and
// the special text at another place, so that variants are different texts alike in every other way.
inline QString longParagraph(int length, const QString& special, int variant = 0) {
    static const char* const words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur",
                                        "adipiscing", "elit", "sed", "do", "eiusmod", "tempor"};
    QString text;
    text.reserve(length + 16);
    int i = variant;
    while (text.size() < length) {
        if (i % 37 == 18 && !special.isEmpty())
            text += special;
        else
            text += QString::fromLatin1(words[i % 12]);
        text += QLatin1Char(' ');
        ++i;
    }
    text.truncate(length);
    // Never end inside a surrogate pair.
    if (!text.isEmpty() && text.back().isHighSurrogate())
        text.back() = QLatin1Char('x');
    return text;
}

// ---- the engine ----

// The edit view's control, also in page view, scrolled by a settable vertical position, at zoom 1.
class Control : public editviewbench::BenchControl {
public:
    explicit Control(int viewMode) : mode(viewMode) {}

    void convertDisplayToPageCoordinates(int x, int y, int& page, int& pageX, int& pageY) const override {
        page = 0;
        pageX = x;
        pageY = y - yDisplayPosition;
    }
    int getMode() const override { return mode; }
    QString DefaultFont() const override { return family; }

    int mode = EditViewMode;
    // The family of the document's default style, as the font menu or the preferences name it.
    QString family = QStringLiteral("Monaco");
};

// The engine's document in the edit view (page as wide as the display) or in page view (letter
// pages), loaded from plain text and composed, with an undo manager as the control keeps one; its text in
// the family given (the document's default style takes it when the document is made).
class Engine {
public:
    Engine(const QString& text, int viewMode, const QString& family = QStringLiteral("Monaco"))
        : control(viewMode) {
        ensureApplication();
        control.family = family;
        doc = std::make_unique<FTDocument>(&control, QColor(255, 255, 255));
        control.document = doc.get();
        doc->deleteAll();
        if (viewMode == PageViewMode) {
            doc->setPageSize(kPageWidth, kPageHeight);
            doc->setMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
        } else {
            doc->setPageSize(kDisplayWidth / 72.0, kPageHeight);
            doc->setMargins(kEditMargin, kEditMargin, kEditMargin, kEditMargin);
        }
        doc->addDefaultTabStops(10, 0.5);
        doc->adjustClippingPage();
        load(text);
        undo = std::make_unique<FTCUndoManager>(&control, 128);
    }
    ~Engine() {
        undo.reset();
        if (doc)
            doc->releaseThreads();
        doc.reset();
    }

    void load(const QString& text) {
        doc->setText(text);
        doc->markAllParagraphsDirty();
        doc->markAllPagesDirty();
        doc->compose();
    }

    // Scrolls so that the top of the paragraph stands 200 pixels below the top of the display.
    void scrollTo(int paragraph) {
        FTParagraph* p = doc->getParagraph(paragraph);
        int top = 0;
        if (control.mode == PageViewMode) {
            const int page = p->getProxyItemCount() > 0 ? p->getFirstProxyPage() : 0;
            top = doc->getPageTop(page, 1.0) + static_cast<int>(kPageMargin * 72.0);
            top += static_cast<int>(p->getProxyItem(0)->asProxy()->getComposePosition());
        } else {
            top = doc->getPage(0)->findParagraphPosition(paragraph);
        }
        control.yDisplayPosition = -std::max(top - 200, 0);
    }
    void draw() { doc->draw(0, control.yDisplayPosition, kDisplayHeight); }
    void moveTo(int paragraph, int offset) { doc->setInsertionPoint(paragraph, offset, false); }
    void typeReturn() { type(QStringLiteral("\r")); }

    // A typed text at the caret as the control handles a key: recorded for undo, inserted, composed.
    void type(const QString& key) {
        const int paragraphs = doc->getParagraphCount();
        undo->saveTyping(key, doc->getInsertionOffset());
        doc->insertString(key, nullptr);
        // The control's update re-paginates to the end when the paragraph count changed.
        if (doc->getParagraphCount() != paragraphs && control.mode == PageViewMode)
            doc->markAllPagesDirty();
        doc->compose();
    }
    // Backspace as the control handles it, without the undo record (the benchmarks take their keys
    // back with it between timings).
    void backspace() {
        const int paragraphs = doc->getParagraphCount();
        FTParagraphPtr removed;
        doc->deleteCharacter(false, removed);
        if (doc->getParagraphCount() != paragraphs && control.mode == PageViewMode)
            doc->markAllPagesDirty();
        doc->compose();
        undo->startNewInsertion();
    }

    Control control;
    std::unique_ptr<FTDocument> doc;
    std::unique_ptr<FTCUndoManager> undo;
};

// ---- the peers ----

// QTextDocument as QTextEdit (Q) or QPlainTextEdit (P) keeps it, in the same text column: the edit
// view's 800 pixels less its margins, or a letter page with inch margins for Q in page view.
class Peer {
public:
    enum Kind { Q, QPaged, P };

    Peer(const QString& text, Kind kind) : kind(kind), display(kDisplayWidth, kDisplayHeight, QImage::Format_ARGB32_Premultiplied) {
        ensureApplication();
        doc = std::make_unique<QTextDocument>();
        if (kind == P)
            doc->setDocumentLayout(new QPlainTextDocumentLayout(doc.get()));
        doc->setDefaultFont(peerFont());
        if (kind == QPaged) {
            doc->setDocumentMargin(kPageMargin * 72.0);
            doc->setPageSize(QSizeF(kPageWidth * 72.0, kPageHeight * 72.0));
        } else {
            doc->setDocumentMargin(kEditMargin * 72.0);
            doc->setTextWidth(kDisplayWidth);
        }
        load(text);
    }

    void load(const QString& text) {
        doc->setPlainText(text);
        layoutAll();
    }
    // What the view does after a change: Q lays the document out to its end (its size, or its page
    // count in page view); P lays out the blocks it is asked about, as QPlainTextEdit does.
    void layoutAll() {
        if (kind == P) {
            auto* layout = static_cast<QPlainTextDocumentLayout*>(doc->documentLayout());
            benchmark::DoNotOptimize(layout->documentSize());
            return;
        }
        benchmark::DoNotOptimize(doc->documentLayout()->documentSize());
        if (kind == QPaged)
            benchmark::DoNotOptimize(doc->pageCount());
    }
    QRectF blockRect(int paragraph) const {
        return doc->documentLayout()->blockBoundingRect(doc->findBlockByNumber(paragraph));
    }
    void scrollTo(int paragraph) { scroll = std::max(blockRect(paragraph).top() - 200.0, 0.0); }

    // Paints the visible area as the two editors paint it: QTextEdit through drawContents with the
    // visible rectangle as the clip; QPlainTextEdit block by block from the first visible one.
    void draw() {
        QPainter painter(&display);
        painter.fillRect(display.rect(), Qt::white);
        if (kind != P) {
            painter.translate(0, -scroll);
            doc->drawContents(&painter, QRectF(0, scroll, kDisplayWidth, kDisplayHeight));
            return;
        }
        auto* layout = static_cast<QPlainTextDocumentLayout*>(doc->documentLayout());
        QTextBlock block = doc->findBlock(layout->hitTest(QPointF(0, scroll), Qt::FuzzyHit));
        if (!block.isValid())
            block = doc->firstBlock();
        double top = layout->blockBoundingRect(block).top() - scroll;
        while (block.isValid() && top <= kDisplayHeight) {
            const QRectF r = layout->blockBoundingRect(block);
            block.layout()->draw(&painter, QPointF(r.left(), top));
            top += r.height();
            block = block.next();
        }
    }

    void moveTo(int paragraph, int offset) {
        cursor = QTextCursor(doc->findBlockByNumber(paragraph));
        cursor.setPosition(doc->findBlockByNumber(paragraph).position() + offset);
    }
    // A typed text as the editor inserts it (QTextDocument records it for undo), then the layout the
    // view asks for.
    void type(const QString& key) {
        cursor.insertText(key);
        afterEdit();
    }
    void backspace() {
        cursor.deletePreviousChar();
        afterEdit();
    }
    void typeReturn() {
        cursor.insertBlock();
        afterEdit();
    }
    void afterEdit() {
        if (kind == P)
            benchmark::DoNotOptimize(blockRect(cursor.blockNumber()));
        else
            layoutAll();
    }

    Kind kind;
    std::unique_ptr<QTextDocument> doc;
    QTextCursor cursor;
    QImage display;
    double scroll = 0.0;
};

// Times an edit at a place of either side's document, with the visible area drawn after it when
// asked; a Backspace takes the edit back between timings.
template <class Side, class Edit>
void timeEdits(benchmark::State& state, Side& side, int paragraph, int offset, bool draw, Edit edit) {
    for (auto _ : state) {
        side.moveTo(paragraph, offset);
        edit(side);
        if (draw)
            side.draw();
        state.PauseTiming();
        side.backspace();
        state.ResumeTiming();
    }
}

inline void typeA(auto& side) {
    side.type(QStringLiteral("a"));
}

} // namespace bench
