#include "KeepingLibrary.h"

#include <cstdlib>

namespace {

void* kept = nullptr;

[[gnu::noinline]] void dropOne() {
    void* volatile dropped = std::malloc(96);
    (void)dropped;
}

} // namespace

extern "C" void quorvelLibraryRuns(void (*callback)()) {
    if (!kept)
        kept = std::malloc(64);
    dropOne();
    callback();
    dropOne();
}
