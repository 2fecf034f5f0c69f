// The pack build's benchmark in the Windows build, where Google Benchmark is not packaged: the build on
// the programs' own Win32 file system, the floor's copies with CopyFileA as the build makes them, each
// timed with the standard clock over runs of at least three seconds after one untimed run, and the
// ratio. --payload=DIR names the payload, --work=DIR the work folder (default build/bench-work).
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "fsys/win32/win32fs.h"
#include "packbench.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Seconds per run of `run` after `prepare`, neither timed.
template <typename Prepare, typename Run>
double Measure(Prepare prepare, Run run) {
  prepare();
  run();
  double seconds = 0;
  int runs = 0;
  do {
    prepare();
    const Clock::time_point start = Clock::now();
    run();
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    ++runs;
  } while (seconds < 3.0);
  return seconds / runs;
}

std::string Work(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--work=", 0) == 0) return arg.substr(7);
  }
  return "build/bench-work";
}

}  // namespace

int main(int argc, char** argv) {
  try {
    fsys::Win32FileSystem files;
    bench::PackBench pack(
        bench::PayloadDir(argc, argv), Work(argc, argv), files, [](const fs::path& path) { return path.string(); },
        [](const fs::path& from, const fs::path& to) {
          return CopyFileA(from.string().c_str(), to.string().c_str(), TRUE) != FALSE;
        });
    std::string error;
    const double build = Measure([&] { pack.PrepareBuild(); },
                                 [&] {
                                   if (!pack.RunBuild(error)) throw std::runtime_error(error);
                                 });
    const double floor = Measure([&] { pack.PrepareFloor(); }, [&] { pack.RunFloor(); });
    std::printf("payload: %zu files, %lld bytes\n", pack.fileCount(), static_cast<long long>(pack.bytes()));
    std::printf("result build/(encode+copy) %.3f (build %.1f ms, encode+copy %.1f ms; target at most 1.3: %s)\n",
                build / floor, build * 1e3, floor * 1e3, build / floor <= 1.3 ? "met" : "MISSED");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pack_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
