// The encoder: counting, the code tree, the codes and the stream writer. Portable.
#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "codec/huffman.h"
#include "codec/internal.h"

namespace codec {
namespace {

// Counts the byte values in one pass. Four tables take turns so that runs of one value do not wait
// on the same counter.
void CountBytes(const std::uint8_t* data, std::size_t size, std::uint32_t counts[256]) {
  std::uint32_t c[4][256] = {};
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    const std::uint32_t lo = Load32(data + i);
    const std::uint32_t hi = Load32(data + i + 4);
    ++c[0][lo & 0xFF];
    ++c[1][(lo >> 8) & 0xFF];
    ++c[2][(lo >> 16) & 0xFF];
    ++c[3][lo >> 24];
    ++c[0][hi & 0xFF];
    ++c[1][(hi >> 8) & 0xFF];
    ++c[2][(hi >> 16) & 0xFF];
    ++c[3][hi >> 24];
  }
  for (; i < size; ++i) ++c[0][data[i]];
  for (int v = 0; v < 256; ++v) counts[v] = c[0][v] + c[1][v] + c[2][v] + c[3][v];
}

// One of the two nodes a merge picks: the node, its weight, and where it sits in the list of leaves
// still unmerged (-1 for an inner node).
struct Pick {
  int node = -1;
  std::int32_t weight = 0;
  int leafPos = -1;
};

// Builds the code tree and returns the index of its root. The merge rule decides the stream's bytes:
// each merge scans the unmerged nodes in index order keeping two slots, First and Second, which take
// the first two nodes; after that a node lighter than the heavier slot replaces it (First when both
// weigh the same), and First becomes the 0 branch.
//
// The scan is shortened without changing its outcome, which only nodes lighter than the heavier slot
// can alter:
// - the unmerged nodes are the unmerged leaves (byte value order) followed by the unmerged inner
//   nodes in creation order; merged weights never decrease, so past the first two inner nodes no
//   node is lighter than both slots, and only those two are visited;
// - once the heavier slot weighs no more than the lightest unmerged leaf, the rest of the leaves are
//   skipped.
int BuildTree(const std::uint32_t counts[256], CodeTreeNode* nodes) {
  // The unmerged leaves, positions begin to end - 1, in byte value order.
  int leafNode[256];
  std::int32_t leafWeight[256];
  int leaves = 0;
  for (int v = 0; v < 256; ++v) {
    if (counts[v] == 0) continue;
    const auto weight = static_cast<std::int32_t>(counts[v]);
    nodes[leaves] = {-1, -1, -1, static_cast<std::int16_t>(v), weight};
    leafNode[leaves] = leaves;
    leafWeight[leaves] = weight;
    ++leaves;
  }
  int begin = 0;
  int end = leaves;
  // Takes a merged leaf out of the list, moving the shorter side over its place; returns true when
  // the leaves before it moved up by one.
  const auto removeLeaf = [&](int pos) {
    if (pos - begin < end - 1 - pos) {
      std::memmove(leafNode + begin + 1, leafNode + begin, sizeof(int) * (pos - begin));
      std::memmove(leafWeight + begin + 1, leafWeight + begin, sizeof(std::int32_t) * (pos - begin));
      ++begin;
      return true;
    }
    std::memmove(leafNode + pos, leafNode + pos + 1, sizeof(int) * (end - 1 - pos));
    std::memmove(leafWeight + pos, leafWeight + pos + 1, sizeof(std::int32_t) * (end - 1 - pos));
    --end;
    return false;
  };

  int firstInner = leaves;  // the inner nodes firstInner to n - 1 are unmerged
  int n = leaves;
  std::int32_t lightestLeaf = 0;
  int lightestCount = 0;  // unmerged leaves of that weight
  const auto findLightest = [&] {
    lightestLeaf = INT32_MAX;
    lightestCount = 0;
    for (int i = begin; i < end; ++i) lightestLeaf = std::min(lightestLeaf, leafWeight[i]);
    for (int i = begin; i < end; ++i) lightestCount += leafWeight[i] == lightestLeaf;
  };
  findLightest();

  for (int merge = 1; merge < leaves; ++merge) {
    Pick first, second;
    const auto visit = [&](int node, std::int32_t weight, int leafPos) {
      if (first.node < 0) {
        first = {node, weight, leafPos};
      } else if (second.node < 0) {
        second = {node, weight, leafPos};
      } else if (weight < std::max(first.weight, second.weight)) {
        (first.weight < second.weight ? second : first) = {node, weight, leafPos};
      }
    };

    int i = begin;
    for (; i < end && second.node < 0; ++i) visit(leafNode[i], leafWeight[i], i);
    std::int32_t heavier = std::max(first.weight, second.weight);
    if (second.node >= 0 && heavier > lightestLeaf) {
      for (; i < end; ++i) {
        const std::int32_t weight = leafWeight[i];
        if (weight < heavier) {
          (first.weight < second.weight ? second : first) = {leafNode[i], weight, i};
          heavier = std::max(first.weight, second.weight);
          if (heavier <= lightestLeaf) break;
        }
      }
    }
    for (int inner = firstInner; inner < n && inner < firstInner + 2; ++inner) {
      visit(inner, nodes[inner].Weight, -1);
    }

    nodes[n] = {-1, static_cast<std::int16_t>(second.node), static_cast<std::int16_t>(first.node), -1,
                first.weight + second.weight};
    nodes[first.node].Parent = static_cast<std::int16_t>(n);
    nodes[second.node].Parent = static_cast<std::int16_t>(n);
    ++n;

    // Take the two out of their lists. A merged leaf is always among the lightest unmerged leaves,
    // and merged inner nodes are always the oldest ones.
    int high = std::max(first.leafPos, second.leafPos);
    int low = std::min(first.leafPos, second.leafPos);
    firstInner += (high < 0) + (low < 0);
    if (high >= 0) {
      if (leafWeight[high] == lightestLeaf) --lightestCount;
      if (removeLeaf(high) && low >= 0) ++low;
    }
    if (low >= 0) {
      if (leafWeight[low] == lightestLeaf) --lightestCount;
      removeLeaf(low);
    }
    if (lightestCount == 0) findLightest();
  }
  return n - 1;
}

// The bits Offset to Offset + Count - 1 of a code (Count at most 24), in the low bits of the result.
std::uint32_t CodePiece(const BitCode& code, int offset, int count) {
  const int word = offset >> 5;
  const int shift = offset & 31;
  std::uint32_t bits = code.Bits[word] >> shift;
  if (shift != 0 && word < 7) bits |= code.Bits[word + 1] << (32 - shift);
  return bits & ((1u << count) - 1);
}

// Writes bits to a buffer whose end it must not pass: whole bytes go out one at a time.
class SafeBitWriter {
 public:
  explicit SafeBitWriter(std::uint8_t* out) : out_(out) {}
  SafeBitWriter(std::uint8_t* out, Word acc, unsigned count) : out_(out), acc_(acc), count_(count) {}

  void Put(const BitCode& code) {
    for (int offset = 0; offset < code.Length; offset += 24) {
      const int count = std::min(24, code.Length - offset);
      acc_ |= static_cast<Word>(CodePiece(code, offset, count)) << count_;
      count_ += static_cast<unsigned>(count);
      while (count_ >= 8) {
        *out_++ = static_cast<std::uint8_t>(acc_);
        acc_ >>= 8;
        count_ -= 8;
      }
    }
  }
  // Writes the last partial byte, its unused high bits 0, and returns the end of what was written.
  std::uint8_t* Finish() {
    if (count_ > 0) *out_++ = static_cast<std::uint8_t>(acc_);
    acc_ = 0;
    count_ = 0;
    return out_;
  }

 private:
  std::uint8_t* out_;
  Word acc_ = 0;
  unsigned count_ = 0;
};

constexpr int kWordBits = static_cast<int>(sizeof(Word) * 8);

// Where the data section's writer stands: the next byte to store and the bits not yet stored.
struct WriterState {
  std::uint8_t* out;
  Word acc;
  unsigned bits;
};

// The data section's hot loop: kPerFlush codes go into the bit buffer, then the whole buffer is stored
// and the pointer moves on by the complete bytes. Codes must be at most (kWordBits - 8) / kPerFlush
// bits long, and the caller keeps at least one buffer's width of the section's bits back for the safe
// writer, so that no store passes the section's end. Writes the codes of in[0] to in[count - 1] less
// count mod kPerFlush, and returns the number written.
template <int kPerFlush>
std::size_t WriteDataFast(const std::uint8_t* in, std::size_t count, const Word* codeWord,
                          const std::uint8_t* length, WriterState& state) {
  const std::uint8_t* const end = in + (count - count % kPerFlush);
  const std::uint8_t* i = in;
  Word a = state.acc;
  unsigned n = state.bits;
  std::uint8_t* p = state.out;
  while (i != end) {
    for (int k = 0; k < kPerFlush; ++k) {
      const std::uint8_t b = i[k];
      a |= codeWord[b] << n;
      n += length[b];
    }
    i += kPerFlush;
    StoreWord(p, a);
    p += n >> 3;
    a >>= n & ~7u;
    n &= 7;
  }
  state = {p, a, n};
  return static_cast<std::size_t>(end - in);
}

// For codes too long for kGroup of them to go in between stores: kGroup at a time all the same, with
// a store before a code only where it does not fit. A full buffer does not fit either: the store's
// shift by its whole bytes would then be a shift by the buffer's width.
template <int kGroup>
std::size_t WriteDataGroups(const std::uint8_t* in, std::size_t count, const Word* codeWord,
                            const std::uint8_t* length, WriterState& state) {
  const std::uint8_t* const end = in + (count - count % kGroup);
  const std::uint8_t* i = in;
  Word a = state.acc;
  unsigned n = state.bits;
  std::uint8_t* p = state.out;
  while (i != end) {
    for (int k = 0; k < kGroup; ++k) {
      const std::uint8_t b = i[k];
      if (k > 0 && n + length[b] >= static_cast<unsigned>(kWordBits)) {
        StoreWord(p, a);
        p += n >> 3;
        a >>= n & ~7u;
        n &= 7;
      }
      a |= codeWord[b] << n;
      n += length[b];
    }
    i += kGroup;
    StoreWord(p, a);
    p += n >> 3;
    a >>= n & ~7u;
    n &= 7;
  }
  state = {p, a, n};
  return static_cast<std::size_t>(end - in);
}

// The loops are called through a pointer so that each stays a function of its own: inlined into the
// encoder, they lose registers that i686 cannot spare.
using DataWriter = std::size_t (*)(const std::uint8_t*, std::size_t, const Word*, const std::uint8_t*,
                                   WriterState&);

// The widest grouping the longest code allows. Past that, groups of three that store early where
// they must: with long codes rare, that beats storing after every code or two (measured; on i686
// pairs still win for codes up to 11 bits).
DataWriter DataWriterFor(int maxLength) {
  constexpr int kRoom = kWordBits - 8;
  if (maxLength * 4 <= kRoom) return &WriteDataFast<4>;
  if (maxLength * 3 <= kRoom) return &WriteDataFast<3>;
  if (maxLength <= 11 && maxLength * 2 <= kRoom) return &WriteDataFast<2>;
  if (maxLength <= kRoom) return &WriteDataGroups<3>;
  return nullptr;
}

// Writes the data section: the codes of the input bytes in order, ending with the last partial byte.
void WriteData(const std::uint8_t* in, std::size_t count, const BitCode* codes, int maxLength,
               std::uint8_t* out) {
  // The inputs at the end whose codes fill the last buffer width are left to the safe writer.
  std::size_t tail = count;
  std::uint64_t tailBits = 0;
  while (tail > 0 && tailBits < static_cast<std::uint64_t>(kWordBits)) tailBits += codes[in[--tail]].Length;

  Word codeWord[256];
  std::uint8_t length[256];
  for (int v = 0; v < 256; ++v) {
    // The low bits of the code, as many as the buffer holds (longer codes never take this path).
    codeWord[v] = static_cast<Word>(codes[v].Bits[0] | static_cast<std::uint64_t>(codes[v].Bits[1]) << 32);
    length[v] = codes[v].Length;
  }

  WriterState state{out, 0, 0};
  std::size_t done = 0;
  if (const DataWriter write = DataWriterFor(maxLength)) done = write(in, tail, codeWord, length, state);
  SafeBitWriter writer(state.out, state.acc, state.bits);
  for (std::size_t i = done; i < count; ++i) writer.Put(codes[in[i]]);
  writer.Finish();
}

}  // namespace
}  // namespace codec

using codec::BitCode;
using codec::CodeTreeNode;

void clsHuffman::AssignCodes(const CodeTreeNode* Nodes, std::int16_t NodeIndex, const BitCode& Code,
                             BitCode* CodeTable) {
  const CodeTreeNode& node = Nodes[NodeIndex];
  if (node.Symbol >= 0) {
    CodeTable[node.Symbol] = Code;
    return;
  }
  const std::int16_t children[2] = {node.ZeroChild, node.OneChild};
  for (std::uint32_t bit = 0; bit < 2; ++bit) {
    if (children[bit] < 0) continue;
    // A code holds at most 255 bits: its length is one byte in the stream.
    if (Code.Length == codec::kMaxCodeLength) codec::RaiseOverflow(codec::kEncodeSource);
    BitCode extended = Code;
    extended.Bits[Code.Length >> 5] |= bit << (Code.Length & 31);
    ++extended.Length;
    AssignCodes(Nodes, children[bit], extended, CodeTable);
  }
}

void clsHuffman::EncodeByte(std::vector<std::uint8_t>& ByteArray, std::int32_t ByteLen) {
  using namespace codec;
  if (ByteLen < 0 || static_cast<std::size_t>(ByteLen) > ByteArray.size()) RaiseRange(kEncodeSource);
  const std::uint8_t* in = ByteArray.data();
  const auto count = static_cast<std::size_t>(ByteLen);

  std::uint32_t counts[256] = {};
  CountBytes(in, count, counts);

  CodeTreeNode nodes[kMaxNodes];
  BitCode codes[256] = {};
  int symbols = 0;
  if (count > 0) {
    const int root = BuildTree(counts, nodes);
    AssignCodes(nodes, static_cast<std::int16_t>(root), BitCode{}, codes);
  }

  // Sizes, and the checksum, which is the exclusive or of the values that occur an odd number of times.
  std::uint64_t codeBits = 0;
  std::uint64_t dataBits = 0;
  int maxLength = 0;
  std::uint8_t checksum = 0;
  for (int v = 0; v < 256; ++v) {
    if (counts[v] == 0) continue;
    ++symbols;
    codeBits += codes[v].Length;
    dataBits += static_cast<std::uint64_t>(codes[v].Length) * counts[v];
    maxLength = std::max<int>(maxLength, codes[v].Length);
    if (counts[v] & 1) checksum ^= static_cast<std::uint8_t>(v);
  }
  // The bit count of the data is a signed 32-bit number in every reader and writer of the format.
  if (dataBits > static_cast<std::uint64_t>(INT32_MAX)) RaiseOverflow(kEncodeSource);
  const std::uint64_t dataBytes = (dataBits + 7) / 8;

  // Only the data section is held against the input: empty and single-valued input are stored.
  if (dataBytes == 0 || dataBytes > count) {
    std::vector<std::uint8_t> stream = NewBuffer(kStoredHeaderSize + count, kEncodeSource);
    std::memcpy(stream.data(), kStoredId, kStoredHeaderSize);
    if (count > 0) std::memcpy(stream.data() + kStoredHeaderSize, in, count);
    ByteArray.swap(stream);
    return;
  }

  const std::uint64_t tableSize = 2 * static_cast<std::uint64_t>(symbols);
  const std::uint64_t codeBytes = (codeBits + 7) / 8;
  std::vector<std::uint8_t> stream = NewBuffer(kHeaderSize + tableSize + codeBytes + dataBytes, kEncodeSource);
  std::uint8_t* out = stream.data();
  std::memcpy(out, kCompressedId, 4);
  out[4] = checksum;
  Store32(out + 5, static_cast<std::uint32_t>(ByteLen));
  out[9] = static_cast<std::uint8_t>(symbols);
  out[10] = static_cast<std::uint8_t>(symbols >> 8);
  out += kHeaderSize;
  for (int v = 0; v < 256; ++v) {
    if (counts[v] == 0) continue;
    *out++ = static_cast<std::uint8_t>(v);
    *out++ = codes[v].Length;
  }
  SafeBitWriter codeWriter(out);
  for (int v = 0; v < 256; ++v) {
    if (counts[v] != 0) codeWriter.Put(codes[v]);
  }
  out = codeWriter.Finish();
  WriteData(in, count, codes, maxLength, out);
  ByteArray.swap(stream);
}
