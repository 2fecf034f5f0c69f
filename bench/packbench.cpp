// The pack build's benchmark. Portable.
#include "packbench.h"

#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>

#include "codec/huffman.h"
#include "packformat/description.h"

namespace bench {

namespace fs = std::filesystem;

namespace {

// Folds only the ASCII letters A to Z, whatever the locale; other bytes pass unchanged.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

PackBench::PackBench(const std::string& payloadDir, const fs::path& work, fsys::FileSystem& files, SeamPath seam,
                     CopyCall copy)
    : work_(fs::absolute(work)), kit_(work_ / "kit"), copies_(work_ / "copies"), files_(files), copy_(std::move(copy)) {
  std::ifstream list(payloadDir + "/files.lst");
  if (!list) throw std::runtime_error("no " + payloadDir + "/files.lst: run scripts/make_payload.sh");
  std::set<std::string> baseNames;
  std::string line;
  while (std::getline(list, line) && paths_.size() < static_cast<std::size_t>(packformat::kMaxFiles)) {
    const fs::path path = fs::absolute(fs::path(payloadDir) / "files" / line);
    const packformat::FileEntry entry = packformat::SplitName(path.filename().string());
    // The first file listed under a base name wins; a later one is skipped before it is read and
    // uses up none of the kMaxFiles places.
    if (entry.baseName.empty() || !baseNames.insert(Lower(entry.baseName)).second) continue;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    Bytes content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    bytes_ += static_cast<std::int64_t>(content.size());
    paths_.push_back(path);
    contents_.push_back(std::move(content));
  }
  // Comes after the payload is read, so an unreadable file throws with the old work folder still
  // in place.
  fs::remove_all(work_);
  fs::create_directories(kit_);
  // The installer every pack carries: one of the payload's programs stands in for it.
  fs::copy_file(paths_.front(), kit_ / "install.exe");
  input_.company = "Acme";
  input_.program = "Writer";
  input_.programFolder = seam(kit_);
  for (const fs::path& path : paths_) input_.files.push_back(seam(path));
}

PackBench::~PackBench() {
  std::error_code ec;
  // The error_code form does not throw on a file system error; an exception leaving a destructor
  // would end the program.
  fs::remove_all(work_, ec);
}

void PackBench::PrepareBuild() {
  for (const auto& entry : fs::directory_iterator(kit_)) {
    // Only folders go: install.exe lies beside them and the next build needs it.
    if (entry.is_directory()) fs::remove_all(entry.path());
  }
}

bool PackBench::RunBuild(std::string& error) {
  const kitwright::BuildResult result = kitwright::Build(input_, files_, random_);
  if (result.stopped) error = kitwright::StopText(result.stop, result.stop.names);
  return !result.stopped;
}

void PackBench::PrepareFloor() {
  // RunFloor encodes these buffers, so each run starts again from the untouched contents_.
  buffers_ = contents_;
  // Both mains' copy calls fail on an existing target, so copies of an earlier run would make
  // RunFloor throw.
  fs::remove_all(copies_);
  fs::create_directories(copies_);
}

// Works on what PrepareFloor left: before its first call buffers_ is empty and nothing would be
// encoded or copied.
void PackBench::RunFloor() {
  clsHuffman codec;
  for (std::size_t i = 0; i < buffers_.size(); ++i) {
    codec.EncodeByte(buffers_[i], static_cast<std::int32_t>(buffers_[i].size()));
    if (!copy_(paths_[i], copies_ / paths_[i].filename())) throw std::runtime_error("cannot copy " + paths_[i].string());
  }
}

}  // namespace bench
