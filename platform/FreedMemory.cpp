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
    // part of its heap being trimmed.
    QThreadPool::globalInstance()->start([] { malloc_trim(0); });
#endif
}

} // namespace FreedMemory
