// Reads the payload and encodes it once with both codecs, checking every round trip. Portable.
#include "corpus.h"

#include <cstring>
#include <exception>
#include <fstream>
#include <stdexcept>

#include "codecs.h"

namespace bench {
namespace {

// Opening at the end makes tellg() give the size, so the array is allocated once; the seek back
// must come before the read. An empty file skips the read and gives an empty array.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw std::runtime_error("cannot open " + path + " (scripts/make_payload.sh makes the payload)");
  std::streamoff size = in.tellg();
  Bytes bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    throw std::runtime_error("cannot read " + path);
  }
  return bytes;
}

std::vector<std::string> ReadList(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path + " (scripts/make_payload.sh makes the payload)");
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);) {
    // A list with Windows line ends keeps its '\r' after getline on other platforms, and the name
    // would then match no file.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) names.push_back(line);
  }
  // An empty set would have zero calls per run, by which the timing main divides.
  if (names.empty()) throw std::runtime_error(path + " lists no file");
  return names;
}

// The codec's own exception type is not known here; whatever it throws becomes a message.
template <typename F>
void CallCodec(const std::string& what, F&& call) {
  try {
    call();
  } catch (const std::exception& e) {
    throw std::runtime_error(what + ": " + e.what());
  } catch (...) {
    throw std::runtime_error(what + ": the codec raised an error");
  }
}

// Encodes each input with both codecs and decodes each stream again: a benchmark of a codec that loses
// data would measure nothing.
void EncodeAndCheck(InputSet& set, ZlibHuffmanDeflater& deflater, ZlibInflater& inflater) {
  // huffman[i] and zlib[i] must belong to inputs[i], since the decode cases pair them by index;
  // clearing first keeps them aligned.
  set.huffman.clear();
  set.zlib.clear();
  set.bytes = set.huffmanBytes = set.zlibBytes = 0;
  for (std::size_t i = 0; i < set.inputs.size(); ++i) {
    const Bytes& input = set.inputs[i];
    std::string what = set.name + " input " + std::to_string(i);

    Bytes stream = input;
    CallCodec("clsHuffman EncodeByte of " + what, [&] { HuffmanEncode(stream); });
    // Decoding replaces its array, so it works on a second copy; stream itself is kept for the
    // decode cases.
    Bytes back = stream;
    CallCodec("clsHuffman DecodeByte of " + what, [&] { HuffmanDecode(back); });
    if (back != input) throw std::runtime_error("clsHuffman round trip of " + what + " differs");

    Bytes zstream(deflater.Bound(input.size()));
    // The buffer starts at the worst-case size and is cut to the real length, so that zlibBytes
    // counts only stream bytes.
    zstream.resize(deflater.Deflate(input.data(), input.size(), zstream.data(), zstream.size()));
    Bytes zback(input.size());
    // The length is compared too: zback starts as zeros, so a stream that came out short could
    // still equal an input ending in zeros.
    if (inflater.Inflate(zstream.data(), zstream.size(), zback.data(), zback.size()) != input.size() ||
        zback != input) {
      throw std::runtime_error("zlib round trip of " + what + " differs");
    }

    set.bytes += static_cast<std::int64_t>(input.size());
    set.huffmanBytes += static_cast<std::int64_t>(stream.size());
    set.zlibBytes += static_cast<std::int64_t>(zstream.size());
    set.huffman.push_back(std::move(stream));
    set.zlib.push_back(std::move(zstream));
  }
}

}  // namespace

Corpus LoadCorpus(const std::string& dir) {
  Corpus corpus;

  InputSet files;
  files.name = "files";
  for (const std::string& name : ReadList(dir + "/files.lst")) files.inputs.push_back(ReadFile(dir + "/files/" + name));

  InputSet big;
  big.name = "big64";
  big.inputs.push_back(ReadFile(dir + "/big64.bin"));

  // Every byte value once: the largest tree the encoder builds, for the smallest input that needs it.
  InputSet tree;
  // MakeCases compares this name to leave out the copy and decode cases.
  tree.name = "tree256";
  Bytes all(256);
  // 167 is odd, so multiplying modulo 256 repeats no value: v = 0, 1, 2 gives 13, 180, 91, and
  // each byte occurs exactly once, out of order.
  for (int v = 0; v < 256; ++v) all[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>((v * 167 + 13) & 0xFF);
  tree.inputs.assign(kTreeCalls, all);

  ZlibHuffmanDeflater deflater;
  ZlibInflater inflater;
  for (InputSet* set : {&files, &big, &tree}) {
    // Must run before the move, which takes the inputs and their streams into the corpus together.
    EncodeAndCheck(*set, deflater, inflater);
    corpus.sets.push_back(std::move(*set));
  }
  return corpus;
}

std::string PayloadDir(int argc, char** argv) {
  const char kFlag[] = "--payload=";
  for (int i = 1; i < argc; ++i) {
    // sizeof counts the closing zero, so 1 is taken off to compare and skip just the 10 characters
    // of the flag. The first match wins.
    if (std::strncmp(argv[i], kFlag, sizeof kFlag - 1) == 0) return argv[i] + sizeof kFlag - 1;
  }
  return "build/payload";
}

}  // namespace bench
