// The silent installation and the command-line build against their floors, natively through Google
// Benchmark, with the ratios in one run:
//   silent install of a pack of the payload   vs  decoding its packed files in memory + plain writes
//   kitwright-cli build of those files         vs  the pack build's floor (bench/packbench.h): the
//                                                  files encoded in memory + each copied once
// The pack holds the files the pack build's benchmark takes: the first 253 of the payload's list with
// distinct base names. Every run writes into a fresh folder; removing it is not timed.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "codec/huffman.h"
#include "fsys/stdfs.h"
#include "install/silent.h"
#include "kitcli/cli.h"
#include "kitcli/system.h"
#include "memoryregistry.h"
#include "packbench.h"
#include "packformat/description.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A plain read: the file's size, then one read of that many bytes.
Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  Bytes bytes(fs::file_size(path));
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    throw std::runtime_error("cannot read " + path.string());
  }
  return bytes;
}

// A plain write: one fopen, one fwrite, one fclose.
void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

std::string Seam(const fs::path& path) { return *fsys::StdFileSystem::FromHost(path); }

class NullPlatform : public install::SilentPlatform, public install::EngineSystem, public install::LinkWriter {
 public:
  void Log(const std::string&) override {}
  void Report(const std::string&) override {}
  std::string ToText(const std::string& ansi) override { return ansi; }
  std::optional<std::string> ToAnsi(const std::string& utf8) override { return utf8; }
  std::string CurrentFolder() override { return "\\"; }
  std::string SystemFolder() override { return "\\system32"; }
  std::optional<std::string> Environment(const std::string&) override { return std::nullopt; }
  void StartProcess(const std::string&, const std::string&) override {}
  std::optional<std::uint32_t> RunAndWait(const std::string&, const std::string&, int) override { return 0; }
  double Random() override { return 0.5; }
  // The installer the pack was built with, copied as the uninstaller as install.exe copies itself.
  std::string own;
  std::string OwnProgram() override { return own; }
  std::string Today() override { return "20260101"; }
  std::string ProgramsFolder() override { return ""; }
  std::string DesktopFolder() override { return ""; }
  bool SaveLink(const std::string&, const std::string&, const std::string&, const std::string&, const std::string&,
                short) override {
    return false;
  }
};

// The scene, made once: the chosen payload files, a pack built of them, its packed files in memory.
struct Scene {
  fs::path root;
  std::vector<fs::path> sources;
  fs::path kit;   // holds install.exe for the build
  fs::path pack;
  std::vector<std::pair<std::string, Bytes>> packed;  // final name, stream
  std::int64_t bytes = 0;
  int runs = 0;
  fsys::StdFileSystem files;
  std::unique_ptr<bench::PackBench> floor;  // the pack build's floor, and the files it takes

  fs::path Fresh(const char* what) { return root / (what + std::to_string(runs++)); }
};

Scene* scene = nullptr;

void MakeScene(const std::string& payload) {
  scene = new Scene;
  scene->root = fs::temp_directory_path() / ("kit-install-bench-" + std::to_string(getpid()));
  fs::remove_all(scene->root);
  fs::create_directories(scene->root);
  scene->floor = std::make_unique<bench::PackBench>(
      payload, scene->root / "floor", scene->files, [](const fs::path& path) { return Seam(path); },
      [](const fs::path& from, const fs::path& to) {
        std::error_code ec;
        return fs::copy_file(from, to, ec) && !ec;
      });
  scene->sources = scene->floor->paths();
  scene->bytes = scene->floor->bytes();
  scene->kit = scene->root / "kit";
  fs::create_directories(scene->kit);
  WriteFile(scene->kit / "install.exe", Bytes{'M', 'Z'});

  std::vector<std::string> arguments = {"build", "/COMPANY=Bench", "/PROGRAM=Payload",
                                        "/INSTALLER=" + scene->kit.string(), "/O=" + scene->root.string()};
  for (const fs::path& source : scene->sources) arguments.push_back("/FILE=" + source.string());
  const std::unique_ptr<kitcli::Host> host = kitcli::SystemHost();
  std::string out, err;
  if (kitcli::Run(arguments, *host, out, err) != kitcli::kExitDone) throw std::runtime_error("the build failed:\n" + err);
  scene->pack = fs::path(out.substr(0, out.size() - 1));
  for (const fs::path& source : scene->sources) {
    const packformat::FileEntry entry = packformat::SplitName(source.filename().string());
    scene->packed.emplace_back(source.filename().string(), ReadFile(scene->pack / "data" / (entry.baseName + ".dat")));
  }
}

// One run of each case, into a fresh folder made beforehand (untimed) and returned for removal.
fs::path SilentFolder() {
  // The folder walk creates folders below a drive root ("C:\"), which a Linux path has not: the
  // target exists, and is confirmed as the wizard confirms an existing one.
  const fs::path target = scene->Fresh("install");
  fs::create_directory(target);
  return target;
}
bool SilentRun(const fs::path& target) {
  fsys::StdFileSystem files;
  testsupport::MemoryRegistry registry;
  NullPlatform platform;
  platform.own = Seam(scene->kit / "install.exe");
  install::SilentOptions options;
  options.targetFolder = Seam(target);
  return install::SilentInstall(options, Seam(scene->pack), files, registry, platform, platform, platform) ==
         install::kSilentDone;
}

fs::path PlainFolder() {
  const fs::path target = scene->Fresh("plain");
  fs::create_directory(target);
  return target;
}
bool PlainRun(const fs::path& target) {
  for (const auto& [name, stream] : scene->packed) {
    Bytes bytes = stream;
    clsHuffman().DecodeByte(bytes, static_cast<std::int32_t>(bytes.size()));
    WriteFile(target / name, bytes);
  }
  return true;
}

fs::path BuildFolder() {
  const fs::path out = scene->Fresh("build");
  fs::create_directory(out);
  return out;
}
bool BuildRun(const fs::path& out) {
  std::vector<std::string> arguments = {"build", "/COMPANY=Bench", "/PROGRAM=Payload",
                                        "/INSTALLER=" + scene->kit.string(), "/O=" + out.string()};
  for (const fs::path& source : scene->sources) arguments.push_back("/FILE=" + source.string());
  const std::unique_ptr<kitcli::Host> host = kitcli::SystemHost();
  std::string stdoutText, stderrText;
  return kitcli::Run(arguments, *host, stdoutText, stderrText) == kitcli::kExitDone;
}

// The pack build's floor: the files, already in memory, encoded, and each copied once.
fs::path FloorFolder() {
  scene->floor->PrepareFloor();
  return fs::path();
}
bool FloorRun(const fs::path&) {
  scene->floor->RunFloor();
  return true;
}

struct CaseFunctions {
  const char* name;
  fs::path (*folder)();
  bool (*run)(const fs::path&);
};
const CaseFunctions kCases[] = {{"silent_install", SilentFolder, SilentRun},
                                {"decode_and_write", PlainFolder, PlainRun},
                                {"cli_build", BuildFolder, BuildRun},
                                {"encode_and_copy", FloorFolder, FloorRun}};

void Timed(benchmark::State& state, const CaseFunctions& c) {
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path folder = c.folder();
    state.ResumeTiming();
    const bool done = c.run(folder);
    state.PauseTiming();
    if (!folder.empty()) fs::remove_all(folder);
    state.ResumeTiming();
    if (!done) {
      state.SkipWithError("the case failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * scene->bytes);
}

// The two sides of a ratio timed in turns, round after round, so that a machine whose load changes
// during the run weighs on both alike; the median of the rounds' ratios.
double Seconds(const CaseFunctions& c) {
  const fs::path folder = c.folder();
  const auto start = std::chrono::steady_clock::now();
  if (!c.run(folder)) throw std::runtime_error(std::string(c.name) + " failed");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!folder.empty()) fs::remove_all(folder);
  return seconds;
}

void PairedRatio(const char* label, const CaseFunctions& a, const CaseFunctions& b, int rounds, double target) {
  std::vector<double> ratios;
  for (int round = 0; round < rounds; ++round) ratios.push_back(Seconds(a) / Seconds(b));
  std::sort(ratios.begin(), ratios.end());
  const double median = ratios[ratios.size() / 2];
  std::printf("ratio %-38s %.3f  median of %d rounds in turns (%.3f to %.3f)", label, median, rounds,
              ratios.front(), ratios.back());
  if (target > 0) std::printf("; target <= %.1f: %s", target, median <= target ? "met" : "MISSED");
  std::printf("\n");
}

std::string PayloadDir(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--payload=", 0) == 0) return a.substr(10);
  }
  return "build/payload";
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  try {
    MakeScene(PayloadDir(argc, argv));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "install_bench: %s\n", e.what());
    return 1;
  }
  std::printf("pack of %zu payload files, %.1f MB\n", scene->sources.size(), scene->bytes / 1e6);
  for (const CaseFunctions& c : kCases) {
    benchmark::RegisterBenchmark(c.name, [&c](benchmark::State& state) { Timed(state, c); })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PairedRatio("silent install / decode + write", kCases[0], kCases[1], 15, 1.3);
  PairedRatio("kitwright-cli build / encode + copy", kCases[2], kCases[3], 9, 0);
  const fs::path root = scene->root;
  delete scene;
  fs::remove_all(root);
  return 0;
}
