// The installation page's pace under Wine: a pack of small files installed by the page itself, its own
// timer driving the engine through the program's message loop, from the page's load to its enabled
// "Готово". The time is set beside the page's designed schedule: the first tick 450 ms after the load,
// each later file 150 ms after the unpacking of the one before, and within a file 100 ticks at the
// interval drawn for it (read from the page's timer as the file runs). Also the process's CPU time over
// the page. Win32.
//   page_pace [--files=N] [--rounds=R] [--work=DIR]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "forms/win32/form.h"
#include "install/pages/app.h"
#include "tools/makepack/makepack.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options {
  int files = 30;
  int rounds = 3;
  fs::path work = "build/bench-work/pace";
};

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--files=", 0) == 0) {
      options.files = std::clamp(std::stoi(arg.substr(8)), 1, 253);
    } else if (arg.rfind("--rounds=", 0) == 0) {
      options.rounds = std::max(1, std::stoi(arg.substr(9)));
    } else if (arg.rfind("--work=", 0) == 0) {
      options.work = arg.substr(7);
    } else {
      throw std::runtime_error("unknown argument " + arg);
    }
  }
  return options;
}

double CpuSeconds() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  const auto seconds = [](const FILETIME& t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7;
  };
  return seconds(kernel) + seconds(user);
}

// A pack of `count` small text files of a few hundred bytes each, as a program's notes and data are.
void MakeSmallPack(const fs::path& sources, const fs::path& pack, int count) {
  fs::remove_all(sources);
  fs::create_directories(sources);
  makepack::PackRequest request;
  for (int i = 0; i < count; ++i) {
    const fs::path file = sources / ("file" + std::to_string(i) + ".txt");
    std::ofstream out(file, std::ios::binary);
    for (int line = 0; line < 8 + i % 5; ++line) out << "Строка " << line << " файла " << i << " пакета.\r\n";
    request.files.push_back(file.u8string());
  }
  request.packDir = pack.u8string();
  request.company = "Ромашка";
  request.product = "Темп";
  const makepack::PackResult made = makepack::MakePack(request);
  if (!made.done) throw std::runtime_error("the pack was not made: " + made.error);
}

struct Round {
  double seconds = 0;
  double designed = 0;
  double cpu = 0;
};

// One installation by the page into a fresh target folder.
Round InstallOnce(const fs::path& pack, const fs::path& target, int files) {
  fs::remove_all(target);
  fs::create_directories(target);
  install::App app(forms::Utf8ToAnsi(pack.u8string()));
  if (!app.Start()) throw std::runtime_error("the installer did not start");
  app.inst().SetPtiiText(target.u8string());

  // The drawn interval of each file, read while its ticks run (modes 2 and 3).
  std::vector<int> drawn;
  bool inFile = false;
  const auto watch = [&](install::Copy& page) {
    const std::uint8_t mode = page.mode();
    const bool nowInFile = mode == install::kCopyPending || mode == install::kUnpackPending;
    if (nowInFile && !inFile) drawn.push_back(page.timer("Timer1").Interval());
    inFile = nowInFile;
    return mode == install::kFinished;
  };

  const double cpuBefore = CpuSeconds();
  const Clock::time_point start = Clock::now();
  app.GoToInstall(app.inst());
  install::Copy& page = app.copy();
  // A limit far above any pace the page could have: a whole second per tick of the pack.
  const bool finished = forms::PumpUntil([&] { return watch(page); }, 1000 * (101 * files + 10));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const double cpu = CpuSeconds() - cpuBefore;
  if (!finished) throw std::runtime_error("the page did not finish");
  if (static_cast<int>(drawn.size()) != files) {
    throw std::runtime_error("saw " + std::to_string(drawn.size()) + " files of " + std::to_string(files));
  }
  for (int i = 0; i < files; ++i) {
    const fs::path installed = target / ("file" + std::to_string(i) + ".txt");
    if (!fs::is_regular_file(installed)) throw std::runtime_error("not installed: " + installed.u8string());
  }

  double designed = 0.450 + 0.150 * (files - 1);
  for (const int interval : drawn) designed += 100 * interval / 1000.0;
  page.Hide();
  return {seconds, designed, cpu};
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options options = ParseOptions(argc, argv);
    forms::InitProgram("Ordalis");
    const fs::path work = fs::absolute(options.work);
    const fs::path pack = work / "pack";
    MakeSmallPack(work / "sources", pack, options.files);

    std::vector<Round> rounds;
    for (int r = 0; r < options.rounds; ++r) {
      const Round round = InstallOnce(pack, work / ("target" + std::to_string(r)), options.files);
      std::printf("round %d: %.2f s against %.2f s designed (%.3fx), CPU %.2f s (%.0f%% of the time)\n", r + 1,
                  round.seconds, round.designed, round.seconds / round.designed, round.cpu,
                  100 * round.cpu / round.seconds);
      std::fflush(stdout);
      rounds.push_back(round);
    }
    std::vector<double> ratios;
    for (const Round& round : rounds) ratios.push_back(round.seconds / round.designed);
    std::sort(ratios.begin(), ratios.end());
    const double median = ratios[ratios.size() / 2];
    std::printf("result pace %d files: median %.3fx of the designed time (range %.3f-%.3f; target at most 1.2: %s)\n",
                options.files, median, ratios.front(), ratios.back(), median <= 1.2 ? "met" : "MISSED");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "page_pace: %s\n", e.what());
    return 1;
  }
  return 0;
}
