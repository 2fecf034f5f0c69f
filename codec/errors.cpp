// The codec's exception type and the errors it raises. Portable.
#include "codec/huffman.h"
#include "codec/internal.h"

#include <new>
#include <stdexcept>
#include <utility>

namespace codec {

HuffmanError::HuffmanError(std::int32_t number, std::string source, std::string description)
    : number_(number), source_(std::move(source)), description_(std::move(description)) {}

// The two errors of the decoder: number, sources and texts are the ones callers already match on.
void RaiseNotAStream() {
  throw HuffmanError(kDecodeError, "HuffmanDecode()",
                     "The data either was not compressed with HE3 or is corrupt (identification string not found)");
}

void RaiseBadChecksum() {
  throw HuffmanError(kDecodeError, "clsHuffman.Decode()",
                     "The data might be corrupted (checksum did not match expected value)");
}

// The limits of the codec, numbered after the runtime errors they stand for.
void RaiseRange(const char* source) { throw HuffmanError(kRangeError, source, "Subscript out of range"); }

void RaiseOverflow(const char* source) { throw HuffmanError(kOverflowError, source, "Overflow"); }

void RaiseOutOfMemory(const char* source) { throw HuffmanError(kOutOfMemoryError, source, "Out of memory"); }

std::vector<std::uint8_t> NewBuffer(std::uint64_t size, const char* source) {
  if (size > std::vector<std::uint8_t>().max_size()) RaiseOutOfMemory(source);
  try {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    RaiseOutOfMemory(source);
  } catch (const std::length_error&) {
    RaiseOutOfMemory(source);
  }
}

void RaiseFileAccess(const char* source, const std::string& path) {
  throw HuffmanError(kFileAccessError, source, "Path/File access error: " + path);
}

void RaiseFileIo(const char* source, const std::string& path) {
  throw HuffmanError(kFileIoError, source, "Device I/O error: " + path);
}

}  // namespace codec
