/*
 * Allocates memory that it either keeps in globals, where it stays reachable, or drops, with one
 * drop on each side of the callback.
 */
#include "KeepingLibrary.h"

#include <QByteArray>
#include <QtCore/qbytearrayalgorithms.h>

#include <cstdlib>
#include <new>

namespace {

void* kept = nullptr;
char* keptNote = nullptr;

struct Note {
    QByteArray text;
};

[[gnu::noinline]] void dropOne() {
    // Volatile keeps the unused allocation from being optimised away.
    void* volatile dropped = std::malloc(96);
    (void)dropped;
}

// A note whose holder goes without its destructor, and a copy nothing holds.
[[gnu::noinline]] void dropNotes(const char* text) {
    void* holder = std::malloc(sizeof(Note));
    // Repeating the text builds a separate heap buffer, which freeing the holder does not release.
    new (holder) Note{QByteArray(text).repeated(3)};
    std::free(holder);
    char* volatile copy = qstrdup(text);
    (void)copy;
}

} // namespace

extern "C" void quorvelLibraryRuns(void (*callback)()) {
    if (!kept)
        kept = std::malloc(64);
    dropOne();
    callback();
    dropOne();
}

extern "C" void quorvelLibraryNotes(const char* text) {
    if (!keptNote)
        keptNote = qstrdup(text);
    dropNotes(text);
}
