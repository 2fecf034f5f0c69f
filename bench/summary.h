// The closing summary both mains print: MB/s side by side, the ratios against zlib with their targets,
// the time of one tree-building call, and one "result" line per case for scripts/bench.sh. Portable.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cases.h"
#include "corpus.h"

namespace bench {

// What the timer measured for one case: `runs` runs took `seconds` in all.
struct Result {
  CaseInfo info;
  double seconds = 0;
  std::int64_t runs = 0;
};

// `build` names the build in the heading ("native, Google Benchmark").
void PrintSummary(std::FILE* out, const std::string& build, const Corpus& corpus, const std::vector<Result>& results);

}  // namespace bench
