// Step 5, `Main5`. Win32.
#include "kitwright/Main5.h"

#include <windows.h>

#include <memory>

#include "kitwright/app.h"
#include "kitwright/look.h"

namespace kitwright {

namespace {

using forms::Kind;
using forms::kNoColour;
using forms::kTransparent;

const forms::Font kWaitFont = {"MS Sans Serif", 12.0f, true};
const forms::Font kMakingFont = {"MS Sans Serif", 9.75f, true};
const forms::Font kReportFont = {"MS Sans Serif", 8.25f, true};
constexpr unsigned kReport = kTransparent | forms::kHidden;

// The report labels get their texts from the build's stages when they are revealed (StageText); the
// pairs Label11/Label12 and Label13/Label19 share a place, and exactly one of each is shown. The pack
// directory's path in Label17 is cut in its middle where it is too long for the line, so its own name
// stays in sight.
const forms::ControlSpec kControls[] = {
  // name           kind                 text             left  top   width height  look
  {"Label1",        Kind::Label,         "Шаг 5 из 5: ",  { 120,  120, 5295,  375}, kTransparent, &kHeadingFont},
  {"Line1",         Kind::Line,          "",              {   0,  480, 5640,    0}},
  {"Label2",        Kind::Label,         "Ждите...",      { 120,  600, 5295,  375}, kTransparent, &kWaitFont},
  {"Label3",        Kind::Label,         "Создание:",     { 120,  960, 5295,  255}, kTransparent, &kMakingFont},
  {"Label4",        Kind::Label,         "",              { 120, 1320, 5295,  255}, kReport, &kReportFont},
  {"Label5",        Kind::Label,         "",              { 120, 1560, 5295,  255}, kReport, &kReportFont},
  {"Label6",        Kind::Label,         "",              { 120, 1800, 5295,  255}, kReport, &kReportFont},
  {"Label7",        Kind::Label,         "",              { 120, 2040, 5295,  255}, kReport, &kReportFont},
  {"Label8",        Kind::Label,         "",              { 120, 2280, 5295,  255}, kReport, &kReportFont},
  {"Label9",        Kind::Label,         "",              { 120, 2520, 5295,  255}, kReport, &kReportFont},
  {"Label10",       Kind::Label,         "",              { 120, 2760, 5295,  255}, kReport, &kReportFont},
  {"Label11",       Kind::Label,         "",              { 120, 3000, 5295,  255}, kReport, &kReportFont},
  {"Label12",       Kind::Label,         "",              { 120, 3000, 5295,  255}, kReport, &kReportFont},
  {"Label13",       Kind::Label,         "",              { 120, 3240, 5295,  255}, kReport, &kReportFont},
  {"Label19",       Kind::Label,         "",              { 120, 3240, 5295,  255}, kReport, &kReportFont},
  {"Label18",       Kind::Label,         "",              { 120, 3480, 5295,  255}, kReport, &kReportFont},
  {"Label14",       Kind::Label,         "",              { 120, 3720, 5295,  255}, kReport, &kReportFont},
  {"Label16",       Kind::Label,         "",              { 120, 3960, 5295,  255}, kReport, &kReportFont},
  {"Label17",       Kind::Label,         "",              { 120, 4200, 5295,  255}, kReport | forms::kPathEllipsis, &kReportFont},
  {"Label15",       Kind::Label,         "",              { 120, 4440, 5295,  255}, kReport, &kReportFont},
  {"Command1",      Kind::CommandButton, "Завершить",     { 120, 5040, 5415, 1455}, kButton, &kButtonFont, kNoColour, kButtonBack},
  // The text buffer of the description files. The build assembles each file as a text in memory
  // instead, so the box stays empty and is never shown.
  {"RichTextBox1",  Kind::RichText,      "",              {2400,    0, 2295,  855}, forms::kHidden | forms::kMultiLine},
};

// The clock the pack numbers are seeded from: milliseconds since midnight.
std::uint32_t ClockSeed() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return ((now.wHour * 60u + now.wMinute) * 60u + now.wSecond) * 1000u + now.wMilliseconds;
}

// A text of the wizard in the ANSI code page; false when it holds a character the code page lacks
// (a file name of another script): the build could not name that file to the system.
bool ToAnsi(const std::string& utf8, std::string& ansi) {
  const std::optional<std::string> exact = text::Utf8ToAnsiExact(utf8);
  ansi = exact.value_or(text::Utf8ToAnsi(utf8));
  return exact.has_value();
}

}  // namespace

// The outer size the window pins itself to: its client area with the frame the other steps have.
const forms::FormSpec& Main5Spec() {
  static const forms::FormSpec form =
      WizardForm("Main5", 5670, 6555, 5790, 7065, kControls, sizeof kControls / sizeof kControls[0]);
  return form;
}

Main5::Main5(App& app) : forms::Form(Main5Spec()), app_(app) {
  OnClick("Command1", [this] { Command1_Click(); });
}

void Main5::Reveal(const char* name, const std::string& text) {
  forms::Label& shown = label(name);
  shown.SetText(text);
  shown.SetVisible(true);
}

void Main5::Load() {
  std::unique_ptr<RandomSource> clock;
  RandomSource* random = app_.random();
  if (random == nullptr) {
    clock = std::make_unique<SeededRandom>(ClockSeed());
    random = clock.get();
  }
  // Unlike the steps before it, step 5 opens above the previous window (and to its right).
  Move(app_.main4().Left() + kStepOffset, app_.main4().Top() - kStepOffset);

  BuildInput input;
  input.programFolder = app_.folder();
  std::string foreign;  // the first text the ANSI code page cannot hold
  const auto ansi = [&foreign](const std::string& utf8) {
    std::string text;
    if (!ToAnsi(utf8, text) && foreign.empty()) foreign = utf8;
    return text;
  };
  const auto ansiAll = [&ansi](const std::vector<std::string>& items) {
    std::vector<std::string> texts;
    for (const std::string& item : items) texts.push_back(ansi(item));
    return texts;
  };
  input.company = ansi(app_.main1().company());
  input.program = ansi(app_.main1().program());
  input.files = ansiAll(app_.main2().paths());
  input.libraries = ansiAll(app_.main3().paths());
  input.registryItems = ansiAll(app_.main4().registryItems());
  if (!foreign.empty()) {
    result_.stopped = true;
    result_.stop = {StopReason::NotAnsi, {foreign}};
    forms::MsgBox(nullptr, StopText(result_.stop, {foreign}), forms::MsgIcon::Exclamation);
    return;
  }

  result_ = Build(input, app_.files(), *random);

  for (const Stage stage : result_.stages) {
    if (stage == Stage::Ready) {
      Reveal("Label14", StageText(Stage::Ready));
      Reveal("Label16", kWhereText);
      Reveal("Label17", forms::AnsiToUtf8(PackDirText(result_.packDir)));
      Reveal("Label15", kGoodDayText);
    } else {
      Reveal(StageLabel(stage), StageText(stage));
    }
  }
  if (result_.stopped) {
    std::vector<std::string> names;
    for (const std::string& name : result_.stop.names) names.push_back(forms::AnsiToUtf8(name));
    forms::MsgBox(nullptr, StopText(result_.stop, names), forms::MsgIcon::Exclamation);
  }
}

void Main5::Command1_Click() { app_.End(); }

}  // namespace kitwright
