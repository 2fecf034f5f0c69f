// The decoder: stream checks, the code tree from the stream's code table, and table-driven decoding
// that gives exactly what walking the tree bit by bit gives. Portable.
#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "codec/huffman.h"
#include "codec/internal.h"

namespace codec {
namespace {

// The lookup table reads this many bits at once. Codes up to this length (nearly all the data: a code
// is long because its byte value is rare) are decoded in one step, and when the first code leaves
// room, the next one too.
constexpr int kTableBits = 12;
constexpr std::uint32_t kTableMask = (1u << kTableBits) - 1;
constexpr int kWordBits = static_cast<int>(sizeof(Word) * 8);
// Lookups per refill of the bit buffer, which holds at least kWordBits - 7 unread bits.
constexpr int kLookups = (kWordBits - 7) / kTableBits;

// A table entry: bits 0-7 the bits its codes take (0: walk the tree instead, for a code longer than
// the table, or a path that leads to a missing child), bits 8-15 the number of codes (1 or 2), bits
// 16-23 and 24-31 their byte values.
using Entry = std::uint32_t;

constexpr Entry MakeEntry(unsigned bits, unsigned count, unsigned first, unsigned second) {
  return bits | count << 8 | first << 16 | second << 24;
}

// The single-code table: for every kTableBits-bit pattern (the first bit in bit 0), the first code's
// byte value and length, or 0 where the tree must be walked. Reaching a node with a byte value ends a
// code, also when the node has children (a code that is a prefix of another hides the longer one).
void FillSingle(const CodeTreeNode* nodes, Entry* single) {
  struct Item {
    std::int16_t node;
    int depth;
    std::uint32_t path;
  };
  Item stack[kMaxNodes];
  int top = 0;
  stack[top++] = {0, 0, 0};
  const auto fill = [single](std::uint32_t path, int depth, Entry value) {
    const std::uint32_t step = 1u << depth;
    for (std::uint32_t p = path; p <= kTableMask; p += step) single[p] = value;
  };
  while (top > 0) {
    const Item item = stack[--top];
    const std::int16_t children[2] = {nodes[item.node].ZeroChild, nodes[item.node].OneChild};
    for (std::uint32_t bit = 0; bit < 2; ++bit) {
      const std::int16_t child = children[bit];
      const std::uint32_t path = item.path | bit << item.depth;
      const int depth = item.depth + 1;
      if (child < 0) {
        fill(path, depth, 0);
      } else if (nodes[child].Symbol >= 0) {
        fill(path, depth, MakeEntry(depth, 1, static_cast<unsigned>(nodes[child].Symbol), 0));
      } else if (depth == kTableBits) {
        fill(path, depth, 0);
      } else {
        stack[top++] = {child, depth, path};
      }
    }
  }
}

// The decoding table: each entry of the single table, joined with the code that follows when that
// one lies wholly within the pattern.
void FillPairs(const Entry* single, Entry* table) {
  for (std::uint32_t p = 0; p <= kTableMask; ++p) {
    const Entry first = single[p];
    const unsigned length = first & 0xFF;
    if (length == 0 || length == kTableBits) {
      table[p] = first;
      continue;
    }
    const Entry second = single[p >> length];
    const unsigned secondLength = second & 0xFF;
    if (secondLength != 0 && secondLength <= kTableBits - length) {
      table[p] = MakeEntry(length + secondLength, 2, (first >> 16) & 0xFF, (second >> 16) & 0xFF);
    } else {
      table[p] = first;
    }
  }
}

// The position of the next unread bit of the data section: bit `bit` (0 to 7) of *byte.
struct BitPos {
  const std::uint8_t* byte;
  unsigned bit;
};

// Walks the tree from the root for one code, a bit at a time. Returns false when the stream ends
// inside the code; a bit that leads to a missing child is the range error.
bool WalkCode(const CodeTreeNode* nodes, BitPos& pos, const std::uint8_t* end, std::uint8_t& value) {
  int node = 0;
  for (;;) {
    if (pos.byte == end) return false;
    const unsigned bit = (*pos.byte >> pos.bit) & 1u;
    if (++pos.bit == 8) {
      pos.bit = 0;
      ++pos.byte;
    }
    const int child = bit ? nodes[node].OneChild : nodes[node].ZeroChild;
    if (child < 0) RaiseRange(kDecodeSource);
    node = child;
    if (nodes[node].Symbol >= 0) {
      value = static_cast<std::uint8_t>(nodes[node].Symbol);
      return true;
    }
  }
}

// Decodes the data section into out, stopping when capacity bytes are there or the section's bytes
// run out; returns the number of bytes decoded.
std::size_t DecodeData(const CodeTreeNode* nodes, const std::uint8_t* data, const std::uint8_t* end,
                       std::uint8_t* out, std::size_t capacity) {
  Entry single[kTableMask + 1];
  Entry table[kTableMask + 1];
  FillSingle(nodes, single);
  FillPairs(single, table);

  BitPos pos{data, 0};
  std::uint8_t* o = out;
  std::uint8_t* const outEnd = out + capacity;
  // The fast loop needs a whole word to load and room for two bytes per lookup.
  while (end - pos.byte >= static_cast<std::ptrdiff_t>(sizeof(Word)) && outEnd - o >= 2 * kLookups) {
    Word bits = LoadWord(pos.byte, Word{}) >> pos.bit;
    unsigned used = pos.bit;
    bool walk = false;
    for (int k = 0; k < kLookups; ++k) {
      const Entry e = table[bits & kTableMask];
      const unsigned length = e & 0xFF;
      if (length == 0) {
        walk = true;
        break;
      }
      o[0] = static_cast<std::uint8_t>(e >> 16);
      o[1] = static_cast<std::uint8_t>(e >> 24);
      o += (e >> 8) & 0xFF;
      bits >>= length;
      used += length;
    }
    pos.byte += used >> 3;
    pos.bit = used & 7;
    if (walk) {
      if (!WalkCode(nodes, pos, end, *o)) return static_cast<std::size_t>(o - out);
      ++o;
    }
  }
  while (o < outEnd && WalkCode(nodes, pos, end, *o)) ++o;
  return static_cast<std::size_t>(o - out);
}

std::uint8_t Xor(const std::uint8_t* data, std::size_t size) {
  std::uint64_t wide = 0;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) wide ^= Load64(data + i);
  std::uint8_t x = 0;
  for (; i < size; ++i) x ^= data[i];
  for (int shift = 0; shift < 64; shift += 8) x ^= static_cast<std::uint8_t>(wide >> shift);
  return x;
}

std::vector<std::uint8_t> NewBuffer(std::uint64_t size) {
  if (size > std::vector<std::uint8_t>().max_size()) RaiseOutOfMemory(kDecodeSource);
  try {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    RaiseOutOfMemory(kDecodeSource);
  } catch (const std::length_error&) {
    RaiseOutOfMemory(kDecodeSource);
  }
}

}  // namespace
}  // namespace codec

using codec::BitCode;
using codec::CodeTreeNode;

void clsHuffman::InsertCode(CodeTreeNode* Nodes, std::int32_t& NodeCount, std::int32_t ByteValue,
                            const BitCode& Code) {
  int node = 0;
  for (int j = 0; j < Code.Length; ++j) {
    const bool one = (Code.Bits[j >> 5] >> (j & 31)) & 1u;
    std::int16_t& link = one ? Nodes[node].OneChild : Nodes[node].ZeroChild;
    if (link < 0) {
      // The table has 512 places; a stream whose codes need more is inconsistent.
      if (NodeCount >= codec::kMaxNodes) codec::RaiseRange(codec::kDecodeSource);
      Nodes[NodeCount] = {static_cast<std::int16_t>(node), -1, -1, -1, 0};
      link = static_cast<std::int16_t>(NodeCount);
      ++NodeCount;
    }
    node = link;
  }
  Nodes[node].Symbol = static_cast<std::int16_t>(ByteValue);
}

void clsHuffman::DecodeByte(std::vector<std::uint8_t>& ByteArray, std::int32_t ByteLen) {
  using namespace codec;
  if (ByteLen > 0 && static_cast<std::size_t>(ByteLen) > ByteArray.size()) RaiseRange(kDecodeSource);
  if (ByteLen < 4) RaiseNotAStream();
  const std::uint8_t* stream = ByteArray.data();
  const auto size = static_cast<std::size_t>(ByteLen);

  if (std::memcmp(stream, kStoredId, 4) == 0) {
    std::vector<std::uint8_t> result = NewBuffer(size - kStoredHeaderSize);
    if (size > kStoredHeaderSize) std::memcpy(result.data(), stream + kStoredHeaderSize, size - kStoredHeaderSize);
    ByteArray.swap(result);
    return;
  }
  if (std::memcmp(stream, kCompressedId, 4) != 0) RaiseNotAStream();

  // Every field must lie within the stream.
  if (size < 9) RaiseRange(kDecodeSource);
  const std::uint8_t checksum = stream[4];
  const auto length = static_cast<std::int32_t>(Load32(stream + 5));
  if (length == 0) return;  // nothing was coded: the stream stays as it is
  if (length < 0) RaiseRange(kDecodeSource);
  if (size < kHeaderSize) RaiseRange(kDecodeSource);
  const auto symbolCount = static_cast<std::int16_t>(stream[9] | stream[10] << 8);
  const std::size_t tableEnd = kHeaderSize + 2 * static_cast<std::size_t>(std::max<int>(symbolCount, 0));
  if (tableEnd > size) RaiseRange(kDecodeSource);

  // The code table; a value listed twice keeps its last entry.
  BitCode codes[256] = {};
  for (std::size_t k = kHeaderSize; k < tableEnd; k += 2) codes[stream[k]].Length = stream[k + 1];
  std::size_t codeBits = 0;
  for (const BitCode& code : codes) codeBits += code.Length;
  const std::size_t dataStart = tableEnd + (codeBits + 7) / 8;
  if (dataStart > size) RaiseRange(kDecodeSource);
  std::size_t bit = tableEnd * 8;
  for (BitCode& code : codes) {
    for (int j = 0; j < code.Length; ++j, ++bit) {
      code.Bits[j >> 5] |= static_cast<std::uint32_t>((stream[bit >> 3] >> (bit & 7)) & 1u) << (j & 31);
    }
  }

  CodeTreeNode nodes[kMaxNodes];
  nodes[0] = {-1, -1, -1, -1, 0};
  std::int32_t nodeCount = 1;
  for (int v = 0; v < 256; ++v) {
    if (codes[v].Length > 0) InsertCode(nodes, nodeCount, v, codes[v]);
  }

  // Each decoded byte takes at least one bit: the stream can give no more than 8 bytes per data byte,
  // whatever its length field says, and the buffer is never larger than that.
  const std::uint64_t dataBytes = size - dataStart;
  const std::uint64_t capacity = std::min<std::uint64_t>(static_cast<std::uint64_t>(length), 8 * dataBytes);
  std::vector<std::uint8_t> result = NewBuffer(capacity);
  const std::size_t decoded =
      DecodeData(nodes, stream + dataStart, stream + size, result.data(), static_cast<std::size_t>(capacity));
  // A stream that ends early gives fewer bytes; only the checksum judges them.
  if (Xor(result.data(), decoded) != checksum) RaiseBadChecksum();
  result.resize(decoded);
  ByteArray.swap(result);
}
