// The process's peak memory so far, as the platform counts it: getrusage natively, the process memory
// counters in the Windows build (one source file each).
#pragma once

#include <cstdint>
#include <vector>

namespace bench {

struct MemoryFigure {
  const char* name;      // "peak RSS", "peak working set", ...
  std::uint64_t bytes;
};

std::vector<MemoryFigure> PeakMemory();

}  // namespace bench
