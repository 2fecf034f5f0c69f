// Registry values as the installer writes them: the bytes and the registry type of each of the three
// writers, and the reading of a number from a registry record. Portable: the Win32 module `Registry`
// hands these bytes to the registry unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace install {

// Registry types, as the registry numbers them.
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;

struct RegistryValue {
  std::uint32_t type;
  std::vector<std::uint8_t> bytes;  // the data exactly as stored, its size the size given
};

// REG_SZ: the text's bytes (ANSI code page) and its terminating NUL.
RegistryValue StringValue(const std::string& text);
// REG_DWORD: the four bytes of the number, least significant first.
RegistryValue DwordValue(std::int32_t number);
// REG_BINARY: the same four bytes; a binary value of the installer is always exactly four bytes long.
RegistryValue BinaryValue(std::int32_t number);

// The number a DWORD or binary registry record holds: a whole decimal number, optionally signed, with
// blanks (spaces and tabs) around it ignored, within the signed 32-bit range. Anything else (an empty
// text, fractions, exponents, grouping separators, hexadecimal, a number out of range) is nothing.
std::optional<std::int32_t> RegistryNumber(const std::string& text);

// The three writers of the module `Registry`. The engine calls them through this; none reports
// anything, and a value that cannot be written is simply missing afterwards. `hive` is a predefined root
// key's handle value (packformat::kHkeyCurrentUser ...); 0 names no root key and writes nothing.
class RegistryWriters {
 public:
  virtual ~RegistryWriters() = default;
  virtual void RegWriteString(std::int32_t hive, const std::string& keyPath, const std::string& valueName,
                              const std::string& data) = 0;
  virtual void RegWriteDword(std::int32_t hive, const std::string& keyPath, const std::string& valueName,
                             std::int32_t data) = 0;
  virtual void RegWriteBinary(std::int32_t hive, const std::string& keyPath, const std::string& valueName,
                              std::int32_t data) = 0;
};

}  // namespace install
