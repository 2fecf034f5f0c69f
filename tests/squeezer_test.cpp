// Tests of the compression tool's report texts. Portable: run natively and under Wine.
#include "squeezer/report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using squeezer::FileErrorText;
using squeezer::FileStep;
using squeezer::RatioText;
using squeezer::TimeText;

// Sizes come out as bare digits with no grouping, so 1024 is not split into thousands, and zero
// keeps the plural "bytes".
TEST(SizeText, IsTheDecimalLengthFollowedByBytes) {
  EXPECT_EQ(squeezer::SizeText(1024), "1024 bytes");
  EXPECT_EQ(squeezer::SizeText(0), "0 bytes");
}

// The ratio is the integer part of a double-precision quotient taken before the multiplication.
struct RatioCase {
  const char* name;
  std::int32_t result;
  // The divisor of the ratio; no row here uses zero.
  std::int32_t source;
  const char* text;
};
// 57 / 100 has no exact double and lies just below 0.57, so times 100 it is cut to 56; multiplying
// first would give 57. 1004 / 1000 gives 100.4, cut to 100, and 1000 / 1004 gives 99.6, cut to 99
// rather than rounded up. The last row's percentage exceeds a 32-bit integer, so the cut must not
// pass through one.
const RatioCase kRatioCases[] = {
    {"QuotientJustBelowAnIntegerIsCutDown", 57, 100, "56%"},
    {"StoredFormOfAThousandBytes", 1004, 1000, "100%"},
    {"ExpandedStoredForm", 1000, 1004, "99%"},
    {"EmptyResult", 0, 4, "0%"},
    {"HalfIsExact", 50, 100, "50%"},
    {"RatioBeyond32Bits", 2147483647, 11, "19522578609%"},
};

// The trailing underscore keeps the fixture's name apart from the function of the same name that
// the using-declaration brings in.
class RatioText_ : public testing::TestWithParam<RatioCase> {};

TEST_P(RatioText_, IsTheIntegerPartOfResultOverSourceTimes100) {
  EXPECT_EQ(RatioText(GetParam().result, GetParam().source), GetParam().text);
}

// Each row's name becomes part of a test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RatioText_, testing::ValuesIn(kRatioCases),
                         [](const testing::TestParamInfo<RatioCase>& info) { return info.param.name; });

// Up to 7 significant digits of a float, the decimal separator given, trailing zeros dropped.
struct TimeCase {
  const char* name;
  float seconds;
  // A whole string, not one character: it replaces the decimal point, also in the mantissa of an
  // exponent form.
  const char* separator;
  const char* text;
};
// 12345678 fits a float exactly, so its last row shows the rounding to 7 digits: 1,234568E+07.
const TimeCase kTimeCases[] = {
    {"Zero", 0.0f, ",", "0 s"},
    {"ClockQuantumWithComma", 0.015625f, ",", "0,015625 s"},
    {"PointSeparator", 1.5f, ".", "1.5 s"},
    {"SeparatorOfSeveralCharacters", 2.25f, "::", "2::25 s"},
    {"SevenSignificantDigits", 1.0f / 3.0f, ",", "0,3333333 s"},
    {"WholeSeconds", 12.0f, ",", "12 s"},
    {"NearlyADay", 86399.98f, ",", "86399,98 s"},
    {"VerySmallHasAnExponent", 0.00001f, ",", "1E-05 s"},
    {"VeryLargeHasAnExponent", 12345678.0f, ",", "1,234568E+07 s"},
};

class TimeText_ : public testing::TestWithParam<TimeCase> {};

TEST_P(TimeText_, IsASinglePrecisionNumberFollowedBySeconds) {
  EXPECT_EQ(TimeText(GetParam().seconds, GetParam().separator), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, TimeText_, testing::ValuesIn(kTimeCases),
                         [](const testing::TestParamInfo<TimeCase>& info) { return info.param.name; });

TEST(ElapsedSeconds, KeepsTheResolutionOfASinglePrecisionClock) {
  // Late in the day a float holds the time of day in steps of 1/128 s: 15 ms read as 15.625 ms.
  const float started = squeezer::SecondsSinceMidnight(10, 0, 0, 0);
  // The float nearest to 36000.015 is 36000.015625, hence the exact difference expected below.
  const float now = squeezer::SecondsSinceMidnight(10, 0, 0, 15);
  EXPECT_EQ(started, 36000.0f);
  EXPECT_EQ(squeezer::ElapsedSeconds(started, now), 0.015625f);
  EXPECT_EQ(TimeText(squeezer::ElapsedSeconds(started, now), ","), "0,015625 s");
}

TEST(ElapsedSeconds, ARunAcrossMidnightIsNotNegative) {
  const float started = squeezer::SecondsSinceMidnight(23, 59, 59, 500);
  const float now = squeezer::SecondsSinceMidnight(0, 0, 0, 250);
  // 0.25 - 86399.5 is -86399.25; adding a day's 86400 s gives 0.75. These values are exact in a
  // float, so plain equality holds.
  EXPECT_EQ(squeezer::ElapsedSeconds(started, now), 0.75f);
}

TEST(FailureText, IsTheFixedLineTwoLineBreaksAndTheDescription) {
  EXPECT_EQ(squeezer::FailureText("The data might be corrupted (checksum did not match expected value)"),
            "The compression was not successful. Something went terribly wrong.\r\n\r\n"
            "The data might be corrupted (checksum did not match expected value)");
  // Compares characters, since the constant is a C string and equal texts may have different
  // addresses.
  EXPECT_STREQ(squeezer::kSuccessText, "Compression successful.");
}

TEST(FileErrorText, NamesTheFileAndGivesTheReason) {
  EXPECT_EQ(FileErrorText(FileStep::Open, "C:\\Tesk.txt", "File not found."),
            "Cannot open file C:\\Tesk.txt: File not found.");
  EXPECT_EQ(FileErrorText(FileStep::Read, "a.txt", "Not enough memory."), "Cannot read file a.txt: Not enough memory.");
  EXPECT_EQ(FileErrorText(FileStep::Write, "D:\\out\\x.huf", "Access denied."),
            "Cannot write file D:\\out\\x.huf: Access denied.");
  // This step has a sentence of its own, with the path inside it instead of before a colon and a
  // reason.
  EXPECT_EQ(FileErrorText(FileStep::Empty, "C:\\Tesk.txt", ""),
            "File C:\\Tesk.txt is empty: there is nothing to compress.");
}

}  // namespace
