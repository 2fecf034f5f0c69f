// The closing summary of a benchmark run. Portable.
#include "summary.h"

namespace bench {
namespace {

// The targets the codec is held to, in one run on the same payload.
constexpr double kEncodeTarget = 5.0;    // clsHuffman encode over zlib's Huffman-only deflate
constexpr double kDecodeTarget = 1.6;    // clsHuffman decode over zlib's inflate of its stream
// An upper limit, met only below it, while the two ratios above are lower limits, met when
// reached.
constexpr double kTreeTargetUs = 30.0;   // one EncodeByte of the 256 byte values

// Gives null for a missing case and for one with no runs or no time, so the rates worked out from
// a found result never divide by zero runs or seconds. The pointer leads into `results` and lasts
// only as long as that vector is unchanged.
const Result* Find(const std::vector<Result>& results, const std::string& name) {
  for (const Result& r : results) {
    if (r.info.name == name && r.runs > 0 && r.seconds > 0) return &r;
  }
  return nullptr;
}

// MB of uncompressed data (10^6 bytes) per second, or a negative value for a case that did not run.
double MBps(const Result* r) { return r ? r->info.bytesPerRun * static_cast<double>(r->runs) / r->seconds / 1e6 : -1; }
// Spreads the time over runs times calls per run: 2 s for 1000 runs of 4 calls is 500 us. Null
// gives -1, the mark for "not measured" that Cell, Ratio and Verdict test for.
double UsPerCall(const Result* r) {
  return r ? r->seconds * 1e6 / (static_cast<double>(r->runs) * static_cast<double>(r->info.callsPerRun)) : -1;
}

// `format` must take exactly one double; a negative value prints a dash instead.
void Cell(std::FILE* out, double value, const char* format) {
  if (value < 0) {
    std::fprintf(out, "%10s", "-");
  } else {
    std::fprintf(out, format, value);
  }
}

void Verdict(std::FILE* out, const char* what, const std::string& set, double ratio, double target) {
  if (ratio < 0) {
    std::fprintf(out, "  %-34s %-6s not measured\n", what, set.c_str());
  } else if (ratio >= target) {
    std::fprintf(out, "  %-34s %-6s %5.3fx  met (target %.1fx)\n", what, set.c_str(), ratio, target);
  } else {
    // The shortfall is relative to the target: 4.5x against 5.0x is 10.0% short.
    std::fprintf(out, "  %-34s %-6s %5.3fx  MISSED (target %.1fx: %.1f%% short)\n", what, set.c_str(), ratio,
                 target, (1 - ratio / target) * 100);
  }
}

// Passes on the "not measured" mark if either side has it, and also refuses a zero divisor.
double Ratio(double a, double b) { return a < 0 || b <= 0 ? -1 : a / b; }

}  // namespace

void PrintSummary(std::FILE* out, const std::string& build, const Corpus& corpus, const std::vector<Result>& results) {
  std::fprintf(out, "\nSummary, %s (MB/s = 10^6 uncompressed bytes per second)\n", build.c_str());
  std::fprintf(out, "%-8s %11s %10s %10s %10s %9s %10s %10s %9s\n", "set", "bytes", "memcpy", "enc clsH", "enc zlib",
               "enc x", "dec clsH", "dec zlib", "dec x");
  for (const InputSet& set : corpus.sets) {
    // This set is reported by time per call further down, not by throughput.
    if (set.name == "tree256") continue;
    // Cases are looked up by exact name, set/operation/coder; a name that differs from the one in
    // `results` shows as a dash, not as an error.
    double copy = MBps(Find(results, set.name + "/copy/memcpy"));
    double encH = MBps(Find(results, set.name + "/encode/clsHuffman"));
    double encZ = MBps(Find(results, set.name + "/encode/zlib"));
    double decH = MBps(Find(results, set.name + "/decode/clsHuffman"));
    double decZ = MBps(Find(results, set.name + "/decode/zlib"));
    std::fprintf(out, "%-8s %11lld", set.name.c_str(), static_cast<long long>(set.bytes));
    Cell(out, copy, "%10.0f");
    Cell(out, encH, "%10.1f");
    Cell(out, encZ, "%10.1f");
    Cell(out, Ratio(encH, encZ), "%8.3fx");
    Cell(out, decH, "%10.1f");
    Cell(out, decZ, "%10.1f");
    Cell(out, Ratio(decH, decZ), "%8.3fx");
    std::fprintf(out, "\n");
  }

  std::fprintf(out, "Compressed size (streams / input):");
  for (const InputSet& set : corpus.sets) {
    // An empty set has no ratio, and its size is the divisor below.
    if (set.name == "tree256" || set.bytes == 0) continue;
    // The factor 100.0 comes first so that the division is done in floating point: 600 of 1000
    // bytes gives 60.00%, where whole numbers would give 0.
    std::fprintf(out, "  %s clsHuffman %.2f%%, zlib %.2f%%;", set.name.c_str(), 100.0 * set.huffmanBytes / set.bytes,
                 100.0 * set.zlibBytes / set.bytes);
  }
  std::fprintf(out, "\n");

  double treeH = UsPerCall(Find(results, "tree256/encode/clsHuffman"));
  double treeZ = UsPerCall(Find(results, "tree256/encode/zlib"));
  std::fprintf(out, "Tree for 256 values (EncodeByte of the 256 byte values once each): clsHuffman ");
  Cell(out, treeH, "%.2f");
  std::fprintf(out, " us/call, zlib ");
  Cell(out, treeZ, "%.2f");
  std::fprintf(out, " us/call\n");

  std::fprintf(out, "Targets:\n");
  for (const InputSet& set : corpus.sets) {
    if (set.name == "tree256") continue;
    Verdict(out, "encode vs zlib Huffman-only deflate", set.name,
            Ratio(MBps(Find(results, set.name + "/encode/clsHuffman")), MBps(Find(results, set.name + "/encode/zlib"))),
            kEncodeTarget);
  }
  for (const InputSet& set : corpus.sets) {
    if (set.name == "tree256") continue;
    Verdict(out, "decode vs zlib inflate", set.name,
            Ratio(MBps(Find(results, set.name + "/decode/clsHuffman")), MBps(Find(results, set.name + "/decode/zlib"))),
            kDecodeTarget);
  }
  // Only clsHuffman's time is judged; zlib's, printed above, is there for comparison.
  if (treeH < 0) {
    std::fprintf(out, "  %-34s not measured\n", "tree for 256 values");
  } else {
    std::fprintf(out, "  %-34s %-6s %5.2f us  %s (target under %.0f us)\n", "tree for 256 values", "", treeH,
                 treeH < kTreeTargetUs ? "met" : "MISSED", kTreeTargetUs);
  }

  // One line per case, the same in both builds, for scripts/bench.sh to put the two runs side by side.
  for (const Result& r : results) {
    // The order is fixed: case name, MB/s, then microseconds per call.
    std::fprintf(out, "result %s %.3f %.4f\n", r.info.name.c_str(), MBps(&r), UsPerCall(&r));
  }
  std::fflush(out);
}

}  // namespace bench
