#include "platform/MemoryPools.h"

// The C run-time allocator takes every thread's memory from the one process
// heap: there are no per-thread pools to cap.
void MemoryPools::Limit(unsigned pools) {
    (void)pools;
}
