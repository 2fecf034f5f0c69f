// Working types of the encoder and the decoder, the stream's fixed layout and the codec's error
// raising. Internal to codec/; portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace codec {

// One node of the code tree. Indices are signed 16-bit, -1 meaning "none".
struct CodeTreeNode {
  std::int16_t Parent;
  std::int16_t OneChild;   // reached by a 1 bit
  std::int16_t ZeroChild;  // reached by a 0 bit
  std::int16_t Symbol;     // the byte value of a leaf, -1 for an inner node
  std::int32_t Weight;     // occurrences of a leaf, the sum of the children's for an inner node
};

// The code of one byte value: Length bits, the first bit (the branch taken at the root) in bit 0 of
// Bits[0]. This is also the order in which the bits go into the stream, so a code is written by
// shifting its words in as they are.
struct BitCode {
  std::uint8_t Length;
  std::uint32_t Bits[8];
};

constexpr int kMaxNodes = 512;       // 256 leaves and 255 inner nodes fit; a stream may ask for more
constexpr int kMaxCodeLength = 255;  // the length is one byte in the symbol table
constexpr std::size_t kHeaderSize = 11;  // "HE3" 13, checksum, length (4), symbol count (2)
constexpr std::size_t kStoredHeaderSize = 4;

// Identification strings.
constexpr std::uint8_t kCompressedId[4] = {'H', 'E', '3', 13};
constexpr std::uint8_t kStoredId[4] = {'H', 'E', '0', 13};

// The errors, each with the source and description callers see.
[[noreturn]] void RaiseNotAStream();
[[noreturn]] void RaiseBadChecksum();
[[noreturn]] void RaiseRange(const char* source);
[[noreturn]] void RaiseOverflow(const char* source);
[[noreturn]] void RaiseOutOfMemory(const char* source);
[[noreturn]] void RaiseFileAccess(const char* source, const std::string& path);
[[noreturn]] void RaiseFileIo(const char* source, const std::string& path);

// A zeroed buffer of `size` bytes; a size that cannot be allocated is the out-of-memory error of
// `source`, never std::bad_alloc.
std::vector<std::uint8_t> NewBuffer(std::uint64_t size, const char* source);

constexpr const char* kEncodeSource = "clsHuffman.EncodeByte()";
constexpr const char* kDecodeSource = "clsHuffman.DecodeByte()";

// Little-endian loads and stores of whole words, single moves on a little-endian machine.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr bool kLittleEndian = false;
#else
constexpr bool kLittleEndian = true;
#endif

inline std::uint32_t Load32(const std::uint8_t* p) {
  if (kLittleEndian) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline std::uint64_t Load64(const std::uint8_t* p) {
  if (kLittleEndian) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  return static_cast<std::uint64_t>(Load32(p)) | static_cast<std::uint64_t>(Load32(p + 4)) << 32;
}
inline void Store32(std::uint8_t* p, std::uint32_t v) {
  if (kLittleEndian) {
    std::memcpy(p, &v, sizeof v);
    return;
  }
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}
inline void Store64(std::uint8_t* p, std::uint64_t v) {
  if (kLittleEndian) {
    std::memcpy(p, &v, sizeof v);
    return;
  }
  Store32(p, static_cast<std::uint32_t>(v));
  Store32(p + 4, static_cast<std::uint32_t>(v >> 32));
}
inline std::uint32_t LoadWord(const std::uint8_t* p, std::uint32_t) { return Load32(p); }
inline std::uint64_t LoadWord(const std::uint8_t* p, std::uint64_t) { return Load64(p); }
inline void StoreWord(std::uint8_t* p, std::uint32_t v) { Store32(p, v); }
inline void StoreWord(std::uint8_t* p, std::uint64_t v) { Store64(p, v); }

// The bit buffer of the hot loops: as wide as a register. On i686 a 64-bit buffer costs register
// pairs and is slower than a 32-bit one.
using Word = std::conditional_t<sizeof(void*) >= 8, std::uint64_t, std::uint32_t>;

}  // namespace codec
