// Saving a 16 MB article of real Markdown, as the author waits for it and by each road of the whole-file
// writer.
//
// The author's wait: Save in a document window holding the article after a letter typed, which builds the
// document's text, encodes it, writes and syncs it, renames it into place and takes the file as saved. Beside
// it, the peer: a QPlainTextEdit holding the same text saves as a careful plain-text editor does, its text
// taken out (toPlainText), encoded, written once into a new file, synced, renamed over the old one and the
// folder synced.
//
// The writer alone, on bytes ready to write: by rename, the text is written into a new file beside the
// article, synced, and renamed over it. In place (the article has a second name), the old text is read, the
// old and the new text go into the journal and are synced, then the new text goes into the article and is
// synced, and the journal goes. Beside them, the least a save that survives a crash must cost: the text
// written once into a new file and synced, then renamed. Each iteration saves a text that differs from the
// one before by a letter, as a save after typing does. Wall time: the syncs wait for the disk. The files lie
// on the build's disk, not in a memory file system.

#include "ApplicationMain.h"
#include "RealArticle.h"
#include "WindowSession.h"

#include "editor/docWindow.h"
#include "editor/ftcMarkdown.h"
#include "engine/document/FTDocument.h"
#include "platform/AtomicSave.h"
#include "platform/FileIO.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextCursor>

#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qsizetype articleSize = 16 * 1024 * 1024;

// The real article repeated to 16 MB.
QByteArray article() {
    QByteArray text = realarticle::realMarkdown(articleSize);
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

std::unique_ptr<windowbench::Session> shared;

windowbench::Session& session() {
    if (!shared)
        shared = std::make_unique<windowbench::Session>(QSize(800, 600));
    return *shared;
}

// Save in a window holding the article, after a letter typed at the caret.
void BM_Save_Window(benchmark::State& state) {
    Folder folder;
    if (!AtomicSave::writeFile(folder.path, article())) {
        state.SkipWithError("the article could not be written");
        return;
    }
    docWindow* window = session().app->OpenDocument(folder.path);
    if (!window) {
        state.SkipWithError("the article could not be opened");
        return;
    }
    windowbench::composeTheRest(window);
    for (auto _ : state) {
        state.PauseTiming();
        window->ftcArea->getDoc()->insertString(QStringLiteral("x"), nullptr);
        window->ftcArea->callTextChanged();
        // What the last save left for the event loop (the file's watch) is handled before the next one.
        QCoreApplication::processEvents();
        state.ResumeTiming();
        window->FileSave();
        if (window->contentsChanged()) {
            state.SkipWithError("the window was not saved");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * articleSize);
    windowbench::closeWindow(window);
}

// The peer: the same article in a QPlainTextEdit, saved as a careful plain-text editor does.
void BM_Save_PlainTextEditPeer(benchmark::State& state) {
    Folder folder;
    QPlainTextEdit edit;
    edit.setPlainText(QString::fromUtf8(article()));
    QTextCursor cursor(edit.document());
    const QByteArray path = QFile::encodeName(folder.path);
    const QByteArray temporary = path + ".new";
    for (auto _ : state) {
        state.PauseTiming();
        cursor.insertText(QStringLiteral("x"));
        QCoreApplication::processEvents();
        state.ResumeTiming();
        const QByteArray bytes = edit.toPlainText().toUtf8();
        FileIO::Descriptor file(
            ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (!file.isOpen() || FileIO::writeAll(file.get(), bytes.constData(), bytes.size()) != 0 ||
            FileIO::syncFile(file.get()) != 0 || ::rename(temporary.constData(), path.constData()) != 0) {
            state.SkipWithError("the file could not be written");
            return;
        }
        FileIO::syncFolderOf(folder.path);
    }
    state.SetBytesProcessed(state.iterations() * articleSize);
}

} // namespace

BENCHMARK(BM_Save_Window)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_Save_PlainTextEditPeer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_Save_OneWriteOneSync)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_Save_ByRename)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_Save_InPlace)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

int main(int argc, char** argv) {
    return runBenchmarksInApplication(argc, argv, [] { shared.reset(); });
}
