// Registry values as the installer writes them. Portable.
#include "install/regvalue.h"

namespace install {

namespace {

// Pairs a registry type with the exact bytes to store. Both number writers share one byte split
// and differ only in the type they attach.
std::vector<std::uint8_t> LittleEndian(std::int32_t number) {
  // Negative numbers keep their two's complement bits: -2 becomes 0xFFFFFFFE, stored as FE FF FF
  // FF.
  const auto bits = static_cast<std::uint32_t>(number);
  return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
          static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

}  // namespace

RegistryValue StringValue(const std::string& text) {
  RegistryValue value{kRegSz, std::vector<std::uint8_t>(text.begin(), text.end())};
  // The NUL counts in the size: "ab" gives three bytes, empty text one.
  value.bytes.push_back(0);
  return value;
}

RegistryValue DwordValue(std::int32_t number) { return {kRegDword, LittleEndian(number)}; }

RegistryValue BinaryValue(std::int32_t number) { return {kRegBinary, LittleEndian(number)}; }

}  // namespace install
