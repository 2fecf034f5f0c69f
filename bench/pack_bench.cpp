// The pack build's benchmark in the native build, through Google Benchmark, with the ratio of the build
// to its floor at the end: the build on the standard library's file system, the floor's copies with
// std::filesystem::copy_file (the kernel's copy). --payload=DIR names the payload, --work=DIR the folder
// the packs are made in (default build/bench-work, on the payload's disk).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

#include "fsys/stdfs.h"
#include "packbench.h"

namespace {

namespace fs = std::filesystem;

// Keeps the real time per iteration of each benchmark's final run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0) {
        seconds_[run.run_name.function_name] = run.real_accumulated_time / static_cast<double>(run.iterations);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double Seconds(const std::string& name) const {
    const auto it = seconds_.find(name);
    return it == seconds_.end() ? 0 : it->second;
  }

 private:
  std::map<std::string, double> seconds_;
};

std::string Work(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--work=", 0) == 0) return arg.substr(7);
  }
  return "build/bench-work";
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  fsys::StdFileSystem files;
  std::unique_ptr<bench::PackBench> pack;
  try {
    pack = std::make_unique<bench::PackBench>(
        bench::PayloadDir(argc, argv), Work(argc, argv), files,
        [](const fs::path& path) { return fsys::StdFileSystem::FromHost(path).value(); },
        [](const fs::path& from, const fs::path& to) {
          std::error_code ec;
          return fs::copy_file(from, to, ec) && !ec;
        });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pack_bench: %s\n", e.what());
    return 1;
  }

  benchmark::RegisterBenchmark("pack/build", [&pack](benchmark::State& state) {
    std::string error;
    for (auto _ : state) {
      state.PauseTiming();
      pack->PrepareBuild();
      state.ResumeTiming();
      if (!pack->RunBuild(error)) {
        state.SkipWithError(error.c_str());
        break;
      }
    }
    state.SetBytesProcessed(state.iterations() * pack->bytes());
  })->Unit(benchmark::kMillisecond)->MinTime(3.0);
  benchmark::RegisterBenchmark("pack/encode+copy", [&pack](benchmark::State& state) {
    for (auto _ : state) {
      state.PauseTiming();
      pack->PrepareFloor();
      state.ResumeTiming();
      pack->RunFloor();
    }
    state.SetBytesProcessed(state.iterations() * pack->bytes());
  })->Unit(benchmark::kMillisecond)->MinTime(3.0);

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const double build = reporter.Seconds("pack/build");
  const double floor = reporter.Seconds("pack/encode+copy");
  std::printf("payload: %zu files, %lld bytes\n", pack->fileCount(), static_cast<long long>(pack->bytes()));
  if (build > 0 && floor > 0) {
    std::printf("result build/(encode+copy) %.3f (build %.1f ms, encode+copy %.1f ms; target at most 1.3: %s)\n",
                build / floor, build * 1e3, floor * 1e3, build / floor <= 1.3 ? "met" : "MISSED");
  }
  return 0;
}
