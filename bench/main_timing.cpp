// The benchmark's main in the Windows build, where Google Benchmark is not packaged: the same cases
// timed with the standard clock, then the same summary. Also built natively, so that the two mains can
// be compared on one machine. Portable.
//   codec_bench [--payload=DIR] [--min_time=SECONDS] [--filter=TEXT]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "cases.h"
#include "corpus.h"
#include "summary.h"

namespace {

struct Options {
  double minSeconds = 0.5;   // as Google Benchmark's default
  std::string filter;        // only the cases whose name contains it
};

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strncmp(arg, "--min_time=", 11) == 0) {
      options.minSeconds = std::atof(arg + 11);
    } else if (std::strncmp(arg, "--filter=", 9) == 0) {
      options.filter = arg + 9;
    } else if (std::strncmp(arg, "--payload=", 10) != 0) {
      throw std::runtime_error(std::string("unknown argument ") + arg +
                               " (use --payload=DIR, --min_time=SECONDS, --filter=TEXT)");
    }
  }
  return options;
}

// One untimed run first (caches, page faults of first-touch buffers), then runs until their timed parts
// add up to the minimum time, at least one.
bench::Result Measure(bench::Case& c, double minSeconds) {
  using Clock = std::chrono::steady_clock;
  bench::Result result;
  result.info = c.Info();
  c.Prepare();
  c.Run();
  do {
    c.Prepare();
    Clock::time_point start = Clock::now();
    c.Run();
    result.seconds += std::chrono::duration<double>(Clock::now() - start).count();
    ++result.runs;
  } while (result.seconds < minSeconds);
  c.Release();
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    Options options = ParseOptions(argc, argv);
    bench::Corpus corpus = bench::LoadCorpus(bench::PayloadDir(argc, argv));
    std::vector<std::unique_ptr<bench::Case>> cases = bench::MakeCases(corpus);
    std::vector<bench::Result> results;

    std::printf("%-28s %8s %12s %12s %12s\n", "case", "runs", "ms/run", "MB/s", "us/call");
    for (const auto& c : cases) {
      if (c->Info().name.find(options.filter) == std::string::npos) continue;
      bench::Result r = Measure(*c, options.minSeconds);
      double perRun = r.seconds / static_cast<double>(r.runs);
      std::printf("%-28s %8lld %12.3f %12.1f %12.3f\n", r.info.name.c_str(), static_cast<long long>(r.runs),
                  perRun * 1e3, static_cast<double>(r.info.bytesPerRun) / perRun / 1e6,
                  perRun * 1e6 / static_cast<double>(r.info.callsPerRun));
      std::fflush(stdout);
      results.push_back(r);
    }
    bench::PrintSummary(stdout, sizeof(void*) == 4 ? "32-bit, timing main" : "64-bit, timing main", corpus, results);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "codec_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
