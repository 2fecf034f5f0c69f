// Thin calls into the two codecs as the benchmark uses them: clsHuffman's in-place EncodeByte and
// DecodeByte, and zlib's raw deflate in Huffman-only mode with its inflate. Portable.
#pragma once

#include <cstdint>
#include <vector>

#include <zlib.h>

namespace bench {

// Replace the array with its clsHuffman stream / with the bytes decoded from it.
void HuffmanEncode(std::vector<std::uint8_t>& bytes);
void HuffmanDecode(std::vector<std::uint8_t>& bytes);

// zlib with one stream kept for all calls and reset between them, writing into buffers the caller
// sized beforehand: zlib's fastest use, so that the ratios against it are not flattered.
class ZlibHuffmanDeflater {
 public:
  ZlibHuffmanDeflater();
  ~ZlibHuffmanDeflater();
  ZlibHuffmanDeflater(const ZlibHuffmanDeflater&) = delete;
  ZlibHuffmanDeflater& operator=(const ZlibHuffmanDeflater&) = delete;

  // Largest stream for an input of this size.
  std::size_t Bound(std::size_t inputSize);
  // Compresses the input into out (at least Bound bytes); returns the stream's length. Throws
  // std::runtime_error when zlib fails.
  std::size_t Deflate(const std::uint8_t* in, std::size_t inSize, std::uint8_t* out, std::size_t outSize);

 private:
  z_stream stream_{};
};

class ZlibInflater {
 public:
  ZlibInflater();
  ~ZlibInflater();
  ZlibInflater(const ZlibInflater&) = delete;
  ZlibInflater& operator=(const ZlibInflater&) = delete;

  // Expands a whole stream into out, which holds exactly the expanded size; returns the bytes written.
  // Throws std::runtime_error when the stream is not complete within outSize bytes.
  std::size_t Inflate(const std::uint8_t* in, std::size_t inSize, std::uint8_t* out, std::size_t outSize);

 private:
  z_stream stream_{};
};

}  // namespace bench
