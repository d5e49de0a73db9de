// Saving a 16 MB article of real Markdown by each road of the whole-file writer, beside the least a save that
// survives a crash must cost: the text written once into a new file and synced, then renamed.
//
// By rename, the text is written into a new file beside the article, synced, and renamed over it. In place
// (the article has a second name), the old text is read, the old and the new text go into the journal and
// are synced, then the new text goes into the article and is synced, and the journal goes. Each iteration
// saves a text that differs from the one before by a letter, as a save after typing does. Wall time: the
// syncs wait for the disk. The files lie on the build's disk, not in a memory file system.

#include "platform/AtomicSave.h"
#include "platform/FileIO.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qsizetype articleSize = 16 * 1024 * 1024;

// The real article repeated to 16 MB.
QByteArray article() {
    QFile in(QStringLiteral(QUORVEL_BENCH_DATA "/node-20-changelog.md"));
    if (!in.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray one = in.readAll();
    QByteArray text;
    text.reserve(articleSize);
    while (text.size() < articleSize)
        text += one;
    text.truncate(articleSize);
    return text;
}

struct Folder {
    QTemporaryDir temp{QDir::currentPath() + QStringLiteral("/save-bench-XXXXXX")};
    QString path = temp.filePath(QStringLiteral("article.md"));
    QString journal = temp.filePath(QStringLiteral("private/Before Saving"));
};

void save(benchmark::State& state, bool secondName) {
    QByteArray text = article();
    if (text.isEmpty()) {
        state.SkipWithError("the article could not be read");
        return;
    }
    Folder folder;
    if (!AtomicSave::writeFile(folder.path, text)) {
        state.SkipWithError("the article could not be written");
        return;
    }
    if (secondName) {
        const QByteArray published = QFile::encodeName(folder.temp.filePath(QStringLiteral("published.md")));
        if (::link(QFile::encodeName(folder.path).constData(), published.constData()) != 0) {
            state.SkipWithError("no second name");
            return;
        }
    }
    AtomicSave::SaveOptions options;
    options.copyFolder = folder.journal;
    qsizetype typed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        text[1000 + (typed++ % 1000)] = 'x';
        state.ResumeTiming();
        QString reason;
        if (!AtomicSave::writeFile(folder.path, text, &reason, options)) {
            state.SkipWithError(qPrintable(reason));
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_Save_ByRename(benchmark::State& state) {
    save(state, false);
}

void BM_Save_InPlace(benchmark::State& state) {
    save(state, true);
}

// The least: the text written once into a new file, synced, renamed over the old one, the folder synced.
void BM_Save_OneWriteOneSync(benchmark::State& state) {
    QByteArray text = article();
    Folder folder;
    const QByteArray path = QFile::encodeName(folder.path);
    const QByteArray temporary = path + ".new";
    qsizetype typed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        text[1000 + (typed++ % 1000)] = 'x';
        state.ResumeTiming();
        FileIO::Descriptor file(
            ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (!file.isOpen() || FileIO::writeAll(file.get(), text.constData(), text.size()) != 0 ||
            FileIO::syncFile(file.get()) != 0 || ::rename(temporary.constData(), path.constData()) != 0) {
            state.SkipWithError("the file could not be written");
            return;
        }
        FileIO::syncFolderOf(folder.path);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

} // namespace

BENCHMARK(BM_Save_OneWriteOneSync)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_Save_ByRename)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_Save_InPlace)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
