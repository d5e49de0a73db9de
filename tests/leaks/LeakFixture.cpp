// A program for the leak check's own test (leakcheck_test.py): it leaks or not, as its argument says, from
// where the program's leaks hide from a suppression of a library (under the library's frames and under Qt's
// event loop), and through the functions of the system's libraries that allocate for their caller, which
// the nearest frame of the allocation does not tell from the library's own memory. Whatever it leaks itself,
// the library it calls (KeepingLibrary.cpp) drops memory of its own.

#include "KeepingLibrary.h"

#include <QCoreApplication>
#include <QString>
#include <QTimer>
#include <QtCore/qbytearrayalgorithms.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include <dirent.h>
#include <fcntl.h>

namespace {

bool leakInCallback = false;

void calledBack() {
    if (leakInCallback) {
        char* volatile dropped = new char[4242];
        (void)dropped;
    }
}

// A listing never closed: its memory (and its descriptor) were the C library's, made for the program.
[[gnu::noinline]] void listFolder() {
    DIR* volatile listing = ::opendir(".");
    (void)listing;
}

[[gnu::noinline]] void listFolderByDescriptor() {
    DIR* volatile listing = ::fdopendir(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    (void)listing;
}

[[gnu::noinline]] void copyName(const char* name) {
    char* volatile copy = qstrdup(name);
    (void)copy;
}

struct Note {
    QString text;
};

// A note whose holder goes without its destructor: the string's buffer, which Qt made for the string, is
// lost with it.
[[gnu::noinline]] void dropNote(const char* text) {
    void* holder = std::malloc(sizeof(Note));
    new (holder) Note{QString::fromUtf8(text).repeated(3)};
    std::free(holder);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const char* mode = argc > 1 ? argv[1] : "";
    const auto is = [mode](const char* name) { return std::strcmp(mode, name) == 0; };
    leakInCallback = is("callback");
    QTimer::singleShot(0, &app, [&] {
        quorvelLibraryRuns(calledBack);
        if (is("timer")) {
            int* volatile dropped = new int[1000];
            (void)dropped;
        }
        if (is("opendir"))
            listFolder();
        if (is("fdopendir"))
            listFolderByDescriptor();
        if (is("qstrdup"))
            copyName(mode);
        if (is("qstring"))
            dropNote(mode);
        // The library's own memory, made through the same functions, reached from the program's code.
        if (is("library"))
            quorvelLibraryNotes(mode);
        app.quit();
    });
    return app.exec();
}
