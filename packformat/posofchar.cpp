// PosOfChar. Portable.
#include "packformat/posofchar.h"

namespace packformat {

bool Searchable(const std::string& text) {
  return text.size() <= static_cast<std::size_t>(kMaxSearchableLength);
}

std::int16_t PosOfChar(const std::string& SourceString, const std::string& RequestChar) {
  if (RequestChar.size() != 1 || !Searchable(SourceString)) return 0;
  const char wanted = RequestChar[0];
  // The counter is wider than the result: a 16-bit counter would wrap after position 32767.
  const std::int32_t length = static_cast<std::int32_t>(SourceString.size());
  std::int32_t found = 0;
  for (std::int32_t i = 1; i <= length; ++i) {
    if (found == 0 && SourceString[static_cast<std::size_t>(i - 1)] == wanted) found = i;
  }
  return static_cast<std::int16_t>(found);
}

}  // namespace packformat
