#pragma once
#include <cstddef>

namespace zorva::sandbox {

// Address space and CPU time of this process, no core files, no files written.
void limitResources(size_t addressSpace, int cpuSeconds);

struct Allow {
    bool readOnlyOpen = false;   // fonts opened while text is drawn
    bool threads = false;        // renderers that split their work over threads
};

// From here on only the system calls a decoder needs: reading, writing to
// the descriptors it already has, memory. Anything else fails with EPERM.
bool enter(Allow allow);

// Bytes of address space in use now.
size_t addressSpaceInUse();

} // namespace zorva::sandbox
