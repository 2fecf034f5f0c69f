// Fuzz target of the installation record's reader: arbitrary bytes into ReadRecord. A text it takes is
// the very text its record is written as (the text has one spelling per record, so nothing of a
// damaged file can slip through as something else); a text it refuses gets a reason. Portable
// (libFuzzer).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "install/record.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const std::optional<install::InstallRecord> record = install::ReadRecord(text, error);
  if (!record) {
    Check(!error.empty());
    return 0;
  }
  Check(install::RecordText(*record) == text);
  // Read again from its own text, the record is the same.
  std::string again;
  const std::optional<install::InstallRecord> reread = install::ReadRecord(install::RecordText(*record), again);
  Check(reread && install::RecordText(*reread) == text);
  return 0;
}
