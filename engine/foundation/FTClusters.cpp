#include "engine/foundation/FTClusters.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>

namespace FTClusters {

namespace {

// No character below the combining accents joins a neighbour: between two of them lies a boundary
// whatever surrounds them, except inside a CR LF pair.
constexpr char16_t kFirstJoining = 0x300;
constexpr char32_t kZeroWidthJoiner = 0x200D;

bool isRegionalIndicator(char32_t c) {
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

char32_t codePointBefore(QStringView text, int offset) {
    const QChar last = text[offset - 1];
    if (last.isLowSurrogate() && offset >= 2 && text[offset - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[offset - 2], last);
    return last.unicode();
}

char32_t codePointAt(QStringView text, int offset) {
    const QChar first = text[offset];
    if (first.isHighSurrogate() && offset + 1 < text.size() && text[offset + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(first, text[offset + 1]);
    return first.unicode();
}

int unitsOf(char32_t c) {
    return QChar::requiresSurrogates(c) ? 2 : 1;
}

// How many regional indicators stand in a row right before an offset. Flags pair them from the row's
// start, so that only the count tells whether the offset falls between two flags or inside one. The row is
// counted once for an answer: the other offsets the answer asks about lie in the same row, and their counts
// follow from where it starts.
class IndicatorRow {
public:
    explicit IndicatorRow(QStringView text) : text(text) {}
    int countBefore(int offset) {
        if (start >= 0 && offset >= start) {
            while (known < offset && known + 1 < text.size() && isRegionalIndicator(codePointAt(text, known)))
                known += 2;
            if (offset <= known)
                return (offset - start) / 2;
        }
        int count = 0;
        while (offset - 2 * count >= 2 && isRegionalIndicator(codePointBefore(text, offset - 2 * count)))
            ++count;
        start = offset - 2 * count;
        known = offset;
        return count;
    }

private:
    QStringView text;
    // Where the row starts, and how far it is known to go on without a break.
    int start = -1;
    int known = -1;
};

// Whether a boundary lies at the offset whatever comes before it: then reading may start there, and
// nothing before can change an answer after it. Which two characters meet there mostly decides it; the
// exceptions are a pictograph after a joiner (joined only to a pictograph before the joiner), two
// regional indicators (their pairing counts the whole row), and a letter after a combining mark (some
// scripts join consonants across a sign that kills the vowel). For the first and last no answer is
// sure; the row of indicators is counted.
bool sureBoundary(QStringView text, int offset, IndicatorRow& row) {
    if (offset <= 0 || offset >= text.size())
        return true;
    const char16_t beforeUnit = text[offset - 1].unicode();
    const char16_t afterUnit = text[offset].unicode();
    if (beforeUnit < kFirstJoining && afterUnit < kFirstJoining)
        return !(beforeUnit == u'\r' && afterUnit == u'\n');
    if (QChar::isHighSurrogate(beforeUnit) && QChar::isLowSurrogate(afterUnit))
        return false;
    const char32_t before = codePointBefore(text, offset);
    const char32_t after = codePointAt(text, offset);
    if (isRegionalIndicator(before) && isRegionalIndicator(after))
        return row.countBefore(offset) % 2 == 0;
    if (before == kZeroWidthJoiner || after == kZeroWidthJoiner || QChar::isMark(before) ||
        QChar::isMark(after))
        return false;
    // The two characters alone, read without an allocation.
    std::array<QChar, 4> pair{};
    const int first = unitsOf(before);
    const int length = first + unitsOf(after);
    std::copy_n(text.data() + offset - first, length, pair.data());
    std::array<unsigned char, pair.size() + 1> work{};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, pair.data(), length, work.data(),
                               static_cast<qsizetype>(work.size()));
    finder.setPosition(first);
    return finder.isAtBoundary();
}

// The finder reads from a sure boundary before the offset to one after it, so that what lies outside
// cannot change its answer. Both are near in any text a person writes; inside one long cluster (a letter
// under hundreds of accents, hundreds of people joined into one family) they are its ends, and in a row of
// flags the count of the indicators before finds them.
class Window {
public:
    Window(QStringView text, int offset, IndicatorRow& row) {
        const int size = static_cast<int>(text.size());
        from = std::clamp(offset - 1, 0, size);
        while (!sureBoundary(text, from, row))
            --from;
        to = std::clamp(offset + 1, 0, size);
        while (!sureBoundary(text, to, row))
            ++to;
        finder = QTextBoundaryFinder(QTextBoundaryFinder::Grapheme, text.data() + from, to - from);
        finder.setPosition(offset - from);
    }
    bool isAtBoundary() const { return finder.isAtBoundary(); }
    int toPrevious() {
        const qsizetype found = finder.toPreviousBoundary();
        return found < 0 ? from : from + static_cast<int>(found);
    }
    int toNext() {
        const qsizetype found = finder.toNextBoundary();
        return found < 0 ? to : from + static_cast<int>(found);
    }

private:
    int from = 0;
    int to = 0;
    QTextBoundaryFinder finder;
};

} // namespace

bool isBoundary(QStringView text, int offset) {
    IndicatorRow row(text);
    if (sureBoundary(text, offset, row))
        return true;
    return Window(text, offset, row).isAtBoundary();
}

int previous(QStringView text, int offset) {
    const int size = static_cast<int>(text.size());
    offset = std::min(offset, size);
    if (offset <= 0)
        return 0;
    IndicatorRow row(text);
    if (sureBoundary(text, offset - 1, row))
        return offset - 1;
    return std::clamp(Window(text, offset, row).toPrevious(), 0, offset - 1);
}

int next(QStringView text, int offset) {
    const int size = static_cast<int>(text.size());
    offset = std::max(offset, 0);
    if (offset >= size)
        return size;
    IndicatorRow row(text);
    if (sureBoundary(text, offset + 1, row))
        return offset + 1;
    return std::clamp(Window(text, offset, row).toNext(), offset + 1, size);
}

int align(QStringView text, int offset, bool forward) {
    if (isBoundary(text, offset))
        return offset;
    return forward ? next(text, offset) : previous(text, offset);
}

} // namespace FTClusters
