// Fuzz target of the decoder: arbitrary bytes as a stream. No sanitizer finding; on an error the array
// is byte for byte the input; a compressed stream gives no more bytes than its length field says nor
// than its data section can hold (a bit per byte at least), their exclusive or is the stored
// checksum; and the outcome, bytes or error, is the one of the literal tree walk. Compressed streams
// are also tried with a longer data section, which the decoder reads with wider tables. Portable
// (libFuzzer).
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

void CheckStream(const Bytes& stream);

// The decoder picks a wider table for more data. Inputs stay small, so a compressed stream is also
// tried with its data section repeated up to one of the sizes where the width changes (the
// checksum byte picks which, or none), and its length field at the largest.
void CheckLarger(const Bytes& stream) {
  if (stream.size() < 11 || stream[0] != 'H' || stream[1] != 'E' || stream[2] != '3' || stream[3] != 13) return;
  const auto symbols = static_cast<std::int16_t>(stream[9] | stream[10] << 8);
  if (11 + 2 * static_cast<std::size_t>(symbols > 0 ? symbols : 0) > stream.size()) return;
  const std::size_t start = DataStart(stream);
  if (start >= stream.size()) return;
  const std::size_t sizes[] = {0, 17 * 1024, 41 * 1024, 121 * 1024};
  if (sizes[stream[4] % 4] == 0) return;
  const std::size_t target = start + sizes[stream[4] % 4];
  Bytes larger(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(start));
  while (larger.size() < target) larger.insert(larger.end(), stream.begin() + static_cast<std::ptrdiff_t>(start), stream.end());
  larger[5] = 0xFF;
  larger[6] = 0xFF;
  larger[7] = 0xFF;
  larger[8] = 0x7F;
  CheckStream(larger);
}

void CheckStream(const Bytes& stream) {
  const std::size_t size = stream.size();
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
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes stream(data, data + size);
  CheckStream(stream);
  CheckLarger(stream);
  return 0;
}
