#pragma once

// The real Markdown the benchmarks open beside their generated text, kept in bench/data (see
// bench/README.md): a release-notes article, and prose guides hard-wrapped as authors write them, which hold
// nearly four times as many paragraphs a megabyte. Either is joined to itself up to the size a benchmark
// asks for.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <utility>

namespace realarticle {

inline QByteArray readData(const char* name) {
    QFile file(QStringLiteral(QUORVEL_BENCH_DATA "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no real article in the benchmarks' data");
    return file.readAll();
}

// The release notes as their file holds them, read once.
inline QByteArray article() {
    static const QByteArray text = readData("node-20-changelog.md");
    return text;
}

// The prose guides as their file holds them, read once.
inline QByteArray guides() {
    static const QByteArray text = readData("node-20-contributing.md");
    return text;
}

// The real text (the release notes unless another is given) joined to itself up to `bytes`, as a file holds
// it, ended at the first line end from there on: an article of that size, not of the next whole number of
// copies.
inline QByteArray realMarkdown(qsizetype bytes, const QByteArray& once = article()) {
    QByteArray joined;
    joined.reserve(bytes + once.size());
    while (joined.size() < bytes)
        joined += once;
    const qsizetype end = joined.indexOf('\n', std::max<qsizetype>(bytes - 1, 0));
    if (end >= 0)
        joined.truncate(end + 1);
    return joined;
}

// The first `count` lines of the real article joined to itself, separated by line feeds: a file of that
// many paragraphs.
inline QByteArray realLines(int count) {
    const QList<QByteArray> lines = article().split('\n');
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out += '\n';
        out += lines[i % lines.size()];
    }
    return out;
}

// Where a key goes in the middle of a text made by realLines: the first line from the middle on that
// describes a change in words ("* ... - **subsystem**: what changed ..."), a few characters into those words,
// as (line, offset).
inline std::pair<int, int> middleOfProse(const QString& text) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    constexpr int kInto = 8;
    for (int i = static_cast<int>(lines.size() / 2); i < lines.size(); ++i) {
        const qsizetype words = lines[i].indexOf(QLatin1String("**: "));
        if (lines[i].startsWith(QLatin1String("* ")) && words > 0 && lines[i].size() > words + 4 + 4 * kInto)
            return {i, static_cast<int>(words + 4 + kInto)};
    }
    qFatal("no line of prose in the second half of the real article");
}

} // namespace realarticle
