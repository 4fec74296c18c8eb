// MemoryPools: how many pools the memory allocator may keep for the threads
// of this process. By default each busy thread may get a pool of its own, and
// memory freed into a pool stays with it, so a program whose threads hand
// their work to one another would hold several times the memory it uses.
// Call before the threads start; any thread.
#pragma once

namespace MemoryPools {

// Caps the allocator's pools at pools (at least 1); does nothing where the
// allocator has no such setting.
void Limit(unsigned pools);

}  // namespace MemoryPools
