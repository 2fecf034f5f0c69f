// Peak memory of the process on Linux: getrusage's maximum resident set size.
#include <sys/resource.h>

#include "peak_memory.h"

namespace bench {

std::vector<MemoryFigure> PeakMemory() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return {{"peak RSS", static_cast<std::uint64_t>(usage.ru_maxrss) * 1024}};  // ru_maxrss is in KiB
}

}  // namespace bench
