// The compression tool's window. Win32.
#include "squeezer/Form1.h"

#include <windows.h>

#include <cstdint>
#include <new>
#include <vector>

#include "codec/huffman.h"
#include "squeezer/files.h"
#include "squeezer/report.h"

namespace squeezer {

namespace {

using forms::Kind;
using forms::kAutoSize;
using forms::kTransparent;

constexpr unsigned kCaption = kTransparent | kAutoSize;
const forms::Font kCaptionFont = {"MS Sans Serif", 8.25f, true};

// Controls of Form1. Places in twips; the statistics labels are placed inside Frame1.
const forms::ControlSpec kForm1Controls[] = {
  // name         kind                text                  left  top   width height  look
  {"Label1(0)",   Kind::Label,        "Source file:",       { 120,  120,    0,    0}, kCaption},
  {"Text1(0)",    Kind::TextBox,      "C:\\Tesk.txt",       { 120,  360, 4215,  375}},
  {"Label1(1)",   Kind::Label,        "Destination file:",  { 120,  840,    0,    0}, kCaption},
  {"Text1(1)",    Kind::TextBox,      "C:\\Tesk.huf",       { 120, 1080, 4215,  375}},
  {"Frame1",      Kind::Frame,        "Information",        { 120, 1680, 4215, 1575}},
  {"Label1(2)",   Kind::Label,        "Source size:",       { 240,  315,    0,    0}, kCaption, &kCaptionFont, forms::kNoColour, forms::kNoColour, "Frame1"},
  {"Label1(3)",   Kind::Label,        "Destination size:",  { 240,  615,    0,    0}, kCaption, &kCaptionFont, forms::kNoColour, forms::kNoColour, "Frame1"},
  {"Label1(4)",   Kind::Label,        "Ratio:",             { 240,  900,    0,    0}, kCaption, &kCaptionFont, forms::kNoColour, forms::kNoColour, "Frame1"},
  {"Label1(5)",   Kind::Label,        "Time spent:",        { 240, 1200,    0,    0}, kCaption, &kCaptionFont, forms::kNoColour, forms::kNoColour, "Frame1"},
  {"Label2(0)",   Kind::Label,        "<unknown>",          {1920,  315,    0,    0}, kCaption, nullptr, forms::kNoColour, forms::kNoColour, "Frame1"},
  {"Label2(1)",   Kind::Label,        "<unknown>",          {1920,  615,    0,    0}, kCaption, nullptr, forms::kNoColour, forms::kNoColour, "Frame1"},
  {"Label2(2)",   Kind::Label,        "<unknown>",          {1920,  900,    0,    0}, kCaption, nullptr, forms::kNoColour, forms::kNoColour, "Frame1"},
  {"Label2(3)",   Kind::Label,        "<unknown>",          {1920, 1200,    0,    0}, kCaption, nullptr, forms::kNoColour, forms::kNoColour, "Frame1"},
  {"Command1",    Kind::CommandButton, "Compress",          { 840, 3480, 1335,  375}},
  {"Command2",    Kind::CommandButton, "Decompress",        {2280, 3480, 1335,  375}},
};

// The clock the codec is timed with: the time of day in single precision.
float Now() {
  SYSTEMTIME time{};
  GetLocalTime(&time);
  return SecondsSinceMidnight(time.wHour, time.wMinute, time.wSecond, time.wMilliseconds);
}

// The decimal separator of the user's number format.
std::string DecimalSeparator() {
  wchar_t separator[8] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) == 0) return ".";
  return forms::Narrow(separator);
}

}  // namespace

const forms::FormSpec kForm1 = {
    "Form1", "Squeezer", 4455, 3975,
    forms::Border::FixedDialog, /*minButton=*/false, /*maxButton=*/false, /*taskbar=*/false,
    forms::StartPosition::CentreOwner, 0, 0, forms::kNoColour, /*icon=*/1,
    kForm1Controls, sizeof kForm1Controls / sizeof kForm1Controls[0],
};

Form1::Form1() : forms::Form(kForm1) {
  OnClick("Command1", [this] { Command1_Click(); });
  OnClick("Command2", [this] { Command2_Click(); });
}

void Form1::Command1_Click() { Run(Direction::Compress); }

void Form1::Command2_Click() { Run(Direction::Decompress); }

void Form1::Run(Direction direction) {
  const bool compress = direction == Direction::Compress;
  const std::string source = textBox(compress ? "Text1(0)" : "Text1(1)").Text();
  // Decompress writes beside the original, so that the source of an earlier Compress is never overwritten.
  const std::string target = compress ? textBox("Text1(1)").Text() : textBox("Text1(0)").Text() + ".bak";

  std::string error;
  SourceFile file;
  if (!file.Open(source, error)) return Fail(error);
  const std::int32_t length = file.Length();
  // Compress shows the source's size once the file is open, Decompress once it has been read: a read
  // that fails leaves the label as each did before.
  if (compress) label("Label2(0)").SetText(SizeText(length));
  std::vector<std::uint8_t> buffer;
  if (!file.Read(buffer, error)) return Fail(error);
  if (!compress) label("Label2(0)").SetText(SizeText(length));
  // An empty file has no ratio to show. Expanding one needs no check here: it is no stream, and the
  // decoder says so.
  if (compress && length == 0) return Fail(FileErrorText(FileStep::Empty, source, ""));

  // Only the codec is timed, not the reading or writing of files.
  const float started = Now();
  try {
    clsHuffman codec;
    if (compress) {
      codec.EncodeByte(buffer, length);
    } else {
      codec.DecodeByte(buffer, length);
    }
  } catch (const codec::HuffmanError& codecError) {
    return Fail(codecError.Description());
  } catch (const std::bad_alloc&) {
    return Fail(kNoMemoryText);
  }
  label("Label2(3)").SetText(TimeText(ElapsedSeconds(started, Now()), DecimalSeparator()));
  const auto resultLength = static_cast<std::int32_t>(buffer.size());
  label("Label2(1)").SetText(SizeText(resultLength));
  label("Label2(2)").SetText(RatioText(resultLength, length));

  // Written only now that the codec has returned and every label is set: a failed run leaves an
  // existing output file as it was.
  if (!WriteWholeFile(target, buffer, error)) return Fail(error);
  forms::MsgBox(this, kSuccessText, forms::MsgIcon::Information);
}

void Form1::Fail(const std::string& description) {
  forms::MsgBox(this, FailureText(description), forms::MsgIcon::Exclamation);
}

}  // namespace squeezer
