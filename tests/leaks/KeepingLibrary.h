#pragma once

// A library as the system's are (built without the sanitizers, see LeakFixture.cpp): it makes memory of its
// own, keeps some, drops some, and calls the program back in between, as Qt calls an event handler.
extern "C" {
[[gnu::visibility("default")]] void quorvelLibraryRuns(void (*callback)());
// Keeps a copy of text for itself and drops others, made through the functions that allocate for their
// caller (qstrdup, a QByteArray's members): the library is their caller, so what it drops is its own.
[[gnu::visibility("default")]] void quorvelLibraryNotes(const char* text);
}
