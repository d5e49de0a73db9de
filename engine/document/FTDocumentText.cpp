#include "engine/document/FTDocument.h"

#include "engine/foundation/FTCharacterStyle.h"
#include "engine/foundation/FTParagraphStyle.h"
#include "engine/foundation/FTUtilities.h"
#include "rtf/RTFWriter.h"

#include <vector>

QString FTDocument::getText() const {
    // The whole text is read on every save, backup and live word count. The paragraphs and their
    // texts lie scattered over the heap: each paragraph's text is copied once, straight from its
    // cache, with the paragraphs a few places ahead already asked for, so that the waits for memory
    // overlap instead of following one another.
    std::vector<const FTParagraph*> order;
    order.reserve(paragraphs.size());
    for (const auto& paragraph : paragraphs)
        order.push_back(paragraph.get());
    constexpr size_t kHandleAhead = 32;
    constexpr size_t kTextAhead = 16;
    QString text;
    text.reserve(static_cast<qsizetype>(order.size()) * 64);
    for (size_t i = 0; i < order.size(); ++i) {
        if (i + kHandleAhead < order.size())
            order[i + kHandleAhead]->prefetchTextHandle();
        if (i + kTextAhead < order.size())
            order[i + kTextAhead]->prefetchText();
        if (i > 0)
            text += QChar(13);
        text += order[i]->textView(false);
    }
    return text;
}

QString FTDocument::getText(const FTInsertionOffset& start, const FTInsertionOffset& end) const {
    FTParagraph* first = getParagraph(start.paragraph);
    FTParagraph* last = getParagraph(end.paragraph);
    if (!first || !last)
        return QString();
    // The paragraph finds characters by its items' positions, which an edit may have left stale.
    first->updatePositions(false);
    last->updatePositions(false);
    if (first->getId() == last->getId())
        return first->getText(start.offset + 1, end.offset);
    QStringList pieces;
    pieces << first->getText(start.offset + 1, first->getLength());
    for (int i = first->getAbsoluteIndex() + 1; i < getParagraphCount(); ++i) {
        const FTParagraph* paragraph = paragraphs[static_cast<size_t>(i)].get();
        if (paragraph->getId() == last->getId())
            break;
        pieces << paragraph->getText(false);
    }
    pieces << last->getText(1, end.offset);
    return pieces.join(QChar(13));
}

void FTDocument::setText(const QString& text) {
    clearParagraphs();
    markingEveryParagraph([&] {
        // Every line end (CR, LF or CR LF) ends a paragraph. The lines are taken from the text one by one,
        // cleaned only when they hold a control character to remove: a prepared copy of a whole article
        // would cost its length once more.
        const qsizetype size = text.size();
        qsizetype lineStart = 0;
        bool toClean = false;
        for (qsizetype i = FTUtilities::findControlCharacter(text);;
             i = FTUtilities::findControlCharacter(text, i + 1)) {
            const char16_t c = i < size ? text[i].unicode() : u'\r';
            if (c != u'\r' && c != u'\n') {
                toClean = toClean || c != u'\t';
                continue;
            }
            QString line = text.mid(lineStart, i - lineStart);
            if (toClean)
                line = FTUtilities::prepareText(line);
            FTParagraph* paragraph = addNewParagraph(nullptr);
            // A text with nothing left in it is one empty paragraph, as a new document is.
            const bool only = lineStart == 0 && i >= size;
            if (!(only && line.isEmpty()))
                paragraph->addText(line, -1);
            if (i >= size)
                break;
            if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
                ++i;
            lineStart = i + 1;
            toClean = false;
        }
    });
    setInsertionPoint(0, 0, false);
}

void FTDocument::startRTF(RTFWriter& writer) const {
    for (const auto& [id, style] : characterStyles)
        style->getRTF(writer, nullptr);
    for (const auto& [key, style] : paragraphStyles)
        style->getRTF(writer);
    writer.setPageSize(getPageWidth(), getPageHeight());
    writer.setDocumentMargins(getLeftMargin(), getRightMargin(), getTopMargin(), getBottomMargin());
}

QString FTDocument::getRTF() {
    return QString::fromLatin1(getRTFBytes());
}

QString FTDocument::getRTF(const FTInsertionOffset& start, const FTInsertionOffset& end) {
    return QString::fromLatin1(getRTFBytes(start, end));
}

QByteArray FTDocument::getRTFBytes() {
    prepareRuns(0, getParagraphCount() - 1);
    RTFWriter writer;
    startRTF(writer);
    return writer.writeParagraphs([&] {
        for (const auto& paragraph : paragraphs)
            paragraph->getRTF(writer);
    });
}

QByteArray FTDocument::getRTFBytes(const FTInsertionOffset& start, const FTInsertionOffset& end) {
    RTFWriter writer;
    startRTF(writer);
    std::vector<std::shared_ptr<FTParagraph>> cuts;
    const std::vector<FTParagraph*> list = segmentParagraphs(start, end, cuts);
    return writer.writeParagraphs([&] {
        for (FTParagraph* paragraph : list)
            paragraph->getRTF(writer);
    });
}
