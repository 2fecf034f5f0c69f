// Peak memory of one EncodeByte and one DecodeByte of the 64 MiB payload file, against the sizes of the
// input and the output that each call must hold at once. Portable.
//   codec_peak_memory [--payload=DIR]
#include <cstdio>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <zlib.h>

#include "codecs.h"
#include "corpus.h"
#include "peak_memory.h"

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

// Prints how far each peak has risen since `start`, as a multiple of `held`. A rise of 96 MiB with
// 64 MiB held prints 1.50x; a `held` of zero prints 0.00x.
void PrintPeak(const char* when, const std::vector<bench::MemoryFigure>& start, std::uint64_t held) {
  std::vector<bench::MemoryFigure> now = bench::PeakMemory();
  for (std::size_t i = 0; i < now.size(); ++i) {
    // The figures are unsigned, so the difference is taken only when it is positive; a figure with
    // no partner in `start` counts as no rise.
    std::uint64_t above = i < start.size() && now[i].bytes > start[i].bytes ? now[i].bytes - start[i].bytes : 0;
    std::printf("  %-16s %-20s %8.1f MiB, %8.1f MiB above the start: %.2fx of input + output (%.1f MiB)\n", when,
                now[i].name, now[i].bytes / kMiB, above / kMiB, held ? static_cast<double>(above) / held : 0.0,
                held / kMiB);
  }
}

std::uint32_t Crc(const std::vector<std::uint8_t>& bytes) {
  return static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // Taken before the file is read, so the input buffer counts in every later rise.
    std::vector<bench::MemoryFigure> start = bench::PeakMemory();
    std::string path = bench::PayloadDir(argc, argv) + "/big64.bin";
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error("cannot open " + path + " (scripts/make_payload.sh makes the payload)");
    // The file was opened at its end, so tellg gives its size.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
      throw std::runtime_error("cannot read " + path);
    }
    in.close();
    const std::uint64_t inputSize = bytes.size();
    // A checksum stands in for a second copy of the input, which would itself raise the peak being
    // measured.
    const std::uint32_t crc = Crc(bytes);

    std::printf("Peak memory, %s (%.1f MiB)\n", path.c_str(), inputSize / kMiB);
    for (const bench::MemoryFigure& f : start) std::printf("  %-16s %-20s %8.1f MiB\n", "at start", f.name, f.bytes / kMiB);

    // The stream replaces the input in `bytes`, so the input's size and checksum had to be taken
    // beforehand.
    bench::HuffmanEncode(bytes);
    const std::uint64_t streamSize = bytes.size();
    std::printf("  stream %llu bytes (%.1f MiB)\n", static_cast<unsigned long long>(streamSize), streamSize / kMiB);
    PrintPeak("after EncodeByte", start, inputSize + streamSize);

    bench::HuffmanDecode(bytes);
    if (bytes.size() != inputSize || Crc(bytes) != crc) throw std::runtime_error("the decoded file differs from the input");
    // A process peak never falls, so this figure covers both calls and exceeds the one after
    // EncodeByte only if decoding needed more.
    PrintPeak("after DecodeByte", start, inputSize + streamSize);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "codec_peak_memory: %s\n", e.what());
    return 1;
  } catch (...) {
    std::fprintf(stderr, "codec_peak_memory: the codec raised an error\n");
    return 1;
  }
  return 0;
}
