#include "engine/foundation/FTEmojiPieces.h"

#include "engine/foundation/FTClusters.h"

#include <QChar>

#include <cstdint>

namespace FTEmojiPieces {

namespace {

// The planes' pictographs, emoticons, transport and map symbols, flags' regional indicators and the
// later additions: a cluster that begins with one of these is drawn as an emoji.
bool isPictograph(char32_t c) {
    return c >= 0x1F000 && c <= 0x1FAFF;
}

constexpr char16_t kEmojiPresentation = 0xFE0F;
constexpr char16_t kKeycap = 0x20E3;

char32_t codePointAt(QStringView text, qsizetype at) {
    const QChar c = text[at];
    if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[at + 1]);
    return c.unicode();
}

// A cluster drawn as an emoji: it begins with a pictograph, or asks for the emoji presentation of a
// symbol ("❤️", a keycap "1️⃣").
bool isEmojiCluster(QStringView cluster) {
    if (isPictograph(codePointAt(cluster, 0)))
        return true;
    for (const QChar c : cluster) {
        if (c.unicode() == kEmojiPresentation || c.unicode() == kKeycap)
            return true;
    }
    return false;
}

// Whether shaping a character may look at its neighbours across an emoji: right-to-left text is
// reordered around it and joining scripts take their forms from the letters beside them.
bool reachesAcross(char32_t c) {
    if (c < 0x590)
        return false;
    switch (QChar::direction(c)) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirRLI:
    case QChar::DirFSI:
        return true;
    default:
        break;
    }
    return QChar::joiningType(c) != QChar::Joining_None &&
           QChar::joiningType(c) != QChar::Joining_Transparent;
}

// Whether the text may hold an emoji at all: every one has a surrogate pair or one of the two marks. Every
// text measured is asked: looked at in blocks, without a branch for each character.
bool mayHoldEmoji(QStringView text) {
    const char16_t* units = text.utf16();
    const qsizetype n = text.size();
    // 0xFFFF where the unit is a high surrogate of the planes of pictographs or one of the marks, else 0.
    const auto marks = [](char16_t u) {
        return static_cast<std::uint16_t>(
            -(static_cast<std::uint16_t>(u - 0xD83C) < 3 || u == kEmojiPresentation || u == kKeycap));
    };
    constexpr qsizetype kBlock = 32;
    qsizetype i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        std::uint16_t any = 0;
        for (qsizetype k = 0; k < kBlock; ++k)
            any |= marks(units[i + k]);
        if (any != 0)
            return true;
    }
    for (; i < n; ++i) {
        if (marks(units[i]) != 0)
            return true;
    }
    return false;
}

} // namespace

bool split(QStringView text, std::vector<Piece>& pieces) {
    pieces.clear();
    if (!mayHoldEmoji(text))
        return false;
    const int n = static_cast<int>(text.size());
    bool anyEmoji = false;
    int plainFrom = 0;
    for (int at = 0; at < n;) {
        const int next = std::max(FTClusters::next(text, at), at + 1);
        const QStringView cluster = text.mid(at, next - at);
        if (isEmojiCluster(cluster)) {
            if (plainFrom < at)
                pieces.push_back({plainFrom, at, false});
            pieces.push_back({at, next, true});
            plainFrom = next;
            anyEmoji = true;
        } else {
            for (qsizetype i = 0; i < cluster.size(); ++i) {
                const char32_t c = codePointAt(cluster, i);
                if (reachesAcross(c)) {
                    pieces.clear();
                    return false;
                }
                if (QChar::requiresSurrogates(c))
                    ++i;
            }
        }
        at = next;
    }
    if (!anyEmoji) {
        pieces.clear();
        return false;
    }
    if (plainFrom < n)
        pieces.push_back({plainFrom, n, false});
    return true;
}

} // namespace FTEmojiPieces
