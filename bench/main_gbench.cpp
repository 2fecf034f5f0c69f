// The benchmark's main in the native build: the cases through Google Benchmark, then the summary.
// Google Benchmark's own flags (--benchmark_filter=..., --benchmark_min_time=...) work as usual, and
// --payload=DIR names the payload folder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <stdexcept>

#include <unistd.h>

#include "cases.h"
#include "corpus.h"
#include "summary.h"

namespace {

// Keeps what each case's final timing measured (Google Benchmark reports only that one, not the
// shorter runs it makes to choose an iteration count) for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  // A reporter of one's own does not follow --benchmark_color: colour only on a terminal.
  SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      Timing& t = timings_[run.run_name.function_name];
      t.seconds += run.real_accumulated_time;
      t.runs += run.iterations;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  std::vector<bench::Result> Results(const std::vector<std::unique_ptr<bench::Case>>& cases) const {
    std::vector<bench::Result> results;
    for (const auto& c : cases) {
      auto it = timings_.find(c->Info().name);
      if (it != timings_.end() && it->second.runs > 0) results.push_back({c->Info(), it->second.seconds, it->second.runs});
    }
    return results;
  }

 private:
  struct Timing {
    double seconds = 0;
    std::int64_t runs = 0;
  };
  std::map<std::string, Timing> timings_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::Corpus corpus;
  try {
    corpus = bench::LoadCorpus(bench::PayloadDir(argc, argv));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "codec_bench: %s\n", e.what());
    return 1;
  }
  std::vector<std::unique_ptr<bench::Case>> cases = bench::MakeCases(corpus);

  for (const auto& c : cases) {
    bench::Case* item = c.get();
    benchmark::RegisterBenchmark(item->Info().name.c_str(), [item](benchmark::State& state) {
      for (auto _ : state) {
        state.PauseTiming();
        item->Prepare();
        state.ResumeTiming();
        item->Run();
      }
      item->Release();
      const bench::CaseInfo& info = item->Info();
      state.SetBytesProcessed(state.iterations() * info.bytesPerRun);
      state.counters["time_per_call"] = benchmark::Counter(
          static_cast<double>(state.iterations() * info.callsPerRun),
          benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
    })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }

  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  bench::PrintSummary(stdout, "native, Google Benchmark", corpus, reporter.Results(cases));
  return 0;
}
