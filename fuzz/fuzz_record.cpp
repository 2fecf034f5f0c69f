// Fuzz target of the installation record's reader: arbitrary bytes into ReadRecord. A text it takes is
// a whole record followed by appended updates and perhaps a line cut short, so it need not be the very
// text its record is written as; but that record's own text is read back as the same record, and so is
// that text with its lines after the head appended once more (each updates its item to what it holds
// already). A text it refuses gets a reason. Portable (libFuzzer).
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
  const std::string whole = install::RecordText(*record);
  std::string again;
  const std::optional<install::InstallRecord> reread = install::ReadRecord(whole, again);
  Check(reread && install::RecordText(*reread) == whole);
  // The head is the format line and the four lines after it.
  std::size_t body = 0;
  for (int line = 0; line < 5; ++line) body = whole.find("`\r\n", body) + 3;
  const std::string twice = whole + whole.substr(body);
  if (twice.size() <= install::kMaxRecordBytes) {
    const std::optional<install::InstallRecord> updated = install::ReadRecord(twice, again);
    Check(updated && install::RecordText(*updated) == whole);
  }
  return 0;
}
