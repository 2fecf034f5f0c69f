// The literal codec of the test support. Portable.
#include "codec/reference/reference.h"

#include "codec/huffman.h"

namespace codecref {
namespace {

// Links are indices into the node vector, -1 for none. Indices stay valid when the vector grows,
// which pointers would not.
struct Node {
  int parent = -1;
  int one = -1;
  int zero = -1;
  int symbol = -1;
  std::int64_t weight = 0;
};

// The bits run from the root down, one array element per bit. 256 leaves give a depth of at most
// 255, and a stream's length byte has the same limit, so 256 elements suffice.
struct Code {
  int length = 0;
  std::uint8_t bits[256] = {};
};

// Merges the nodes by the rule the format relies on: every merge visits all nodes in index order.
int BuildTree(const Bytes& input, std::vector<Node>& nodes) {
  std::int64_t counts[256] = {};
  for (std::uint8_t b : input) ++counts[b];
  nodes.assign(512, Node{});
  int n = 0;
  for (int v = 0; v < 256; ++v) {
    if (counts[v] > 0) {
      nodes[n].symbol = v;
      nodes[n].weight = counts[v];
      ++n;
    }
  }
  // Leaves fill the lowest indices in ascending byte value, so index order settles ties between
  // equal weights. No leaves makes the function return -1, which callers avoid by handling empty
  // input first; one leaf returns 0, a root that is itself a leaf.
  const int leaves = n;
  for (int merge = 1; merge < leaves; ++merge) {
    int first = -1, second = -1;
    std::int64_t w1 = 0, w2 = 0;
    for (int i = 0; i < n; ++i) {
      // A node with a parent is already merged; only the roots of the remaining subtrees compete.
      if (nodes[i].parent != -1) continue;
      const std::int64_t w = nodes[i].weight;
      if (first == -1) {
        first = i;
        w1 = w;
      } else if (second == -1) {
        second = i;
        w2 = w;
      } else if (w < w1 && w < w2) {
        if (w1 < w2) {
          second = i;
          w2 = w;
        } else {
          first = i;
          w1 = w;
        }
      } else if (w < w1) {
        first = i;
        w1 = w;
      } else if (w < w2) {
        second = i;
        w2 = w;
      }
    }
    nodes[n].zero = first;
    nodes[n].one = second;
    nodes[n].weight = w1 + w2;
    nodes[first].parent = n;
    nodes[second].parent = n;
    ++n;
  }
  return n - 1;
}

// Code is passed by value, so each branch extends its own copy. A root that is a leaf gets a code
// of length 0.
void AssignCodes(const std::vector<Node>& nodes, int index, Code code, Code* table) {
  if (nodes[index].symbol >= 0) {
    table[nodes[index].symbol] = code;
    return;
  }
  if (nodes[index].zero >= 0) {
    Code zero = code;
    zero.bits[zero.length++] = 0;
    AssignCodes(nodes, nodes[index].zero, zero, table);
  }
  if (nodes[index].one >= 0) {
    Code one = code;
    one.bits[one.length++] = 1;
    AssignCodes(nodes, nodes[index].one, one, table);
  }
}

void CodeTable(const Bytes& input, Code* table) {
  std::vector<Node> nodes;
  const int root = BuildTree(input, nodes);
  AssignCodes(nodes, root, Code{}, table);
}

// Packs bits lowest first: 1, 0, 1 gives the byte 5. A byte is appended as 0 when its first bit
// arrives, so unused high bits stay 0, and after Finish the next bit opens a fresh byte.
class BitWriter {
 public:
  explicit BitWriter(Bytes& out) : out_(out) {}
  void Put(int bit) {
    if (count_ == 0) out_.push_back(0);
    if (bit) out_.back() |= static_cast<std::uint8_t>(1u << count_);
    count_ = (count_ + 1) % 8;
  }
  void Finish() { count_ = 0; }

 private:
  Bytes& out_;
  int count_ = 0;
};

}  // namespace

std::vector<int> CodeLengths(const Bytes& input) {
  std::vector<int> lengths(256, 0);
  if (input.empty()) return lengths;
  Code table[256];
  CodeTable(input, table);
  for (int v = 0; v < 256; ++v) lengths[v] = table[v].length;
  return lengths;
}

Bytes Encode(const Bytes& input) {
  const Bytes stored = {'H', 'E', '0', 13};
  if (input.empty()) return stored;
  Code table[256];
  CodeTable(input, table);
  std::int64_t bits = 0;
  for (std::uint8_t b : input) bits += table[b].length;
  const std::int64_t dataBytes = bits % 8 == 0 ? bits / 8 : bits / 8 + 1;
  // Zero data bytes means a single distinct value, whose code is empty. Only the data section is
  // weighed against the input, not the header and tables: the two bytes "ab" become a 17-byte
  // stream (11 + 4 + 1 + 1).
  if (dataBytes == 0 || dataBytes > static_cast<std::int64_t>(input.size())) {
    Bytes out = stored;
    out.insert(out.end(), input.begin(), input.end());
    return out;
  }
  Bytes out = {'H', 'E', '3', 13};
  std::uint8_t checksum = 0;
  for (std::uint8_t b : input) checksum ^= b;
  out.push_back(checksum);
  const auto n = static_cast<std::uint32_t>(input.size());
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(n >> (8 * k)));
  // The count can reach 256, which is written as the bytes 0, 1.
  int symbols = 0;
  for (const Code& code : table) symbols += code.length > 0;
  out.push_back(static_cast<std::uint8_t>(symbols));
  out.push_back(static_cast<std::uint8_t>(symbols >> 8));
  for (int v = 0; v < 256; ++v) {
    if (table[v].length > 0) {
      out.push_back(static_cast<std::uint8_t>(v));
      out.push_back(static_cast<std::uint8_t>(table[v].length));
    }
  }
  BitWriter writer(out);
  for (const Code& code : table) {
    for (int j = 0; j < code.length; ++j) writer.Put(code.bits[j]);
  }
  writer.Finish();
  for (std::uint8_t b : input) {
    for (int j = 0; j < table[b].length; ++j) writer.Put(table[b].bits[j]);
  }
  return out;
}

Decoded Decode(const Bytes& stream) {
  const std::size_t size = stream.size();
  // A read past the end clears ok and nothing sets it again, so one test can follow several reads.
  const auto at = [&](std::size_t i, bool& ok) -> int {
    if (i >= size) {
      ok = false;
      return 0;
    }
    return stream[i];
  };
  Decoded result;
  if (size < 4 || stream[0] != 'H' || stream[1] != 'E' || stream[3] != 13 ||
      (stream[2] != '0' && stream[2] != '3')) {
    result.outcome = Outcome::NotAStream;
    return result;
  }
  if (stream[2] == '0') {
    result.bytes.assign(stream.begin() + 4, stream.end());
    return result;
  }
  bool ok = true;
  const int checksum = at(4, ok);
  std::uint32_t raw = 0;
  for (int k = 0; k < 4; ++k) raw |= static_cast<std::uint32_t>(at(5 + k, ok)) << (8 * k);
  const auto n = static_cast<std::int32_t>(raw);
  if (!ok) return {Outcome::Range, {}};
  // Tested before the symbol count is read, so a 9-byte stream with length 0 is Unchanged rather
  // than a range error.
  if (n == 0) return {Outcome::Unchanged, {}};
  if (n < 0) return {Outcome::Range, {}};
  const auto s = static_cast<std::int16_t>(at(9, ok) | at(10, ok) << 8);
  if (!ok) return {Outcome::Range, {}};

  Code table[256];
  // A negative count runs no iterations and is taken as 0 below. For a value listed twice the last
  // length wins, though both pairs occupy space in the table.
  for (int k = 0; k < s; ++k) {
    const int value = at(11 + 2 * k, ok);
    const int length = at(12 + 2 * k, ok);
    if (!ok) return {Outcome::Range, {}};
    table[value] = Code{};
    table[value].length = length;
  }
  std::size_t byte = 11 + 2 * static_cast<std::size_t>(s > 0 ? s : 0);
  int bit = 0;
  // Codes are read in ascending byte value, whatever order the pairs had.
  for (Code& code : table) {
    for (int j = 0; j < code.length; ++j) {
      const int value = at(byte, ok);
      if (!ok) return {Outcome::Range, {}};
      code.bits[j] = (value >> bit) & 1;
      if (++bit == 8) {
        bit = 0;
        ++byte;
      }
    }
  }
  if (bit != 0) ++byte;

  std::vector<Node> nodes(1);
  for (int v = 0; v < 256; ++v) {
    // Without this skip, a value that has no code would turn the root into a leaf.
    if (table[v].length == 0) continue;
    int node = 0;
    for (int j = 0; j < table[v].length; ++j) {
      int& link = table[v].bits[j] ? nodes[node].one : nodes[node].zero;
      if (link == -1) {
        if (nodes.size() == 512) return {Outcome::Range, {}};
        link = static_cast<int>(nodes.size());
        Node child;
        child.parent = node;
        nodes.push_back(child);  // link is not used after this point
      }
      // Looked up again because push_back may have moved the nodes and left link dangling.
      node = table[v].bits[j] ? nodes[node].one : nodes[node].zero;
    }
    // With damaged tables this node may already have a symbol, which the higher value replaces, or
    // have children, which decoding then never reaches because it stops at the first symbol.
    nodes[node].symbol = v;
  }

  Bytes out;
  int node = 0;
  bool full = false;
  // The walk carries on across byte borders and ends at n bytes, so padding bits are not followed.
  // If the data runs out first, an unfinished code is dropped and the checksum judges the shorter
  // output.
  for (std::size_t i = byte; i < size && !full; ++i) {
    for (int j = 0; j < 8; ++j) {
      const int child = (stream[i] >> j) & 1 ? nodes[node].one : nodes[node].zero;
      if (child == -1) return {Outcome::Range, {}};
      node = child;
      if (nodes[node].symbol >= 0) {
        out.push_back(static_cast<std::uint8_t>(nodes[node].symbol));
        node = 0;
        if (out.size() == static_cast<std::size_t>(n)) {
          full = true;
          break;
        }
      }
    }
  }
  int x = 0;
  for (std::uint8_t b : out) x ^= b;
  if (x != checksum) return {Outcome::BadChecksum, {}};
  result.bytes = std::move(out);
  return result;
}

// Both decoder errors share one number, so the source tells them apart; a range error counts
// whatever its source.
Outcome OutcomeOf(std::int32_t number, const std::string& source) {
  if (number == codec::kDecodeError && source == "HuffmanDecode()") return Outcome::NotAStream;
  if (number == codec::kDecodeError && source == "clsHuffman.Decode()") return Outcome::BadChecksum;
  if (number == codec::kRangeError) return Outcome::Range;
  return Outcome::Decoded;  // no outcome of a decoder: the caller reports it
}

const char* Name(Outcome outcome) {
  switch (outcome) {
    case Outcome::Decoded: return "decoded";
    case Outcome::Unchanged: return "unchanged";
    case Outcome::NotAStream: return "identification error";
    case Outcome::BadChecksum: return "checksum error";
    case Outcome::Range: return "range error";
  }
  return "?";
}

}  // namespace codecref
