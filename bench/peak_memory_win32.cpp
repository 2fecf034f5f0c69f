// Peak memory of the process on Windows: the peak working set (resident pages) and the peak pagefile
// usage (committed private memory), from the process memory counters. Win32.
#include <windows.h>

#include <psapi.h>

#include "peak_memory.h"

namespace bench {

std::vector<MemoryFigure> PeakMemory() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return {};
  return {{"peak working set", counters.PeakWorkingSetSize}, {"peak pagefile usage", counters.PeakPagefileUsage}};
}

}  // namespace bench
