#pragma once

// Mixed real Markdown: the release notes, the contributor guides and Korean prose (see bench/README.md) in
// turn, a stretch of each, up to the size a benchmark asks for. Each turn gives a new text: the two English
// files start from another of their lines, and the Korean is drawn afresh.

#include "KoreanText.h"
#include "RealArticle.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <random>

namespace mixedmarkdown {

// About this many bytes of each source before the next one's turn.
inline constexpr qsizetype kStretch = 96 * 1024;

inline bool isFence(const QByteArray& text, qsizetype lineStart) {
    return text.mid(lineStart, 3) == "```";
}

// The text from its line `from` on (counted from the start, around to it again), as a ring to read from;
// from outside a fenced code block, so that no fence of the ring opens what it closed.
inline QByteArray fromLine(const QByteArray& once, int from) {
    qsizetype at = 0;
    bool inFence = false;
    for (int line = 0; line < from || inFence; ++line) {
        const qsizetype next = once.indexOf('\n', at);
        if (next < 0 || next + 1 >= once.size()) {
            at = 0;
            break;
        }
        if (isFence(once, at))
            inFence = !inFence;
        at = next + 1;
    }
    return once.mid(at) + once.left(at);
}

// Reads the ring from `at` on, line by line, until at least `bytes` are read and no fenced code block is
// left open, wrapping around.
inline QByteArray take(const QByteArray& ring, qsizetype& at, qsizetype bytes) {
    QByteArray out;
    bool inFence = false;
    while (out.size() < bytes || inFence) {
        const qsizetype end = ring.indexOf('\n', at);
        const qsizetype stop = end < 0 ? ring.size() : end + 1;
        if (isFence(ring, at))
            inFence = !inFence;
        out.append(ring.constData() + at, stop - at);
        at = stop >= ring.size() ? 0 : stop;
    }
    return out;
}

// Korean paragraphs of random lengths (a message to a long paragraph), a blank line between them.
inline QByteArray korean(qsizetype bytes, std::mt19937& random) {
    QString text;
    qsizetype written = 0;
    while (written < bytes) {
        const QString paragraph =
            koreantext::sentences(std::uniform_int_distribution<int>(60, 1500)(random), random).trimmed() +
            QStringLiteral("\n\n");
        written += paragraph.toUtf8().size();
        text += paragraph;
    }
    return text.toUtf8();
}

// About `bytes` of mixed Markdown, ended at a line end; `turn` picks the text.
inline QByteArray article(qsizetype bytes, int turn) {
    const QByteArray notes = fromLine(realarticle::article(), 101 * turn);
    const QByteArray guides = fromLine(realarticle::guides(), 211 * turn);
    std::mt19937 random(static_cast<unsigned>(20260301 + turn));
    qsizetype atNotes = 0;
    qsizetype atGuides = 0;
    QByteArray out;
    out.reserve(bytes + 4 * kStretch);
    for (int source = 0; out.size() < bytes; source = (source + 1) % 3) {
        const qsizetype stretch = std::min(kStretch, bytes - out.size());
        if (source == 0)
            out += take(notes, atNotes, stretch);
        else if (source == 1)
            out += take(guides, atGuides, stretch);
        else
            out += korean(stretch, random);
        // A blank line between the stretches, so that none runs into a list or a code block of the other.
        out += '\n';
    }
    return out;
}

} // namespace mixedmarkdown
