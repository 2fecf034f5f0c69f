// The compression codec clsHuffman: static Huffman coding of a byte array into the self-describing
// "HE3" stream (or the stored "HE0" form) and back, with a one-byte checksum. Portable.
//
// The stream, all numbers little-endian:
//   "HE3" 13 | checksum (1) | uncompressed length N (4, signed) | symbol count S (2, signed)
//   | S pairs (byte value, code length), ascending values | code section: the S codes in that order
//   | data section: the codes of the N input bytes.
// Both sections start on a fresh byte; bit k of a section is bit k mod 8 (value 2^(k mod 8)) of its
// byte k div 8, and the unused high bits of a section's last byte are 0. The stored form is
// "HE0" 13 followed by the input unchanged; it is written for empty input and single-valued input.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace codec {

struct CodeTreeNode;
struct BitCode;

// Numbers of the errors the codec throws, from the range of application-defined errors.
constexpr std::int32_t kFirstErrorNumber = -2147221504;        // 0x80040000
constexpr std::int32_t kDecodeError = kFirstErrorNumber;        // both errors of the decoder
constexpr std::int32_t kOverflowError = kFirstErrorNumber + 6;
constexpr std::int32_t kOutOfMemoryError = kFirstErrorNumber + 7;
constexpr std::int32_t kRangeError = kFirstErrorNumber + 9;
constexpr std::int32_t kFileIoError = kFirstErrorNumber + 57;
constexpr std::int32_t kFileAccessError = kFirstErrorNumber + 75;

// The one exception type of the codec: what() is the description; the number and the source (the
// routine that raised it) travel with it, as callers that show or log errors expect.
class HuffmanError : public std::exception {
 public:
  HuffmanError(std::int32_t number, std::string source, std::string description);

  const char* what() const noexcept override { return description_.c_str(); }
  std::int32_t Number() const noexcept { return number_; }
  const std::string& Source() const noexcept { return source_; }
  const std::string& Description() const noexcept { return description_; }

 private:
  std::int32_t number_;
  std::string source_;
  std::string description_;
};

// What a stream's first bytes say, read without decoding it. FormOf looks at the identification (the
// first four bytes); CompressedLength reads the length field of a compressed stream, which a damaged
// stream may give as negative, and is nothing when the stream is too short to hold it.
enum class StreamForm { kNotAStream, kStored, kCompressed };
StreamForm FormOf(const std::uint8_t* stream, std::size_t size);
std::optional<std::int32_t> CompressedLength(const std::uint8_t* stream, std::size_t size);

}  // namespace codec

// The codec class. It keeps no state between calls: any instance serves any number of calls. Every
// operation throws codec::HuffmanError; an operation that fails leaves its array, its text and its
// destination file exactly as they were. The caller owns the buffers before and after each call.
class clsHuffman {
 public:
  // Compresses the file SourceFile into DestFile, replacing DestFile whole. A source that cannot be
  // opened makes it do nothing; an empty source is encoded as empty input. File errors are thrown as
  // kFileAccessError (opening, deleting) and kFileIoError (reading, writing).
  void CompressFile(const std::string& SourceFile, const std::string& DestFile);
  // Expands the stream file SourceFile into DestFile, the same way. On a decoding error DestFile is
  // neither deleted nor written.
  void UncompressFile(const std::string& SourceFile, const std::string& DestFile);
  // Replaces ByteArray with the stream of its first ByteLen bytes; the bytes beyond are discarded.
  // A ByteLen outside 0 to ByteArray.size() throws the range error.
  void EncodeByte(std::vector<std::uint8_t>& ByteArray, std::int32_t ByteLen);
  // Replaces Text (ANSI code page bytes, one per character) with the bytes its stream decodes to.
  void DecodeString(std::string& Text);
  // Replaces Text with its stream, one character per stream byte.
  void EncodeString(std::string& Text);
  // Replaces ByteArray with what its first ByteLen bytes, a stream, decode to. Throws the
  // identification error for data that is not a stream (fewer than 4 bytes included), the checksum
  // error when the decoded bytes do not match, and the range error for an inconsistent stream (or a
  // ByteLen beyond the array). A compressed stream whose length field is 0 leaves the array as it is.
  // Decoding stops at the length field's count or at the stream's end, whichever comes first: a
  // stream cut short gives fewer bytes, and only the checksum judges them. Every decoded byte takes a
  // bit at least, so no more is allocated than the stream can fill, whatever its length field says.
  void DecodeByte(std::vector<std::uint8_t>& ByteArray, std::int32_t ByteLen);

 private:
  using CodeTreeNode = codec::CodeTreeNode;
  using BitCode = codec::BitCode;

  // Adds the code of ByteValue to the decoder's tree, creating the missing nodes.
  static void InsertCode(CodeTreeNode* Nodes, std::int32_t& NodeCount, std::int32_t ByteValue,
                         const BitCode& Code);
  // Gives every leaf below NodeIndex its code: Code extended by the path from NodeIndex to the leaf.
  static void AssignCodes(const CodeTreeNode* Nodes, std::int16_t NodeIndex, const BitCode& Code,
                          BitCode* CodeTable);
  // True when the file Path can be opened for reading.
  static bool FileIsPresent(const std::string& Path);
};
