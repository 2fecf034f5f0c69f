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

constexpr int kWordBits = static_cast<int>(sizeof(Word) * 8);

// A table entry: bits 0-3 the bits its codes take, bits 6-13, 14-21 and 22-29 their byte values in
// order, bits 30-31 the number of codes (1 to 3; 0 with the whole entry 0: walk the tree instead, for
// a code longer than the table or a path that leads to a missing child). The bit count sits alone in
// the low bits so that it serves as a shift count as it is, and each field takes one shift to reach.
using Entry = std::uint32_t;

// The decoding tables read kBits bits at once. Codes up to that length (nearly all the data: a code
// is long because its byte value is rare) are decoded in one step, and the codes that follow within
// the same bits too, up to three. A wider table decodes faster and costs more to fill; the caller
// picks the width by the amount of data.
template <int kBits>
struct Table {
  static_assert(kBits < 16, "the bit count of an entry has 4 bits");
  static constexpr std::uint32_t kMask = (1u << kBits) - 1;
  // Lookups per refill of the bit buffer, which holds at least kWordBits - 7 unread bits then.
  static constexpr int kLookups = std::min(4, (kWordBits - 7) / kBits);
  static_assert(kLookups >= 1, "a lookup per refill at least");

  // The first code of every pattern (the first bit in bit 0): its length in bits 0-3 (0: walk the
  // tree), its byte value in bits 8-15. Reaching a node with a byte value ends a code, also when the
  // node has children (a code that is a prefix of another hides the longer one).
  static void FillFirstCodes(const CodeTreeNode* nodes, std::uint16_t* first) {
    struct Item {
      std::int16_t node;
      unsigned depth;
      std::uint32_t path;
    };
    Item stack[kMaxNodes];
    int top = 0;
    stack[top++] = {0, 0, 0};
    const auto fill = [first](std::uint32_t path, unsigned depth, std::uint16_t value) {
      const std::uint32_t step = 1u << depth;
      for (std::uint32_t p = path; p <= kMask; p += step) first[p] = value;
    };
    while (top > 0) {
      const Item item = stack[--top];
      const std::int16_t children[2] = {nodes[item.node].ZeroChild, nodes[item.node].OneChild};
      for (std::uint32_t bit = 0; bit < 2; ++bit) {
        const std::int16_t child = children[bit];
        const std::uint32_t path = item.path | bit << item.depth;
        const unsigned depth = item.depth + 1;
        if (child < 0) {
          fill(path, depth, 0);
        } else if (nodes[child].Symbol >= 0) {
          fill(path, depth, static_cast<std::uint16_t>(depth | nodes[child].Symbol << 8));
        } else if (depth == kBits) {
          fill(path, depth, 0);
        } else {
          stack[top++] = {child, depth, path};
        }
      }
    }
  }

  // Each pattern's first code, joined by the next two while they lie wholly within the pattern.
  // Without branches: the lengths of codes that do not fit become 0.
  static void Fill(const CodeTreeNode* nodes, Entry* table) {
    std::uint16_t first[kMask + 1];
    FillFirstCodes(nodes, first);
    for (std::uint32_t p = 0; p <= kMask; ++p) {
      const std::uint32_t c1 = first[p];
      const std::uint32_t l1 = c1 & 15;
      const std::uint32_t c2 = first[p >> l1];
      std::uint32_t l2 = c2 & 15;
      l2 = (l1 != 0 && l1 + l2 <= kBits) ? l2 : 0;
      const std::uint32_t c3 = first[p >> (l1 + l2)];
      std::uint32_t l3 = c3 & 15;
      l3 = (l2 != 0 && l1 + l2 + l3 <= kBits) ? l3 : 0;
      const std::uint32_t n = (l1 != 0) + (l2 != 0) + (l3 != 0);
      const std::uint32_t values = (c1 >> 8) | (l2 ? c2 >> 8 << 8 : 0) | (l3 ? c3 >> 8 << 16 : 0);
      table[p] = (l1 + l2 + l3) | values << 6 | n << 30;
    }
  }
};

std::uint8_t XorOf(const std::uint8_t* data, std::size_t size) {
  std::uint64_t wide = 0;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) wide ^= Load64(data + i);
  std::uint8_t x = 0;
  for (; i < size; ++i) x ^= data[i];
  for (int shift = 0; shift < 64; shift += 8) x ^= static_cast<std::uint8_t>(wide >> shift);
  return x;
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

// One decoding position of the fast loop: `count` unread bits in the low end of `bits`, the bits
// above them 0 or already the stream's next bits, `next` the first byte not yet in the bit buffer,
// `o` the next output byte and `lanes` the exclusive or of the entries taken.
struct Chain {
  const std::uint8_t* next;
  Word bits;
  unsigned count;
  std::uint8_t* o;
  std::uint32_t lanes;
};

// Decodes the data section into out, stopping when capacity bytes are there or the section's bytes
// run out; returns the number of bytes decoded, and their exclusive or in `checksum`.
//
// The fast loop keeps `count` unread bits in the low end of `bits`; the bits above them are 0 or
// already the stream's next bits, so a refill can OR a whole word in at `count` without masking.
// Only the low bits of `count` (below kWordBits) mean anything: a lookup subtracts its whole entry,
// whose higher fields never reach them, and saves masking out the bit count. The
// refill's load depends only on `next`, not on the lookups before it, so it is under way while they
// run. A group of lookups has no branch: an entry of 0 (walk the tree) takes no bits and gives no
// bytes, so the lookups after it find the same entry, and one test of the last entry catches it.
//
// A lookup waits for the one before it, so one chain of lookups leaves most of a 64-bit core idle.
// For large data a second chain starts in the middle of the section, at a byte boundary that need not
// be a code boundary, and writes a little beyond where the first half's bytes are expected to end.
// A prefix code falls back into step after a few codes: once the first chain, the true decoding,
// starts an entry at a bit where the second chain started one, every entry after is the same in
// both, and the second chain's bytes from there are moved to where they belong. Whatever gets in the
// way (no such bit among the second chain's first entries, a tree walk there, the guess of the
// first half's size too small) leaves the first chain to decode on alone, as without the second.
template <int kBits>
std::size_t DecodeData(const CodeTreeNode* nodes, const std::uint8_t* data, const std::uint8_t* end,
                       std::uint8_t* out, std::size_t capacity, std::uint8_t& checksum) {
  using T = Table<kBits>;
  Entry table[T::kMask + 1];
  T::Fill(nodes, table);

  std::uint8_t* const outEnd = out + capacity;
  Chain a{data, 0, 0, out, 0};
  // The checksum. With registers to spare, it is the exclusive or of every entry taken: its three
  // value bytes hold the decoded bytes, 0 where the entry has fewer, so it needs no pass of its own.
  // On i686 the loop has no register left for it, and a pass over the result is faster.
  constexpr bool kFoldChecksum = sizeof(Word) >= 8;
  std::uint8_t walked = 0;  // of the bytes the tree walk decoded
  const auto finish = [&] {
    checksum = kFoldChecksum ? static_cast<std::uint8_t>(walked ^ a.lanes >> 6 ^ a.lanes >> 14 ^ a.lanes >> 22)
                             : XorOf(out, static_cast<std::size_t>(a.o - out));
    return static_cast<std::size_t>(a.o - out);
  };
  const auto position = [](const Chain& c) {
    const unsigned unread = c.count & (kWordBits - 1);
    const unsigned back = (unread + 7) / 8;
    return BitPos{c.next - back, back * 8 - unread};
  };
  const auto restart = [](Chain& c, BitPos pos) {
    c.next = pos.byte;
    c.bits = 0;
    c.count = 0;
    if (pos.bit != 0) {
      c.bits = static_cast<Word>(*c.next++ >> pos.bit);
      c.count = 8 - pos.bit;
    }
  };
  const auto refill = [](Chain& c) {
    c.bits |= LoadWord(c.next, Word{}) << (c.count & (kWordBits - 1));
    c.next += sizeof(Word) - 1 - ((c.count & (kWordBits - 1)) >> 3);
    c.count |= kWordBits - 8;
  };
  const auto lookup = [&table](Chain& c, Entry& e) {
    e = table[c.bits & T::kMask];
    if (kFoldChecksum) c.lanes ^= e;
    Store32(c.o, e >> 6);
    c.o += e >> 30;
    c.bits >>= e & (kWordBits - 1);
    c.count -= e;
  };
  // Each lookup stores four bytes and keeps up to three; a refill moves on by at most a word less a
  // byte. The groups that surely fit run without a test of the ends: each gives at least a byte per
  // lookup, so the output pointer passing a mark stands in for counting them (one register less).
  constexpr std::ptrdiff_t kInStep = sizeof(Word) - 1;
  constexpr std::ptrdiff_t kOutStep = 3 * T::kLookups;
  // Decodes with chain a alone until its input comes within a word of inLimit or its output within
  // a group of outLimit. False when the stream ends inside a code that the tree walk decodes.
  const auto single = [&](const std::uint8_t* inLimit, std::uint8_t* outLimit) {
    for (;;) {
      const std::ptrdiff_t inRoom = inLimit - a.next - static_cast<std::ptrdiff_t>(sizeof(Word));
      const std::ptrdiff_t outRoom = outLimit - a.o - (kOutStep + 1);
      if (inRoom < 0 || outRoom < 0) return true;
      const std::ptrdiff_t groups = std::min(inRoom / kInStep, outRoom / kOutStep) + 1;
      const std::uint8_t* const stop = a.o + groups * T::kLookups;
      Entry e = 1;
      do {
        refill(a);
        lookup(a, e);
        if (T::kLookups > 1) lookup(a, e);
        if (T::kLookups > 2) lookup(a, e);
        if (T::kLookups > 3) lookup(a, e);
      } while (e != 0 && a.o < stop);
      if (e == 0) {
        BitPos pos = position(a);
        if (!WalkCode(nodes, pos, end, *a.o)) return false;
        walked ^= *a.o++;
        restart(a, pos);
      }
    }
  };

  // The second chain pays off from the widest table's amounts of data on. The section and the output
  // need far less room than that for its first entries and the margins (a few kilobytes).
  constexpr std::size_t kTwoChainBytes = 120 * 1024;
  constexpr std::size_t kTwoChainCapacity = 16 * 1024;
  constexpr int kSyncEntries = 1024;  // the second chain's entries a start of the first may meet
  const auto dataBytes = static_cast<std::size_t>(end - data);
  // Only a 64-bit buffer has the registers for two chains, each refilled for four lookups.
  constexpr bool kTwoChains = sizeof(Word) >= 8 && T::kLookups == 4;
  if (kTwoChains && dataBytes >= kTwoChainBytes && capacity >= kTwoChainCapacity) {
    const std::size_t midByte = dataBytes / 2;
    const std::uint8_t* const mid = data + midByte;
    // Where the second chain writes: the first half's share of the output and a margin.
    std::uint8_t* const bOut = out + capacity / 2 + capacity / 32;
    std::uint64_t syncBit[kSyncEntries];
    std::uint32_t syncOut[kSyncEntries];
    std::uint32_t syncLanes[kSyncEntries];
    // The second chain's first entries one at a time, each start kept. The section has room for a
    // word's load at every one of them, and the output for a group after them.
    std::uint64_t bit = std::uint64_t{midByte} * 8;
    Chain b{nullptr, 0, 0, bOut, 0};
    int k = 0;
    for (; k < kSyncEntries; ++k) {
      const Entry e = table[(Load64(data + (bit >> 3)) >> (bit & 7)) & T::kMask];
      if (e == 0) break;
      syncBit[k] = bit;
      syncOut[k] = static_cast<std::uint32_t>(b.o - bOut);
      syncLanes[k] = b.lanes;
      b.lanes ^= e;
      Store32(b.o, e >> 6);
      b.o += e >> 30;
      bit += e & 15;
    }
    if (k == kSyncEntries) {
      restart(b, BitPos{data + (bit >> 3), static_cast<unsigned>(bit & 7)});
      // Both chains, a group each per round, until either comes near its end or takes a tree walk.
      const std::uint8_t* const aInLimit = mid - 64;
      std::uint8_t* const aOutLimit = bOut - 64;
      for (;;) {
        const std::ptrdiff_t aIn = aInLimit - a.next - static_cast<std::ptrdiff_t>(sizeof(Word));
        const std::ptrdiff_t aOut = aOutLimit - a.o - (kOutStep + 1);
        const std::ptrdiff_t bIn = end - b.next - static_cast<std::ptrdiff_t>(sizeof(Word));
        const std::ptrdiff_t bOutRoom = outEnd - b.o - (kOutStep + 1);
        if (aIn < 0 || aOut < 0 || bIn < 0 || bOutRoom < 0) break;
        const std::ptrdiff_t groups =
            std::min(std::min(aIn, bIn) / kInStep, std::min(aOut, bOutRoom) / kOutStep) + 1;
        const std::uint8_t* const stop = a.o + groups * T::kLookups;
        Entry ea = 1;
        Entry eb = 1;
        do {
          refill(a);
          refill(b);
          lookup(a, ea);
          lookup(b, eb);
          lookup(a, ea);
          lookup(b, eb);
          lookup(a, ea);
          lookup(b, eb);
          lookup(a, ea);
          lookup(b, eb);
        } while ((ea != 0) & (eb != 0) && a.o < stop);
        if (eb == 0) break;  // the second chain ends before the walk; the first goes on alone
        if (ea == 0) {
          BitPos pos = position(a);
          if (!WalkCode(nodes, pos, end, *a.o)) return finish();
          walked ^= *a.o++;
          restart(a, pos);
        }
      }
      if (!single(aInLimit, aOutLimit)) return finish();
      // The first chain an entry at a time up to the second chain's kept starts: at one of them both
      // are in step.
      const BitPos pa = position(a);
      bit = static_cast<std::uint64_t>(pa.byte - data) * 8 + pa.bit;
      int j = 0;
      bool inStep = false;
      for (;;) {
        while (j < kSyncEntries && syncBit[j] < bit) ++j;
        if (j == kSyncEntries) break;
        if (syncBit[j] == bit) {
          inStep = true;
          break;
        }
        if (a.o + 4 > bOut) break;
        const Entry e = table[(Load64(data + (bit >> 3)) >> (bit & 7)) & T::kMask];
        if (e == 0) break;
        a.lanes ^= e;
        Store32(a.o, e >> 6);
        a.o += e >> 30;
        bit += e & 15;
      }
      if (inStep) {
        std::uint8_t* const from = bOut + syncOut[j];
        const auto moved = static_cast<std::size_t>(b.o - from);
        std::memmove(a.o, from, moved);
        a.next = b.next;
        a.bits = b.bits;
        a.count = b.count;
        a.o += moved;
        a.lanes ^= b.lanes ^ syncLanes[j];
      } else {
        restart(a, BitPos{data + (bit >> 3), static_cast<unsigned>(bit & 7)});
      }
    }
  }

  if (!single(end, outEnd)) return finish();
  BitPos pos = position(a);
  while (a.o < outEnd && WalkCode(nodes, pos, end, *a.o)) walked ^= *a.o++;
  return finish();
}

// A table fills in time proportional to its size and decodes the faster the wider it is: each width
// takes the data it pays off for. The widest, 13 bits, is a 32 KB table (what a first-level cache
// holds) read four times per refill of a 64-bit buffer; a 32-bit buffer takes two lookups of 12.
// The decoder is called through a pointer so that each loop stays a function of its own: inlined
// into the caller, it loses registers that i686 cannot spare.
using Decoder = std::size_t (*)(const CodeTreeNode*, const std::uint8_t*, const std::uint8_t*, std::uint8_t*,
                                std::size_t, std::uint8_t&);

Decoder DecoderFor(std::size_t dataBytes) {
  if (dataBytes < 16 * 1024) return &DecodeData<10>;
  if (dataBytes < 40 * 1024) return &DecodeData<11>;
  if (sizeof(Word) < 8 || dataBytes < 120 * 1024) return &DecodeData<12>;
  return &DecodeData<sizeof(Word) >= 8 ? 13 : 12>;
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

namespace codec {

StreamForm FormOf(const std::uint8_t* stream, std::size_t size) {
  if (size < 4) return StreamForm::kNotAStream;
  if (std::memcmp(stream, kStoredId, 4) == 0) return StreamForm::kStored;
  if (std::memcmp(stream, kCompressedId, 4) == 0) return StreamForm::kCompressed;
  return StreamForm::kNotAStream;
}

std::optional<std::int32_t> CompressedLength(const std::uint8_t* stream, std::size_t size) {
  if (FormOf(stream, size) != StreamForm::kCompressed || size < 9) return std::nullopt;
  return static_cast<std::int32_t>(Load32(stream + 5));
}

}  // namespace codec

void clsHuffman::DecodeByte(std::vector<std::uint8_t>& ByteArray, std::int32_t ByteLen) {
  using namespace codec;
  if (ByteLen > 0 && static_cast<std::size_t>(ByteLen) > ByteArray.size()) RaiseRange(kDecodeSource);
  if (ByteLen < 4) RaiseNotAStream();
  const std::uint8_t* stream = ByteArray.data();
  const auto size = static_cast<std::size_t>(ByteLen);
  const StreamForm form = FormOf(stream, size);

  if (form == StreamForm::kStored) {
    std::vector<std::uint8_t> result = NewBuffer(size - kStoredHeaderSize, kDecodeSource);
    if (size > kStoredHeaderSize) std::memcpy(result.data(), stream + kStoredHeaderSize, size - kStoredHeaderSize);
    ByteArray.swap(result);
    return;
  }
  if (form != StreamForm::kCompressed) RaiseNotAStream();

  // Every field must lie within the stream.
  const std::optional<std::int32_t> lengthField = CompressedLength(stream, size);
  if (!lengthField) RaiseRange(kDecodeSource);
  const std::uint8_t checksum = stream[4];
  const std::int32_t length = *lengthField;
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
  std::vector<std::uint8_t> result = NewBuffer(capacity, kDecodeSource);
  std::uint8_t decodedChecksum = 0;
  const Decoder decode = DecoderFor(static_cast<std::size_t>(dataBytes));
  const std::size_t decoded = decode(nodes, stream + dataStart, stream + size, result.data(),
                                     static_cast<std::size_t>(capacity), decodedChecksum);
  // A stream that ends early gives fewer bytes; only the checksum judges them.
  if (decodedChecksum != checksum) RaiseBadChecksum();
  result.resize(decoded);
  ByteArray.swap(result);
}
