// The file and string forms of the encoder and the decoder. Portable: files are opened through the C
// library with narrow paths, which on Windows are in the ANSI code page.
#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>

#include "codec/huffman.h"
#include "codec/internal.h"

namespace codec {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Reads the whole file. A file of 0 bytes is empty input.
std::vector<std::uint8_t> ReadWhole(const std::string& path, const char* source) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) RaiseFileAccess(source, path);
  if (std::fseek(file.get(), 0, SEEK_END) != 0) RaiseFileIo(source, path);
  // Lengths of data are signed 32-bit; where long is 32-bit, ftell fails for longer files.
  const long length = std::ftell(file.get());
  if (length < 0 || static_cast<unsigned long>(length) > static_cast<unsigned long>(INT32_MAX)) {
    RaiseOverflow(source);
  }
  if (std::fseek(file.get(), 0, SEEK_SET) != 0) RaiseFileIo(source, path);
  std::vector<std::uint8_t> bytes;
  try {
    bytes.resize(static_cast<std::size_t>(length));
  } catch (const std::bad_alloc&) {
    RaiseOutOfMemory(source);
  }
  if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    RaiseFileIo(source, path);
  }
  return bytes;
}

void WriteWhole(const std::string& path, const std::vector<std::uint8_t>& bytes, const char* source) {
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) RaiseFileAccess(source, path);
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    RaiseFileIo(source, path);
  }
  if (std::fclose(file.release()) != 0) RaiseFileIo(source, path);
}

std::int32_t LengthOf(const std::vector<std::uint8_t>& bytes, const char* source) {
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) RaiseOverflow(source);
  return static_cast<std::int32_t>(bytes.size());
}

// Runs a wrapper's steps with the one exception type of the codec also for a failed allocation.
template <class Steps>
void Guarded(const char* source, Steps steps) {
  try {
    steps();
  } catch (const std::bad_alloc&) {
    RaiseOutOfMemory(source);
  } catch (const std::length_error&) {
    RaiseOutOfMemory(source);
  }
}

}  // namespace
}  // namespace codec

bool clsHuffman::FileIsPresent(const std::string& Path) {
  codec::File file(std::fopen(Path.c_str(), "rb"));
  return file != nullptr;
}

// Both file forms: a missing source does nothing; the destination is deleted before it is written, so
// nothing of an older, longer file survives; a codec error arrives before the destination is touched.
void clsHuffman::CompressFile(const std::string& SourceFile, const std::string& DestFile) {
  constexpr const char* kSource = "clsHuffman.CompressFile()";
  if (!FileIsPresent(SourceFile)) return;
  codec::Guarded(kSource, [&] {
    std::vector<std::uint8_t> bytes = codec::ReadWhole(SourceFile, kSource);
    EncodeByte(bytes, static_cast<std::int32_t>(bytes.size()));
    if (FileIsPresent(DestFile) && std::remove(DestFile.c_str()) != 0) codec::RaiseFileAccess(kSource, DestFile);
    codec::WriteWhole(DestFile, bytes, kSource);
  });
}

void clsHuffman::UncompressFile(const std::string& SourceFile, const std::string& DestFile) {
  constexpr const char* kSource = "clsHuffman.UncompressFile()";
  if (!FileIsPresent(SourceFile)) return;
  codec::Guarded(kSource, [&] {
    std::vector<std::uint8_t> bytes = codec::ReadWhole(SourceFile, kSource);
    DecodeByte(bytes, static_cast<std::int32_t>(bytes.size()));
    if (FileIsPresent(DestFile) && std::remove(DestFile.c_str()) != 0) codec::RaiseFileAccess(kSource, DestFile);
    codec::WriteWhole(DestFile, bytes, kSource);
  });
}

// The text's characters are its ANSI code page bytes, one each, so text and array are the same bytes.
void clsHuffman::EncodeString(std::string& Text) {
  constexpr const char* kSource = "clsHuffman.EncodeString()";
  codec::Guarded(kSource, [&] {
    std::vector<std::uint8_t> bytes(Text.begin(), Text.end());
    EncodeByte(bytes, codec::LengthOf(bytes, kSource));
    std::string result(bytes.begin(), bytes.end());
    Text.swap(result);
  });
}

void clsHuffman::DecodeString(std::string& Text) {
  constexpr const char* kSource = "clsHuffman.DecodeString()";
  codec::Guarded(kSource, [&] {
    std::vector<std::uint8_t> bytes(Text.begin(), Text.end());
    DecodeByte(bytes, codec::LengthOf(bytes, kSource));
    std::string result(bytes.begin(), bytes.end());
    Text.swap(result);
  });
}
