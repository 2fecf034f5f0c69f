// Registry values as the installer writes them. Portable.
#include "install/regvalue.h"

namespace install {

namespace {

std::vector<std::uint8_t> LittleEndian(std::int32_t number) {
  const auto bits = static_cast<std::uint32_t>(number);
  return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
          static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

RegistryValue StringValue(const std::string& text) {
  RegistryValue value{kRegSz, std::vector<std::uint8_t>(text.begin(), text.end())};
  value.bytes.push_back(0);
  return value;
}

RegistryValue DwordValue(std::int32_t number) { return {kRegDword, LittleEndian(number)}; }

RegistryValue BinaryValue(std::int32_t number) { return {kRegBinary, LittleEndian(number)}; }

std::optional<std::int32_t> RegistryNumber(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  bool negative = false;
  if (begin < end && (text[begin] == '+' || text[begin] == '-')) negative = text[begin++] == '-';
  if (begin == end) return std::nullopt;
  // The magnitude may reach 2^31 for the negative end of the range; anything larger is refused as soon
  // as it is seen, so long runs of digits cannot overflow.
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t magnitude = 0;
  for (std::size_t i = begin; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace install
