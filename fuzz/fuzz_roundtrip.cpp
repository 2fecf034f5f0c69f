// Fuzz target of the encoder: arbitrary bytes encoded and decoded again. The stream is the literal
// reference encoder's byte for byte; a compressed stream has the header, the symbol table (every
// value that occurs, ascending, with a length above 0), a complete prefix code and the length the
// format lays down; a stored stream is written for empty and single-valued input only; and decoding
// gives the input back. Each input is also tried repeated to a larger size (there without the slow
// reference encoder). Portable (libFuzzer).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "codec/huffman.h"
#include "codec/reference/reference.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckCompressedLayout(const Bytes& input, const Bytes& stream) {
  std::uint64_t counts[256] = {};
  std::uint8_t checksum = 0;
  for (std::uint8_t b : input) {
    ++counts[b];
    checksum ^= b;
  }
  int values = 0;
  for (std::uint64_t c : counts) values += c > 0;
  Check(values >= 2);
  Check(stream.size() >= 11);
  Check(stream[4] == checksum);
  Check((stream[5] | stream[6] << 8 | stream[7] << 16 | static_cast<std::uint32_t>(stream[8]) << 24) ==
        input.size());
  const int symbols = stream[9] | stream[10] << 8;
  Check(symbols == values);
  Check(stream.size() >= 11 + 2 * static_cast<std::size_t>(symbols));

  std::uint64_t codeBits = 0;
  std::uint64_t dataBits = 0;
  std::uint64_t perLength[256] = {};
  int previous = -1;
  for (int k = 0; k < symbols; ++k) {
    const int value = stream[11 + 2 * k];
    const int length = stream[12 + 2 * k];
    Check(value > previous);
    previous = value;
    Check(counts[value] > 0);
    Check(length > 0);
    ++perLength[length];
    codeBits += static_cast<std::uint64_t>(length);
    dataBits += counts[value] * static_cast<std::uint64_t>(length);
  }
  // Complete prefix code: the code lengths fill the tree exactly (Kraft sum 1, added up exactly from
  // the longest length towards the root).
  std::uint64_t carry = 0;
  for (int length = 255; length >= 1; --length) {
    const std::uint64_t nodes = perLength[length] + carry;
    Check(nodes % 2 == 0);
    carry = nodes / 2;
  }
  Check(carry == 1);
  Check(stream.size() == 11 + 2 * static_cast<std::size_t>(symbols) + (codeBits + 7) / 8 + (dataBits + 7) / 8);
}

// The reference encoder is slow: it is left out for the larger inputs, whose tree the small inputs
// already pin down (it depends only on the counts).
void CheckRoundTrip(const Bytes& input, bool withReference) {
  const std::size_t size = input.size();
  Bytes stream = input;
  clsHuffman().EncodeByte(stream, static_cast<std::int32_t>(size));
  if (withReference) Check(stream == codecref::Encode(input));

  Check(stream.size() >= 4 && stream[0] == 'H' && stream[1] == 'E' && stream[3] == 13);
  if (stream[2] == '0') {
    bool oneValue = true;
    for (std::uint8_t b : input) oneValue = oneValue && b == input[0];
    Check(oneValue);
    Check(Bytes(stream.begin() + 4, stream.end()) == input);
  } else {
    Check(stream[2] == '3');
    CheckCompressedLayout(input, stream);
  }

  Bytes decoded = stream;
  clsHuffman().DecodeByte(decoded, static_cast<std::int32_t>(decoded.size()));
  Check(decoded == input);
}

}  // namespace

// Inputs stay small, but more data takes other paths (the decoder's wider tables, the writer's long
// runs): the input is also tried repeated up to one of the sizes where the decoder's table width
// changes, the first byte picking which, or none.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes input(data, data + size);
  CheckRoundTrip(input, true);
  const std::size_t sizes[] = {0, 24 * 1024, 56 * 1024, 170 * 1024};
  if (size > 0 && sizes[data[0] % 4] > 0) {
    Bytes larger;
    while (larger.size() < sizes[data[0] % 4]) larger.insert(larger.end(), input.begin(), input.end());
    CheckRoundTrip(larger, false);
  }
  return 0;
}
