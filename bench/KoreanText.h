#pragma once

// Real Korean for the benchmarks, from bench/data (see bench/README.md): the translated messages of a
// database's programs and the translated manual of a compression tool, one message or paragraph a line,
// about 10,000 distinct words between them. A text is made of lines drawn at random, each as often as the
// data holds it: every seed gives text neither the engine nor its peer has measured before, in words as
// many and as often met as real Korean has them, not a vocabulary that a cache learns in one paragraph.

#include "RealArticle.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <random>

namespace koreantext {

inline int below(std::mt19937& random, int n) {
    return std::uniform_int_distribution<int>(0, n - 1)(random);
}

// Every line of the Korean data, read once.
inline const QStringList& lines() {
    static const QStringList all = [] {
        QStringList out;
        for (const char* name : {"postgresql-15-messages-ko.txt", "xz-5.4-manual-ko.txt"})
            out +=
                QString::fromUtf8(realarticle::readData(name)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return out;
    }();
    return all;
}

// `length` UTF-16 units of lines drawn at random, a blank between them, cut at that length (never inside a
// surrogate pair).
inline QString sentences(int length, std::mt19937& random) {
    const QStringList& all = lines();
    QString text;
    text.reserve(length + 1024);
    while (text.size() < length) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += all.at(below(random, static_cast<int>(all.size())));
    }
    text.truncate(length);
    if (!text.isEmpty() && text.back().isHighSurrogate())
        text.chop(1);
    return text;
}

// An article of `paragraphs` paragraphs of such lines, each `length` UTF-16 units long, a blank line
// between them, as a file holds it.
inline QByteArray article(int paragraphs, int length, unsigned seed) {
    std::mt19937 random(seed);
    QString text;
    for (int p = 0; p < paragraphs; ++p) {
        if (p > 0)
            text += QStringLiteral("\n\n");
        text += sentences(length, random).trimmed();
    }
    text += QLatin1Char('\n');
    return text.toUtf8();
}

} // namespace koreantext
