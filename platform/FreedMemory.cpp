#include "platform/FreedMemory.h"

#include <QThreadPool>

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace FreedMemory {

void giveBack() {
#if defined(__GLIBC__)
    // The allocator is safe to trim from any thread; another thread's allocations wait at most for the
    // part of its heap being trimmed. What is dropped as the program ends (a copy left on the clipboard,
    // after the pool is gone) is not worth giving back.
    if (QThreadPool* pool = QThreadPool::globalInstance())
        pool->start([] { malloc_trim(0); });
#endif
}

} // namespace FreedMemory
