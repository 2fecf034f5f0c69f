// Calls into clsHuffman and zlib for the benchmark. Portable.
#include "codecs.h"

#include <stdexcept>
#include <string>

#include "codec/huffman.h"

namespace bench {

// Each call makes its own clsHuffman, so nothing carries over from one array to the next. The
// length is passed as a signed 32-bit count, so an array must stay below 2 GiB.
void HuffmanEncode(std::vector<std::uint8_t>& bytes) {
  clsHuffman huffman;
  huffman.EncodeByte(bytes, static_cast<std::int32_t>(bytes.size()));
}

void HuffmanDecode(std::vector<std::uint8_t>& bytes) {
  clsHuffman huffman;
  huffman.DecodeByte(bytes, static_cast<std::int32_t>(bytes.size()));
}

namespace {

[[noreturn]] void ThrowZlib(const char* what, int code, const z_stream& stream) {
  // zlib leaves msg null when it has no detail to give, and building a std::string from null is
  // undefined, hence the test.
  throw std::runtime_error(std::string("zlib ") + what + " failed (" + std::to_string(code) +
                           (stream.msg ? std::string(", ") + stream.msg : std::string()) + ")");
}

}  // namespace

// windowBits -15: raw deflate, no zlib header or Adler-32, as close to a bare Huffman stream as zlib
// goes. With Z_HUFFMAN_ONLY the level only has to be above 0; zlib then never searches for matches.
ZlibHuffmanDeflater::ZlibHuffmanDeflater() {
  int rc = deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_HUFFMAN_ONLY);
  if (rc != Z_OK) ThrowZlib("deflateInit2", rc, stream_);
}

ZlibHuffmanDeflater::~ZlibHuffmanDeflater() { deflateEnd(&stream_); }

// Asked on the initialised stream, so the bound fits this raw, Huffman-only setup.
std::size_t ZlibHuffmanDeflater::Bound(std::size_t inputSize) {
  return deflateBound(&stream_, static_cast<uLong>(inputSize));
}

std::size_t ZlibHuffmanDeflater::Deflate(const std::uint8_t* in, std::size_t inSize, std::uint8_t* out,
                                         std::size_t outSize) {
  // The reset drops the previous stream, even one that failed midway, but keeps the memory and
  // settings from the constructor.
  int rc = deflateReset(&stream_);
  if (rc != Z_OK) ThrowZlib("deflateReset", rc, stream_);
  stream_.next_in = const_cast<Bytef*>(in);
  stream_.avail_in = static_cast<uInt>(inSize);
  stream_.next_out = out;
  stream_.avail_out = static_cast<uInt>(outSize);
  // All input and output space is given at once, so one call must finish. Output that does not fit
  // gives another code than Z_STREAM_END and throws.
  rc = deflate(&stream_, Z_FINISH);
  if (rc != Z_STREAM_END) ThrowZlib("deflate", rc, stream_);
  // avail_out is the space left: 100 bytes offered with 40 left means 60 written.
  return outSize - stream_.avail_out;
}

ZlibInflater::ZlibInflater() {
  // Must match the deflater's -15: the inflater then expects no header and checks no Adler-32.
  int rc = inflateInit2(&stream_, -15);
  if (rc != Z_OK) ThrowZlib("inflateInit2", rc, stream_);
}

ZlibInflater::~ZlibInflater() { inflateEnd(&stream_); }

std::size_t ZlibInflater::Inflate(const std::uint8_t* in, std::size_t inSize, std::uint8_t* out,
                                  std::size_t outSize) {
  int rc = inflateReset(&stream_);
  if (rc != Z_OK) ThrowZlib("inflateReset", rc, stream_);
  stream_.next_in = const_cast<Bytef*>(in);
  stream_.avail_in = static_cast<uInt>(inSize);
  stream_.next_out = out;
  stream_.avail_out = static_cast<uInt>(outSize);
  rc = inflate(&stream_, Z_FINISH);
  if (rc != Z_STREAM_END) ThrowZlib("inflate", rc, stream_);
  return outSize - stream_.avail_out;
}

}  // namespace bench
