#pragma once

// The real Markdown the benchmarks open beside their generated text: a release-notes article kept in
// bench/data (see bench/README.md), joined to itself up to the size a benchmark asks for.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

namespace realarticle {

// The real article joined to itself until it holds `bytes` or more, as a file holds it.
inline QByteArray realMarkdown(qsizetype bytes) {
    QFile file(QStringLiteral(QUORVEL_BENCH_DATA "/node-20-changelog.md"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no real article in the benchmarks' data");
    const QByteArray article = file.readAll();
    QByteArray joined;
    joined.reserve(bytes + article.size());
    while (joined.size() < bytes)
        joined += article;
    return joined;
}

} // namespace realarticle
