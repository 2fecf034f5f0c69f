// The texts the compression tool shows: sizes, ratio, time, and its message boxes. Portable.
#pragma once

#include <cstdint>
#include <string>

namespace squeezer {

// "1024 bytes".
std::string SizeText(std::int32_t length);

// "56%": the integer part of result / source * 100, computed in double precision in that order, so 57
// bytes from 100 show 56% (57 / 100 * 100 is just below 57). `source` must be above 0.
std::string RatioText(std::int32_t result, std::int32_t source);

// The clock the codec is timed with: seconds since midnight, held in single precision like the
// platform's timer, so short runs read as multiples of its resolution.
float SecondsSinceMidnight(int hour, int minute, int second, int milliseconds);

// `now` minus `started`, in single precision. A run that crosses midnight would come out about a day
// negative; one day is added back then.
float ElapsedSeconds(float started, float now);

// "0,015625 s": a single-precision number with up to 7 significant digits, no trailing zeros, the user's
// decimal separator, and an exponent ("1E-05") only where the number is very small or very large.
std::string TimeText(float seconds, const std::string& decimalSeparator);

// The message boxes. The success text is the same after expanding as after compressing.
extern const char kSuccessText[];
// The description of a buffer that cannot be had, for reading a file or in the codec.
extern const char kNoMemoryText[];
// The failure text: a fixed first line, an empty line, and the error's description.
std::string FailureText(const std::string& description);

// Descriptions of the file steps that can fail; each names the file, in the form the user typed it.
enum class FileStep {
  Open,     // the source cannot be opened or sized
  Read,     // the source cannot be read whole
  Empty,    // a source of 0 bytes: there is nothing to compress
  Write,    // the result cannot be written
};
// `reason` is the system's explanation, when there is one ("File not found.").
std::string FileErrorText(FileStep step, const std::string& path, const std::string& reason);

}  // namespace squeezer
