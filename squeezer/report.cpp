// The texts the compression tool shows. Portable.
#include "squeezer/report.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace squeezer {

namespace {

constexpr float kSecondsPerDay = 86400.0f;

// What each failing file step says; the path follows, then the system's reason when there is one.
struct FileStepText {
  FileStep step;
  const char* before;  // in front of the path
  const char* after;   // behind the path, before the reason
};
constexpr FileStepText kFileStepTexts[] = {
    {FileStep::Open, "Cannot open file ", ""},
    {FileStep::Read, "Cannot read file ", ""},
    {FileStep::Empty, "File ", " is empty: there is nothing to compress."},
    {FileStep::Write, "Cannot write file ", ""},
};

}  // namespace

const char kSuccessText[] = "Compression successful.";
const char kNoMemoryText[] = "Not enough memory.";

std::string SizeText(std::int32_t length) { return std::to_string(length) + " bytes"; }

// The x87 unit of 32-bit builds keeps intermediates in extended precision, where 57 / 100 * 100 is
// exactly 57; the volatile stores round each step to the precision the texts promise.
std::string RatioText(std::int32_t result, std::int32_t source) {
  volatile double quotient = static_cast<double>(result) / static_cast<double>(source);
  volatile double ratio = quotient * 100.0;
  // Up to 2^31 * 100: beyond 32 bits, but exact in 64.
  return std::to_string(static_cast<long long>(std::floor(ratio))) + "%";
}

float SecondsSinceMidnight(int hour, int minute, int second, int milliseconds) {
  const int whole = hour * 3600 + minute * 60 + second;
  volatile float fraction = static_cast<float>(milliseconds) / 1000.0f;
  volatile float seconds = static_cast<float>(whole) + fraction;
  return seconds;
}

float ElapsedSeconds(float started, float now) {
  volatile float elapsed = now - started;
  if (elapsed < 0.0f) elapsed = elapsed + kSecondsPerDay;
  return elapsed;
}

std::string TimeText(float seconds, const std::string& decimalSeparator) {
  char digits[32];
  // The C library's %g form of 7 significant digits, free of the C locale: 0.015625, 1e-05, 1.234568e+07.
  const auto end = std::to_chars(digits, digits + sizeof digits, seconds, std::chars_format::general, 7).ptr;
  std::string text;
  for (const char* p = digits; p != end; ++p) {
    if (*p == '.') {
      text += decimalSeparator;
    } else if (*p == 'e') {
      text += 'E';
    } else {
      text += *p;
    }
  }
  return text + " s";
}

std::string FailureText(const std::string& description) {
  return "The compression was not successful. Something went terribly wrong.\r\n\r\n" + description;
}

std::string FileErrorText(FileStep step, const std::string& path, const std::string& reason) {
  for (const FileStepText& entry : kFileStepTexts) {
    if (entry.step != step) continue;
    std::string text = entry.before + path + entry.after;
    if (!reason.empty()) text += ": " + reason;
    return text;
  }
  return path;
}

}  // namespace squeezer
