// The benchmark's inputs: the payload that scripts/make_payload.sh writes, read whole into memory, and
// each set already encoded once by both codecs (the decode cases start from those streams). Portable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

using Bytes = std::vector<std::uint8_t>;

// One set of inputs, each input one stream as the pack creator writes it (one per packed file).
struct InputSet {
  std::string name;             // "files", "big64", "tree256"
  std::vector<Bytes> inputs;
  std::vector<Bytes> huffman;   // clsHuffman streams of the inputs
  std::vector<Bytes> zlib;      // raw deflate streams of the inputs, Huffman-only
  std::int64_t bytes = 0;       // sum of the inputs' sizes
  std::int64_t huffmanBytes = 0;
  std::int64_t zlibBytes = 0;
};

struct Corpus {
  std::vector<InputSet> sets;   // files, big64, tree256 in this order
};

// The tree-building case: this many copies of the 256 byte values in one run, so that a run lasts long
// enough to time and the cost of one call is the run's time divided by this.
constexpr int kTreeCalls = 2000;

// Reads <dir>/files.lst, the files it names under <dir>/files, and <dir>/big64.bin; encodes every input
// with both codecs and checks that each decodes back to it. Throws std::runtime_error with a message
// for the user (missing payload, a codec failure, a round trip that differs).
Corpus LoadCorpus(const std::string& dir);

// The value of "--payload=DIR" among the arguments, else build/payload (relative to the working folder,
// where scripts/bench.sh runs the programs from).
std::string PayloadDir(int argc, char** argv);

}  // namespace bench
