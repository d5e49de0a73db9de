#pragma once

// A library as the system's are (built without the sanitizers, see LeakFixture.cpp): it makes memory of its
// own, keeps some, drops some, and calls the program back in between, as Qt calls an event handler.
extern "C" {
[[gnu::visibility("default")]] void quorvelLibraryRuns(void (*callback)());
}
