#pragma once
#include "decoders/sandbox/sandbox.h"

namespace zorva::codecs {

// The decoder process's life: limits, the file from the loader on fd 0, the
// sandbox, then what it is and its pixels at each size asked for.
int serve(sandbox::Allow allow);

// Its budget: the whole address space of the process.
constexpr size_t BudgetBytes = size_t(256) << 20;
constexpr int CpuSeconds = 10;

} // namespace zorva::codecs
