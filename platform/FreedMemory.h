#pragma once

// Memory the program has freed stays with the C library's allocator, which hands it out again but gives
// back to the system only what lies at the top of its heap: after a large piece of work is dropped (a long
// copy's clipboard flavours) the process would go on holding most of what it took. This gives the free
// pages back to the system; where the C library has no such call it does nothing.
namespace FreedMemory {

// Starts giving back what is free now, on a thread of Qt's global pool: after a long copy the pages take tens
// of milliseconds to hand back, more than a frame of the caller's thread.
void giveBack();

} // namespace FreedMemory
