// Tests of the codec clsHuffman: the stream bytes, the decoder's checks and errors, the file and
// string forms, and the fast paths held against the literal reference codec. Portable: run natively
// and under Wine.
#include "codec/huffman.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "codec/reference/reference.h"
#include "tempdir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using codecref::Outcome;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

Bytes B(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Encoded(Bytes bytes) {
  clsHuffman().EncodeByte(bytes, static_cast<std::int32_t>(bytes.size()));
  return bytes;
}

// A deterministic generator for test data.
class Random {
 public:
  explicit Random(std::uint32_t seed) : state_(seed * 2654435761u + 1) {}
  std::uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  std::uint32_t Below(std::uint32_t n) { return Next() % n; }

 private:
  std::uint32_t state_;
};

// Runs the decoder on a copy of the stream and tells what came of it; on any error the array must be
// exactly the stream still.
struct DecodeRun {
  Outcome outcome;
  Bytes bytes;
};

DecodeRun RunDecoder(const Bytes& stream) {
  Bytes array = stream;
  try {
    clsHuffman().DecodeByte(array, static_cast<std::int32_t>(array.size()));
  } catch (const codec::HuffmanError& error) {
    EXPECT_EQ(array, stream) << "a failing call changed the array";
    return {codecref::OutcomeOf(error.Number(), error.Source()), {}};
  }
  if (array == stream && stream.size() >= 9 && stream[2] == '3') return {Outcome::Unchanged, {}};
  return {Outcome::Decoded, array};
}

// The structure of a compressed stream against its input: header fields, the symbol table in
// ascending order of value, and the total length 11 + 2S + ceil(T/8) + ceil(B/8).
void ExpectLayout(const Bytes& input, const Bytes& stream) {
  ASSERT_GE(stream.size(), 11u);
  std::uint64_t counts[256] = {};
  std::uint8_t checksum = 0;
  for (std::uint8_t b : input) {
    ++counts[b];
    checksum ^= b;
  }
  EXPECT_EQ(stream[4], checksum);
  EXPECT_EQ(stream[5] | stream[6] << 8 | stream[7] << 16 | static_cast<std::uint32_t>(stream[8]) << 24,
            input.size());
  const int symbols = stream[9] | stream[10] << 8;
  EXPECT_EQ(symbols, std::count_if(std::begin(counts), std::end(counts), [](std::uint64_t c) { return c > 0; }));
  ASSERT_GE(stream.size(), 11u + 2 * symbols);
  std::uint64_t codeBits = 0;
  std::uint64_t dataBits = 0;
  double kraft = 0;
  for (int k = 0; k < symbols; ++k) {
    const int value = stream[11 + 2 * k];
    const int length = stream[12 + 2 * k];
    if (k > 0) {
      EXPECT_LT(stream[9 + 2 * k], value) << "symbol table not ascending";
    }
    EXPECT_GT(counts[value], 0u);
    EXPECT_GT(length, 0);
    codeBits += length;
    dataBits += counts[value] * length;
    kraft += std::ldexp(1.0, -length);
  }
  EXPECT_DOUBLE_EQ(kraft, 1.0) << "the codes are not a complete prefix code";
  EXPECT_EQ(stream.size(), 11 + 2 * symbols + (codeBits + 7) / 8 + (dataBits + 7) / 8);
}

// The worked examples of the encoder, byte for byte.
struct EncodeCase {
  const char* name;
  Bytes input;
  Bytes stream;
};
void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

const EncodeCase kEncodeCases[] = {
    {"Empty", {}, {0x48, 0x45, 0x30, 0x0D}},
    {"OneByte", B("x"), B("HE0\rx")},
    {"ThousandZeros", Bytes(1000, 0), Cat(B("HE0\r"), Bytes(1000, 0))},
    {"Abc", B("abc"),
     {0x48, 0x45, 0x33, 0x0D, 0x60, 0x03, 0x00, 0x00, 0x00, 0x03, 0x00, 0x61, 0x02, 0x62, 0x02, 0x63, 0x01, 0x0D,
      0x0D}},
    {"Abracadabra", B("ABRACADABRA"),
     {0x48, 0x45, 0x33, 0x0D, 0x46, 0x0B, 0x00, 0x00, 0x00, 0x05, 0x00, 0x41, 0x01, 0x42, 0x03, 0x43, 0x03,
      0x44, 0x03, 0x52, 0x03, 0xBA, 0x07, 0x1A, 0x73, 0x0D}},
};

class EncodeByteExample : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeByteExample, WritesTheStreamByteForByte) {
  EXPECT_EQ(Encoded(GetParam().input), GetParam().stream);
  EXPECT_EQ(codecref::Encode(GetParam().input), GetParam().stream) << "the reference codec disagrees";
}

TEST_P(EncodeByteExample, StreamDecodesToTheInput) {
  Bytes array = GetParam().stream;
  clsHuffman().DecodeByte(array, static_cast<std::int32_t>(array.size()));
  EXPECT_EQ(array, GetParam().input);
}

INSTANTIATE_TEST_SUITE_P(Cases, EncodeByteExample, testing::ValuesIn(kEncodeCases),
                         [](const testing::TestParamInfo<EncodeCase>& info) { return info.param.name; });

TEST(EncodeByte, AllByteValuesOnceGiveEightBitCodesInTheCompressedForm) {
  Bytes input(256);
  for (int v = 0; v < 256; ++v) input[v] = static_cast<std::uint8_t>(v);
  const Bytes stream = Encoded(input);
  ASSERT_EQ(stream.size(), 1035u);
  EXPECT_EQ(Bytes(stream.begin(), stream.begin() + 11), Bytes({0x48, 0x45, 0x33, 0x0D, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01}));
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(stream[11 + 2 * v], v);
    EXPECT_EQ(stream[12 + 2 * v], 8);
  }
  EXPECT_EQ(stream, codecref::Encode(input));
}

TEST(EncodeByte, EncodesOnlyTheFirstByteLenBytesAndDropsTheRest) {
  Bytes array = B("abcXYZ");
  clsHuffman().EncodeByte(array, 3);
  EXPECT_EQ(array, Encoded(B("abc")));
  array = B("qqqq");
  clsHuffman().EncodeByte(array, 0);
  EXPECT_EQ(array, B("HE0\r"));
}

TEST(EncodeByte, AByteLenOutsideTheArrayIsTheRangeErrorAndKeepsTheArray) {
  for (const std::int32_t byteLen : {4, -1, INT32_MIN}) {
    Bytes array = B("abc");
    try {
      clsHuffman().EncodeByte(array, byteLen);
      ADD_FAILURE() << "no error for ByteLen " << byteLen;
    } catch (const codec::HuffmanError& error) {
      EXPECT_EQ(error.Number(), codec::kRangeError);
      EXPECT_EQ(error.Source(), "clsHuffman.EncodeByte()");
      EXPECT_STREQ(error.what(), error.Description().c_str());
    }
    EXPECT_EQ(array, B("abc"));
  }
}

// The two errors of the decoder, exactly as callers match on them.
TEST(DecodeByte, ErrorsCarryTheirNumberSourceAndDescription) {
  Bytes array = B("plain");
  try {
    clsHuffman().DecodeByte(array, 5);
    FAIL() << "no error";
  } catch (const codec::HuffmanError& error) {
    EXPECT_EQ(error.Number(), -2147221504);
    EXPECT_EQ(error.Source(), "HuffmanDecode()");
    EXPECT_STREQ(error.what(),
                 "The data either was not compressed with HE3 or is corrupt (identification string not found)");
  }
  Bytes stream = Encoded(B("ABRACADABRA"));
  stream[4] ^= 1;
  try {
    clsHuffman().DecodeByte(stream, static_cast<std::int32_t>(stream.size()));
    FAIL() << "no error";
  } catch (const codec::HuffmanError& error) {
    EXPECT_EQ(error.Number(), -2147221504);
    EXPECT_EQ(error.Source(), "clsHuffman.Decode()");
    EXPECT_STREQ(error.what(), "The data might be corrupted (checksum did not match expected value)");
  }
}

// Streams made by hand: the header, the symbol count, the symbol table, the code section (codes of
// the listed values in ascending order), and the data section.
Bytes Stream(std::uint8_t checksum, std::int32_t length, std::int16_t symbols, const Bytes& rest) {
  const auto n = static_cast<std::uint32_t>(length);
  const auto s = static_cast<std::uint16_t>(symbols);
  Bytes stream = {0x48, 0x45, 0x33, 0x0D, checksum, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                  static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24),
                  static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(s >> 8)};
  return Cat(stream, rest);
}

// A stream whose one code is 'a' = 1 (1 bit) and 'b' = 254 zero bits and a 1: the code section is
// the 1 of 'a', then 'b' from bit 1 on.
Bytes LongCodeStream() {
  Bytes codeSection(32, 0);
  codeSection[0] = 0x01;          // 'a' = 1
  codeSection[31] = 0x80;         // the last of the 255 bits of 'b', bit 255 of the section
  Bytes data(32, 0);
  data[31] = 0x40;                // 'b' (bits 0 to 254) ...
  data[31] |= 0x80;               // ... then 'a' at bit 255
  return Stream('a' ^ 'b', 2, 2, Cat(Cat({'a', 1, 'b', 255}, codeSection), data));
}

// Three codes of 255 bits that part early need more than 512 nodes.
Bytes TooManyNodesStream() {
  Bytes codeSection(96, 0);  // 765 bits: 0 = 255 zeros, 1 = a 1 and 254 zeros, 2 = 0 1 and 253 zeros
  const int oneAt[] = {255, 255 + 256};
  for (int bit : oneAt) codeSection[bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
  return Stream(0, 1, 3, Cat(Cat({0, 255, 1, 255, 2, 255}, codeSection), {0x00}));
}

// The worked examples of the decoder and its handling of streams it did not write.
struct DecodeCase {
  const char* name;
  Bytes stream;
  Outcome outcome;
  Bytes bytes;  // the result when outcome is Decoded
};
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

const Bytes kAbracadabra = {0x48, 0x45, 0x33, 0x0D, 0x46, 0x0B, 0x00, 0x00, 0x00, 0x05, 0x00, 0x41, 0x01,
                            0x42, 0x03, 0x43, 0x03, 0x44, 0x03, 0x52, 0x03, 0xBA, 0x07, 0x1A, 0x73, 0x0D};

Bytes Changed(Bytes bytes, std::size_t at, std::uint8_t value) {
  bytes[at] = value;
  return bytes;
}

Bytes Prefix(const Bytes& bytes, std::size_t size) { return Bytes(bytes.begin(), bytes.begin() + size); }

const DecodeCase kDecodeCases[] = {
    // Identification.
    {"StoredEmpty", B("HE0\r"), Outcome::Decoded, {}},
    {"StoredBytesComeOutAsTheyAre", B("HE0\rany bytes\x01\xFF"), Outcome::Decoded, B("any bytes\x01\xFF")},
    {"OtherVersionDigit", B("HE1\rabcdefgh"), Outcome::NotAStream, {}},
    {"NotStartingWithHE", B("XE3\rabcdefgh"), Outcome::NotAStream, {}},
    {"NoCarriageReturn", B("HE3\nabcdefgh"), Outcome::NotAStream, {}},
    {"TwoBytes", B("HE"), Outcome::NotAStream, {}},
    {"EmptyArray", {}, Outcome::NotAStream, {}},
    // Header.
    {"LengthZeroLeavesTheStream", Stream(0x55, 0, 7, {1, 2, 3}), Outcome::Unchanged, {}},
    {"LengthFieldCutShort", {0x48, 0x45, 0x33, 0x0D, 0x00, 0x01, 0x00}, Outcome::Range, {}},
    {"SymbolCountCutShort", Prefix(Stream(0, 1, 1, {}), 10), Outcome::Range, {}},
    {"NegativeLength", Stream(0, -5, 1, {'a', 1, 0x00, 0x00}), Outcome::Range, {}},
    {"SymbolTableBeyondTheEnd", Stream(0, 1, 3, {'a', 1, 'b', 1}), Outcome::Range, {}},
    {"CodeSectionBeyondTheEnd", Stream(0, 1, 2, {'a', 9, 'b', 8, 0xFF}), Outcome::Range, {}},
    {"TooManyNodes", TooManyNodesStream(), Outcome::Range, {}},
    // The examples of the encoder, and damage to them.
    {"Abracadabra", kAbracadabra, Outcome::Decoded, B("ABRACADABRA")},
    {"AbracadabraWithBadChecksum", Changed(kAbracadabra, 4, 0x47), Outcome::BadChecksum, {}},
    {"BytesAfterTheDataAreNotRead", Cat(kAbracadabra, {0xFF, 0xFF, 0xFF}), Outcome::Decoded, B("ABRACADABRA")},
    {"LastByteRemovedGivesFewerBytes", Prefix(kAbracadabra, 25), Outcome::BadChecksum, {}},
    // 'a' = 0 alone: 0 bits decode, a 1 bit meets the missing child.
    {"OneCodeDecodesItsBits", Stream(0, 8, 1, {'a', 1, 0x00, 0x00}), Outcome::Decoded, B("aaaaaaaa")},
    {"BitToAMissingChild", Stream(0, 8, 1, {'a', 1, 0x00, 0x10}), Outcome::Range, {}},
    {"DecodingStopsAtTheLengthBeforeABadBit", Stream('a', 1, 1, {'a', 1, 0x00, 0xFE}), Outcome::Decoded, B("a")},
    {"NoCodeAtAll", Stream(0, 1, 0, {0x00}), Outcome::Range, {}},
    {"NoCodeAndNoDataGiveNothing", Stream(0, 1, -3, {}), Outcome::Decoded, {}},
    // A length field far beyond what the data holds: the data decides, and no huge buffer is made.
    {"LengthBeyondTheData", Stream(0, INT32_MAX, 1, {'a', 1, 0x00, 0x00, 0x00}), Outcome::Decoded, Bytes(16, 'a')},
    // 'a' = 0 and 'b' = 01: reaching 'a' ends every code, 'b' is never reached.
    {"PrefixCodeHidesTheLongerOne", Stream(0, 4, 2, {'a', 1, 'b', 2, 0x04, 0x00}), Outcome::Decoded, B("aaaa")},
    {"BitPastAPrefixLeaf", Stream(0, 4, 2, {'a', 1, 'b', 2, 0x04, 0x02}), Outcome::Range, {}},
    // 'a' listed twice takes its last length: 'a' = 10, 'b' = 0; "ba" is 0 10.
    {"ValueListedTwiceTakesItsLastEntry", Stream('a' ^ 'b', 2, 3, {'a', 1, 'b', 1, 'a', 2, 0x01, 0x02}),
     Outcome::Decoded, B("ba")},
    {"CodeOf255Bits", LongCodeStream(), Outcome::Decoded, B("ba")},
};

class DecodeByteCase : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeByteCase, GivesTheBytesOrTheErrorWithTheArrayUnchanged) {
  const DecodeCase& c = GetParam();
  const DecodeRun run = RunDecoder(c.stream);
  EXPECT_EQ(codecref::Name(run.outcome), codecref::Name(c.outcome));
  EXPECT_EQ(run.bytes, c.bytes);
  const codecref::Decoded reference = codecref::Decode(c.stream);
  EXPECT_EQ(codecref::Name(reference.outcome), codecref::Name(c.outcome)) << "the reference codec disagrees";
  EXPECT_EQ(reference.bytes, c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodeByteCase, testing::ValuesIn(kDecodeCases),
                         [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

// What a stream's header says without decoding it: the form by the identification, the length field
// of a compressed stream only where the stream holds all of it.
TEST(StreamHeader, FormAndLengthFieldAsTheDecoderReadsThem) {
  const Bytes compressed = Encoded(B("ABRACADABRA"));
  EXPECT_EQ(codec::FormOf(compressed.data(), compressed.size()), codec::StreamForm::kCompressed);
  EXPECT_EQ(codec::CompressedLength(compressed.data(), compressed.size()), std::optional<std::int32_t>(11));
  EXPECT_EQ(codec::CompressedLength(compressed.data(), 8), std::nullopt);  // cut inside the length field

  const Bytes stored = Encoded(B("aaaa"));
  EXPECT_EQ(codec::FormOf(stored.data(), stored.size()), codec::StreamForm::kStored);
  EXPECT_EQ(codec::CompressedLength(stored.data(), stored.size()), std::nullopt);

  const Bytes negative = {'H', 'E', '3', 13, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(codec::CompressedLength(negative.data(), negative.size()), std::optional<std::int32_t>(-1));
  for (const Bytes& other : {B("HE3"), B("HE3\n....."), B("he3\r.....")}) {
    EXPECT_EQ(codec::FormOf(other.data(), other.size()), codec::StreamForm::kNotAStream);
    EXPECT_EQ(codec::CompressedLength(other.data(), other.size()), std::nullopt);
  }
}

TEST(DecodeByte, ByteLenBeyondTheArrayIsTheRangeErrorAndShorterReadsLess) {
  Bytes array = kAbracadabra;
  EXPECT_THROW(clsHuffman().DecodeByte(array, 27), codec::HuffmanError);
  EXPECT_EQ(array, kAbracadabra);
  // The stream is the first ByteLen bytes: what follows is not read.
  array = Cat(B("HE0\rab"), B("cd"));
  clsHuffman().DecodeByte(array, 6);
  EXPECT_EQ(array, B("ab"));
}

TEST(DecodeByte, StreamCutShortWhoseMissingBytesCancelOutDecodesShorter) {
  // 16 values twice each: 4-bit codes, two to a data byte. The last byte holds the last two inputs,
  // which are equal, so the stream without it passes the checksum with two bytes fewer.
  Bytes input;
  for (int v = 0; v < 16; ++v) input.insert(input.end(), {static_cast<std::uint8_t>('A' + v), static_cast<std::uint8_t>('A' + v)});
  const Bytes stream = Encoded(input);
  const DecodeRun run = RunDecoder(Prefix(stream, stream.size() - 1));
  EXPECT_EQ(codecref::Name(run.outcome), codecref::Name(Outcome::Decoded));
  EXPECT_EQ(run.bytes, Prefix(input, input.size() - 2));
}

// Round trips. Each stream must equal the reference encoder's, have the layout of the format, and
// decode back to its input with both decoders.
struct RoundTripCase {
  const char* name;
  Bytes (*make)();
};
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

Bytes Skewed() {
  std::string text;
  const char* words[] = {"the ", "codec ", "packs ", "every ", "file ", "of ", "a ", "program\r\n", "и ", "файл "};
  Random random(7);
  while (text.size() < 200000) text += words[std::min(random.Below(10), random.Below(10))];
  return B(text);
}

// Counts 1, 1, 2, 3, 5, ... make each code one bit longer than the next: 27 values give a 26-bit code.
// The rarest values first, each in one run, put long codes side by side in the bit buffer.
Bytes FibonacciInRuns() {
  Bytes input;
  std::uint32_t a = 1, b = 1;
  for (int v = 0; v < 27; ++v) {
    input.insert(input.end(), a, static_cast<std::uint8_t>(v * 9));
    const std::uint32_t next = a + b;
    a = b;
    b = next;
  }
  return input;
}

Bytes Fibonacci() {
  Bytes input = FibonacciInRuns();
  Random random(3);
  for (std::size_t i = input.size() - 1; i > 0; --i) std::swap(input[i], input[random.Below(static_cast<std::uint32_t>(i + 1))]);
  return input;
}

// Something like a program file: runs of zeros, small numbers, strings, opcodes, and noise.
Bytes ProgramLike() {
  Bytes data;
  Random random(11);
  while (data.size() < 3 * 1024 * 1024) {
    switch (random.Below(5)) {
      case 0: data.insert(data.end(), random.Below(64), 0); break;
      case 1:
        for (int k = random.Below(32); k > 0; --k) data.push_back(static_cast<std::uint8_t>(random.Below(16)));
        break;
      case 2: {
        const std::string s = "KERNEL32.dll GetProcAddress LoadLibraryA ";
        data.insert(data.end(), s.begin(), s.begin() + random.Below(static_cast<std::uint32_t>(s.size())));
        break;
      }
      case 3:
        for (int k = random.Below(48); k > 0; --k) data.push_back(static_cast<std::uint8_t>(0x80 + random.Below(12)));
        break;
      default:
        for (int k = random.Below(24); k > 0; --k) data.push_back(static_cast<std::uint8_t>(random.Next()));
    }
  }
  return data;
}

const RoundTripCase kRoundTripCases[] = {
    {"Empty", [] { return Bytes(); }},
    {"OneByte", [] { return Bytes{0x7F}; }},
    {"OneValueRepeated", [] { return Bytes(5000, 0xAB); }},
    {"TwoValues", [] { return B("abbbbbbbbbbbbbbbbbbbba"); }},
    {"AllValuesEqually", [] {
       Bytes input;
       for (int r = 0; r < 40; ++r)
         for (int v = 0; v < 256; ++v) input.push_back(static_cast<std::uint8_t>(v ^ r));
       return input;
     }},
    {"SkewedText", Skewed},
    {"CodesLongerThan16BitsFromFibonacciCounts", Fibonacci},
    {"LongCodesSideBySide", FibonacciInRuns},
    {"ProgramLikeTensOfKilobytes", [] { return Prefix(ProgramLike(), 45000); }},
    {"ProgramLikeMegabytes", ProgramLike},
};

class RoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, StreamIsTheReferenceStreamAndDecodesToTheInput) {
  const Bytes input = GetParam().make();
  const Bytes stream = Encoded(input);
  EXPECT_EQ(stream, codecref::Encode(input));
  if (stream.size() > 4 && stream[2] == '3') ExpectLayout(input, stream);

  const DecodeRun run = RunDecoder(stream);
  EXPECT_EQ(codecref::Name(run.outcome), codecref::Name(Outcome::Decoded));
  EXPECT_TRUE(run.bytes == input) << "the decoded bytes differ";
  EXPECT_TRUE(codecref::Decode(stream).bytes == input) << "the reference decodes something else";
}

INSTANTIATE_TEST_SUITE_P(Cases, RoundTrip, testing::ValuesIn(kRoundTripCases),
                         [](const testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

TEST(RoundTrip, FibonacciCountsGiveCodesLongerThanTheDecoderTable) {
  const std::vector<int> lengths = codecref::CodeLengths(Fibonacci());
  EXPECT_EQ(*std::max_element(lengths.begin(), lengths.end()), 26);
}

// The merge rule decides the bytes: the fast tree must pick the same two nodes as the whole-table
// scan in every merge, ties in every arrangement included.
TEST(EncodeByte, TreeFollowsTheMergeRuleForManyCountTables) {
  Random random(1);
  for (int round = 0; round < 400; ++round) {
    const int values = 2 + static_cast<int>(random.Below(round % 4 == 0 ? 255 : 40));
    const std::uint32_t spread = 1 + random.Below(round % 3 == 0 ? 3 : 200);
    Bytes input;
    for (int v = 0; v < values; ++v) {
      const auto value = static_cast<std::uint8_t>(random.Below(256));
      input.insert(input.end(), 1 + random.Below(spread), value);
    }
    for (std::size_t i = input.size() - 1; i > 0; --i) std::swap(input[i], input[random.Below(static_cast<std::uint32_t>(i + 1))]);
    ASSERT_EQ(Encoded(input), codecref::Encode(input)) << "round " << round;
  }
}

// The table decoder against the bit-by-bit walk on damaged streams: the same bytes or the same
// error, and the array unchanged on every error.
TEST(DecodeByte, DamagedStreamsDecodeAsTheBitWalkDoes) {
  Random random(5);
  // The decoder picks its table width by the amount of data: these reach every width.
  const Bytes program = ProgramLike();
  const struct {
    Bytes source;
    int rounds;
  } sources[] = {{B("ABRACADABRA"), 300},        {Prefix(program, 12000), 300}, {Prefix(program, 45000), 200},
                 {Prefix(program, 150000), 60}, {Skewed(), 60},                {Fibonacci(), 60}};
  int outcomes[5] = {};
  for (const auto& [source, rounds] : sources) {
    const Bytes stream = Encoded(source);
    for (int round = 0; round < rounds; ++round) {
      Bytes damaged = stream;
      const int changes = 1 + static_cast<int>(random.Below(4));
      for (int k = 0; k < changes; ++k) {
        // Most damage goes into the header, the table and the code section, where it changes the tree.
        const std::uint32_t span = random.Below(2) ? 64 : static_cast<std::uint32_t>(damaged.size());
        damaged[4 + random.Below(std::min<std::uint32_t>(span, static_cast<std::uint32_t>(damaged.size() - 4)))] =
            static_cast<std::uint8_t>(random.Next());
      }
      if (random.Below(4) == 0) damaged.resize(4 + random.Below(static_cast<std::uint32_t>(damaged.size() - 4)));
      const DecodeRun run = RunDecoder(damaged);
      const codecref::Decoded reference = codecref::Decode(damaged);
      ASSERT_EQ(codecref::Name(run.outcome), codecref::Name(reference.outcome)) << "round " << round;
      ASSERT_TRUE(run.bytes == reference.bytes) << "round " << round;
      ++outcomes[static_cast<int>(run.outcome)];
    }
  }
  // The damage reached every way out of the decoder.
  for (Outcome o : {Outcome::Decoded, Outcome::BadChecksum, Outcome::Range}) {
    EXPECT_GT(outcomes[static_cast<int>(o)], 0) << codecref::Name(o);
  }
}

// Large data sections are decoded from two places at once where the machine allows it, the halves
// joined where they fall into step. Damage around the middle, cuts, and length fields that put the
// second half elsewhere must still give exactly what the bit walk gives.
TEST(DecodeByte, DamagedLargeStreamsDecodeAsTheBitWalkDoes) {
  Random random(17);
  const Bytes source = Prefix(ProgramLike(), 700000);
  const Bytes stream = Encoded(source);
  ASSERT_GT(stream.size(), 400000u);
  const std::uint32_t n = static_cast<std::uint32_t>(source.size());
  const std::uint32_t lengths[] = {n, n - 1, n + 1, n / 2, n * 2, 9 * static_cast<std::uint32_t>(stream.size())};
  int checksumErrors = 0;
  for (int round = 0; round < 60; ++round) {
    Bytes damaged = stream;
    const std::uint32_t length = lengths[random.Below(6)];
    for (int k = 0; k < 4; ++k) damaged[5 + k] = static_cast<std::uint8_t>(length >> (8 * k));
    const std::uint32_t middle = static_cast<std::uint32_t>(damaged.size() / 2);
    for (int k = static_cast<int>(random.Below(3)); k > 0; --k) {
      const std::uint32_t at = random.Below(2) ? middle - 2048 + random.Below(4096)
                                               : 1024 + random.Below(static_cast<std::uint32_t>(damaged.size() - 1024));
      damaged[at] = static_cast<std::uint8_t>(random.Next());
    }
    if (random.Below(3) == 0) damaged.resize(middle - 8192 + random.Below(static_cast<std::uint32_t>(damaged.size()) - middle + 8192));
    const DecodeRun run = RunDecoder(damaged);
    const codecref::Decoded reference = codecref::Decode(damaged);
    ASSERT_EQ(codecref::Name(run.outcome), codecref::Name(reference.outcome)) << "round " << round;
    ASSERT_TRUE(run.bytes == reference.bytes) << "round " << round;
    if (run.outcome == Outcome::BadChecksum) ++checksumErrors;
  }
  EXPECT_GT(checksumErrors, 0);
  // And the undamaged stream, whose halves do fall into step.
  const DecodeRun whole = RunDecoder(stream);
  ASSERT_EQ(whole.outcome, Outcome::Decoded);
  EXPECT_TRUE(whole.bytes == source);
}

// The file forms.
class CodecFiles : public testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(CodecFiles, CompressThenUncompressReproducesTheFileOverALongerDestination) {
  const Bytes original = Skewed();
  const std::string source = dir_.File("source.bin");
  const std::string packed = dir_.File("packed.dat");
  const std::string expanded = dir_.File("expanded.bin");
  WriteBytes(source, original);
  WriteBytes(packed, Bytes(original.size() * 2, 0xEE));
  WriteBytes(expanded, Bytes(original.size() * 2, 0xEE));

  clsHuffman codec;
  codec.CompressFile(source, packed);
  EXPECT_EQ(ReadBytes(packed), Encoded(original));
  codec.UncompressFile(packed, expanded);
  EXPECT_EQ(ReadBytes(expanded), original);
}

TEST_F(CodecFiles, MissingSourceDoesNothing) {
  const std::string dest = dir_.File("dest.dat");
  WriteBytes(dest, B("old"));
  clsHuffman().CompressFile(dir_.File("missing.bin"), dest);
  clsHuffman().UncompressFile(dir_.File("missing.dat"), dest);
  EXPECT_EQ(ReadBytes(dest), B("old"));
  clsHuffman().CompressFile(dir_.File("missing.bin"), dir_.File("new.dat"));
  EXPECT_FALSE(std::filesystem::exists(dir_.File("new.dat")));
}

TEST_F(CodecFiles, EmptySourceIsEmptyInput) {
  const std::string source = dir_.File("empty.bin");
  const std::string packed = dir_.File("empty.dat");
  WriteBytes(source, {});
  clsHuffman().CompressFile(source, packed);
  EXPECT_EQ(ReadBytes(packed), B("HE0\r"));
  const std::string expanded = dir_.File("expanded.bin");
  WriteBytes(expanded, B("old contents"));
  clsHuffman().UncompressFile(packed, expanded);
  EXPECT_EQ(ReadBytes(expanded), Bytes());
}

TEST_F(CodecFiles, DecodingErrorLeavesTheDestinationAlone) {
  const std::string source = dir_.File("plain.txt");
  const std::string dest = dir_.File("dest.bin");
  WriteBytes(source, B("not a stream"));
  WriteBytes(dest, B("old contents"));
  try {
    clsHuffman().UncompressFile(source, dest);
    FAIL() << "no error";
  } catch (const codec::HuffmanError& error) {
    EXPECT_EQ(error.Source(), "HuffmanDecode()");
  }
  EXPECT_EQ(ReadBytes(dest), B("old contents"));
  // An empty file is no stream either.
  WriteBytes(source, {});
  EXPECT_THROW(clsHuffman().UncompressFile(source, dest), codec::HuffmanError);
  EXPECT_EQ(ReadBytes(dest), B("old contents"));
}

TEST_F(CodecFiles, UnwritableDestinationIsAFileError) {
  const std::string source = dir_.File("source.bin");
  WriteBytes(source, B("abc"));
  try {
    clsHuffman().CompressFile(source, dir_.File("no such folder/dest.dat"));
    FAIL() << "no error";
  } catch (const codec::HuffmanError& error) {
    EXPECT_EQ(error.Number(), codec::kFileAccessError);
    EXPECT_EQ(error.Source(), "clsHuffman.CompressFile()");
  }
}

// The string forms: one character per byte, code page 1251 text included.
TEST(CodecStrings, EmptyStringIsTheStoredStreamOfEmptyInput) {
  std::string text;
  clsHuffman().EncodeString(text);
  EXPECT_EQ(text, "HE0\r");
  clsHuffman().DecodeString(text);
  EXPECT_EQ(text, "");
}

TEST(CodecStrings, RoundTripKeepsEveryByte) {
  const char bytes[] = "\xD3\xF1\xF2\xE0\xED\xEE\xE2\xEA\xE0 \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xFB, setup\r\n\x00\xFF";
  const std::string original(bytes, sizeof bytes - 1);
  std::string text = original;
  clsHuffman().EncodeString(text);
  const Bytes stream = Encoded(B(original));
  EXPECT_EQ(text, std::string(stream.begin(), stream.end()));
  clsHuffman().DecodeString(text);
  EXPECT_EQ(text, original);
}

TEST(CodecStrings, FailedDecodeKeepsTheText) {
  std::string text = "HE3\r\x01";
  EXPECT_THROW(clsHuffman().DecodeString(text), codec::HuffmanError);
  EXPECT_EQ(text, "HE3\r\x01");
}

}  // namespace
