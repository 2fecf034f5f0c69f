// The codec written the slow, literal way, for tests and fuzz targets to hold clsHuffman against:
// whole-table scans for every merge, codes as arrays of bits, the tree walked bit by bit. Test
// support only; no program links it. Portable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace codecref {

using Bytes = std::vector<std::uint8_t>;

// The stream of the whole input.
Bytes Encode(const Bytes& input);

// The code length of each byte value that the encoder's tree gives (0 for values that do not occur).
std::vector<int> CodeLengths(const Bytes& input);

enum class Outcome { Decoded, Unchanged, NotAStream, BadChecksum, Range };

struct Decoded {
  Outcome outcome = Outcome::Decoded;
  Bytes bytes;  // the result when outcome is Decoded
};

// What decoding the whole array as a stream gives.
Decoded Decode(const Bytes& stream);

// The outcome a codec error stands for, by its number and source.
Outcome OutcomeOf(std::int32_t number, const std::string& source);

const char* Name(Outcome outcome);

}  // namespace codecref
