// Fuzz target of the decoder: arbitrary bytes as a stream. No sanitizer finding; on an error the array
// is byte for byte the input; a compressed stream gives no more bytes than its length field says nor
// than its data section can hold (a bit per byte at least), their exclusive or is the stored
// checksum; and the outcome, bytes or error, is the one of the literal tree walk. Portable (libFuzzer).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "codec/huffman.h"
#include "codec/reference/reference.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using codecref::Outcome;

void Check(bool condition) {
  if (!condition) std::abort();
}

// Where the data section of a compressed stream starts, read as the format lays down (the stream is
// known to be long enough for its fields when the decoder succeeded).
std::size_t DataStart(const Bytes& stream) {
  const auto symbols = static_cast<std::int16_t>(stream[9] | stream[10] << 8);
  const std::size_t tableEnd = 11 + 2 * static_cast<std::size_t>(symbols > 0 ? symbols : 0);
  int lengths[256] = {};
  for (std::size_t k = 11; k < tableEnd; k += 2) lengths[stream[k]] = stream[k + 1];
  std::size_t bits = 0;
  for (int length : lengths) bits += static_cast<std::size_t>(length);
  return tableEnd + (bits + 7) / 8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes stream(data, data + size);
  Bytes array = stream;
  Outcome outcome = Outcome::Decoded;
  try {
    clsHuffman().DecodeByte(array, static_cast<std::int32_t>(size));
  } catch (const codec::HuffmanError& error) {
    Check(array == stream);
    outcome = codecref::OutcomeOf(error.Number(), error.Source());
    Check(outcome != Outcome::Decoded);  // only the decoder's own errors
  }

  const bool compressed = size >= 4 && stream[0] == 'H' && stream[1] == 'E' && stream[2] == '3' && stream[3] == 13;
  std::int32_t length = 0;
  if (compressed && size >= 9) {
    length = static_cast<std::int32_t>(stream[5] | stream[6] << 8 | stream[7] << 16 |
                                       static_cast<std::uint32_t>(stream[8]) << 24);
  }
  if (outcome == Outcome::Decoded && compressed && length == 0) {
    Check(array == stream);
    outcome = Outcome::Unchanged;
  }
  if (outcome == Outcome::Decoded && compressed) {
    Check(array.size() <= static_cast<std::size_t>(length));
    Check(array.size() <= 8 * (size - DataStart(stream)));
    std::uint8_t x = 0;
    for (std::uint8_t b : array) x ^= b;
    Check(x == stream[4]);
  }

  const codecref::Decoded reference = codecref::Decode(stream);
  Check(reference.outcome == outcome);
  if (outcome == Outcome::Decoded) Check(reference.bytes == array);
  return 0;
}
