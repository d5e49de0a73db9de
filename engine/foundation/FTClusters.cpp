#include "engine/foundation/FTClusters.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace FTClusters {

namespace {

// No character below the combining accents joins a neighbour: between two of them lies a boundary
// whatever surrounds them, except inside a CR LF pair.
constexpr char16_t kFirstJoining = 0x300;

bool certainBoundary(QStringView text, int offset) {
    if (offset <= 0 || offset >= text.size())
        return true;
    const char16_t before = text[offset - 1].unicode();
    const char16_t after = text[offset].unicode();
    return before < kFirstJoining && after < kFirstJoining && !(before == u'\r' && after == u'\n');
}

// The finder reads from a certain boundary before the offset to one after it, so that what lies
// outside cannot change its answer. The longest emoji sequences are a few dozen units; a run of
// joining characters longer than the reach (a long row of flags, or a script without Latin
// characters in between) is cut there, where no cluster near the offset reaches.
constexpr int kContext = 64;
constexpr int kReach = 1024;

class Window {
public:
    Window(QStringView text, int offset) {
        const int size = static_cast<int>(text.size());
        from = std::max(offset - kContext, 0);
        while (from > 0 && offset - from < kReach && !certainBoundary(text, from))
            --from;
        to = std::min(offset + kContext, size);
        while (to < size && to - offset < kReach && !certainBoundary(text, to))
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
    if (certainBoundary(text, offset))
        return true;
    return Window(text, offset).isAtBoundary();
}

int previous(QStringView text, int offset) {
    const int size = static_cast<int>(text.size());
    offset = std::min(offset, size);
    if (offset <= 0)
        return 0;
    if (certainBoundary(text, offset - 1))
        return offset - 1;
    return std::clamp(Window(text, offset).toPrevious(), 0, offset - 1);
}

int next(QStringView text, int offset) {
    const int size = static_cast<int>(text.size());
    offset = std::max(offset, 0);
    if (offset >= size)
        return size;
    if (certainBoundary(text, offset + 1))
        return offset + 1;
    return std::clamp(Window(text, offset).toNext(), offset + 1, size);
}

int align(QStringView text, int offset, bool forward) {
    if (isBoundary(text, offset))
        return offset;
    return forward ? next(text, offset) : previous(text, offset);
}

} // namespace FTClusters
