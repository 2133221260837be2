#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace zorva::sandbox {

// Address space and CPU time of this process, no core files, and no more
// than writtenBytes written to a file (a trace on its standard error).
void limitResources(size_t addressSpace, int cpuSeconds, size_t writtenBytes = 0);

struct Allow {
    bool fonts = false;     // font files and their configuration, read while text is drawn
    bool threads = false;   // renderers that split their work over threads
};

// The Landlock ABI this kernel offers; 0 without it (or when told to do
// without it by ZORVA_SANDBOX_NO_LANDLOCK=1, which only makes the walls
// stricter).
int landlockAbi();

// The folders and files a decoder that draws text may read: fonts,
// fontconfig's configuration and caches, and those added.
std::vector<std::string> fontPlaces();
// Font folders the system's font configuration names beyond the usual ones.
void addFontPlaces(const std::vector<std::string>& places);

// From here on only the system calls a decoder needs: reading, writing to
// the descriptors it already has, fstat of them, memory, signals and
// scheduling of its own threads; no call that looks at a path (stat, access,
// statfs and the like). A decoder that draws text may open files read-only
// below the font places, where Landlock keeps it to them; without Landlock,
// or without fonts, no file opens at all. Anything else fails with EPERM
// (EACCES for files Landlock keeps out). The font places never include the
// home folder or a folder above it, whatever links lead there.
bool enter(Allow allow);

// The Landlock ABI whose walls enter() put up; 0 when file opens are refused
// instead (or none were asked for).
int landlockInForce();

// Bytes of address space in use now.
size_t addressSpaceInUse();

} // namespace zorva::sandbox
