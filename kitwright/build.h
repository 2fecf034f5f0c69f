// The pack build: turns what the author collected (company, program, files, libraries, registry
// items) into a pack directory beside the pack creator, and reports the stages it reached. Portable:
// every file operation goes through fsys::FileSystem, every text and path is in the ANSI code page,
// and nothing here knows of windows, so the wizard's last step and a command line share it.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "fsys/filesystem.h"
#include "packformat/rules.h"

namespace kitwright {

// What the build reads. Texts and paths in the ANSI code page.
struct BuildInput {
  std::string company;
  std::string program;
  std::vector<std::string> files;          // full paths in list order, the executable first; "" passed over
  std::vector<std::string> libraries;      // full paths; each is one of `files` too; "" passed over
  std::vector<std::string> registryItems;  // type/hive/path/name/value, written unchanged; "" passed over
  std::string programFolder;               // the pack creator's own folder, no trailing "\"
  // Where the pack directory is made, no trailing "\"; empty: programFolder, as the wizard has it
  // (the command line builds into a folder it is told, and takes the programs from programFolder).
  std::string packFolder;
};

// The fractions the pack directory's number is drawn from: 0 <= Fraction() < 1.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual double Fraction() = 0;
};

// The generator the programs use, seeded once (the wizard seeds it from the clock).
class SeededRandom : public RandomSource {
 public:
  explicit SeededRandom(std::uint32_t seed) : engine_(seed) {}
  double Fraction() override { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }

 private:
  std::mt19937 engine_;
};

// The stages the build reports, in the order it can reach them. Each has its report label and text
// (StageLabel, StageText); a front end shows a stage's text when the build has reached it.
enum class Stage {
  DirectoryCreated,    // the pack directory and its data folder exist
  ReadMeCopied,        // a read.me (any letter case) is among the files and is at the top as Read.Me
  LicenceCopied,       // a licence.txt (any letter case) is among the files and is at the top as licence.txt
  ReadMeNotCopied,     // there is a read.me, but its copy at the top could not be made
  LicenceNotCopied,    // there is a licence.txt, but its copy at the top could not be made
  FilesCopied,         // the first pass: every file copied into data
  FilesPacked,         // the second pass: every file packed into data\<baseName>.dat
  DeployWritten,
  RegistryWritten,
  LibrariesWritten,
  InstallerCopied,     // install.exe copied from the program's own folder
  InstallerNotCopied,  // it was not: the pack has no installer
  ReadMeMissing,       // no read.me among the files
  LicenceMissing,      // no licence.txt among the files
  AuxrunnerCopied,     // auxrunner.exe copied from the program's own folder
  AuxrunnerNotCopied,  // it was not; it does not belong to this kit and the pack works without it
  Ready,               // the four closing lines: done, where the pack is (PackDirText), good day
};

// The name of the report label that shows a stage ("Label4"); the closing stage shows "Label14".
const char* StageLabel(Stage stage);
// The label's text, UTF-8.
const char* StageText(Stage stage);

// The closing stage shows four lines: StageText(Stage::Ready) in Label14, then these in Label16, Label17
// and Label15. Label17 reads ">" followed by the pack directory: PackDirText.
extern const char kWhereText[];     // Label16
extern const char kGoodDayText[];   // Label15
std::string PackDirText(const std::string& packDir);  // Label17, in the encoding `packDir` is given in

// Why a build stopped. The build checks everything it can before it writes anything; what fails once
// it has begun to write stops it there, and what it has written stays.
// The first five are the pack's rules (packformat/rules.h): the stop's `finding` says which was broken.
enum class StopReason {
  Company,           // names[0]: the company name (packformat::CheckPackName)
  Program,           // names[0]: the program name (packformat::CheckPackName)
  FileName,          // names[0]: a file's path (packformat::CheckFilePath); none at all: no names
  RegistryItem,      // names[0]: a registry item, names[1]: the finding's part (packformat::CheckRegistryItem)
  LibraryName,       // names[0]: a library's path (packformat::CheckFilePath)
  SameBaseName,      // names[0], names[1]: two files that would share data\<baseName>.dat
  TooManyFiles,      // names[0]: the number of files
  TooManyRegistry,   // names[0]: the number of registry items
  TooManyLibraries,  // names[0]: the number of libraries
  DescriptionTooLong,  // names[0]: the description file, names[1]: its length
  SourceMissing,     // names[0]: a file that does not exist or is a folder
  DirectoryExists,   // names[0]: the last pack directory tried; every number drawn was taken
  CannotCreate,      // names[0]: a folder that could not be created
  CannotRead,        // names[0]: a file that could not be read
  TooLarge,          // names[0]: a file too large for the codec
  CannotPack,        // names[0]: the file, names[1]: the codec's description
  CannotWrite,       // names[0]: a file of the pack that could not be written
  NotAnsi,           // names[0]: a text the ANSI code page cannot hold (found by the front end)
};

struct BuildStop {
  StopReason reason;
  std::vector<std::string> names;  // the files, folders or texts at fault, ANSI
  packformat::Fault fault = packformat::Fault::Terminator;  // for the stops of the pack's rules
};

// The message of a stop, UTF-8; `names` are the stop's names as the front end shows them (converted
// from ANSI to its own encoding).
std::string StopText(const BuildStop& stop, const std::vector<std::string>& names);

struct BuildResult {
  std::string packDir;       // D; empty when the build stopped before creating it
  std::vector<Stage> stages;  // the stages reached, in order
  bool stopped = false;
  BuildStop stop{StopReason::Company, {}};  // when stopped
};

// Limits the build checks before writing: the installer reads at most 253 files, 255 registry values
// and 255 libraries; each description file must stay searchable (packformat::Searchable).
// The pack directory's number is drawn again while the directory exists, at most this many times.
constexpr int kMaxDraws = 1000;

// Builds the pack in programFolder (or packFolder) + "\" + company + "_" + program + "_" + N,
// N = round(r * 10000) with halves to even, r drawn from `random`.
//
// Order of the work: pack directory and data folder; the first pass copies every file into data under
// its own name (failing if that exists, result not looked at) and puts read.me and licence.txt at the
// top level too; the second pass reads every file, encodes it with clsHuffman::EncodeByte, writes
// data\<baseName>.dat (a new file, where a copy named so gives way to it) and deletes the copy of the
// first pass; deploy.ini, registry.ini and libraries.ini through the description writer;
// install.exe and auxrunner.exe from programFolder.
//
// Before anything is written every input is held to the pack's rules (packformat/rules.h), so that a
// pack built is one the pack check passes and the installer installs: the first that breaks one stops
// the build, named. A path listed a second time (letter case aside) adds nothing: the library step
// appends every library to the file list, so a library dropped on both steps is packed once.
BuildResult Build(const BuildInput& input, fsys::FileSystem& files, RandomSource& random);

// N for a fraction: r * 10000 rounded to the nearest whole number, halves to the even one.
int PackNumber(double fraction);

}  // namespace kitwright
