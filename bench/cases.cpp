// The benchmark's cases over the corpus. Portable.
#include "cases.h"

#include <cstring>

#include "codecs.h"

namespace bench {
namespace {

CaseInfo Describe(const InputSet& set, const char* operation, const char* implementation) {
  CaseInfo info;
  info.set = set.name;
  info.operation = operation;
  info.implementation = implementation;
  info.name = info.set + "/" + info.operation + "/" + info.implementation;
  info.bytesPerRun = set.bytes;
  info.callsPerRun = static_cast<std::int64_t>(set.inputs.size());
  return info;
}

// clsHuffman works in place: each run gets fresh copies of its arrays, inputs or streams, and the codec
// replaces them with its output (allocating the output as every caller's call does).
class HuffmanCase : public Case {
 public:
  HuffmanCase(const InputSet& set, bool encode)
      : Case(Describe(set, encode ? "encode" : "decode", "clsHuffman")),
        sources_(encode ? set.inputs : set.huffman),
        encode_(encode) {}

  void Prepare() override {
    work_.resize(sources_.size());
    for (std::size_t i = 0; i < sources_.size(); ++i) work_[i].assign(sources_[i].begin(), sources_[i].end());
  }

  void Run() override {
    if (encode_) {
      for (Bytes& bytes : work_) HuffmanEncode(bytes);
    } else {
      for (Bytes& bytes : work_) HuffmanDecode(bytes);
    }
  }

  void Release() override { std::vector<Bytes>().swap(work_); }

 private:
  const std::vector<Bytes>& sources_;
  bool encode_;
  std::vector<Bytes> work_;
};

// zlib and memcpy write into output buffers sized (and touched) once, before the first run.
class OutputCase : public Case {
 public:
  OutputCase(CaseInfo info, const InputSet& set) : Case(std::move(info)), set_(set) {}

  void Prepare() override {
    if (!outputs_.empty()) return;
    outputs_.resize(set_.inputs.size());
    for (std::size_t i = 0; i < outputs_.size(); ++i) outputs_[i].assign(OutputSize(i), 0);
  }

  void Release() override { std::vector<Bytes>().swap(outputs_); }

 protected:
  virtual std::size_t OutputSize(std::size_t i) = 0;
  const InputSet& set_;
  std::vector<Bytes> outputs_;
};

class ZlibDeflateCase : public OutputCase {
 public:
  explicit ZlibDeflateCase(const InputSet& set) : OutputCase(Describe(set, "encode", "zlib"), set) {}

  void Run() override {
    for (std::size_t i = 0; i < outputs_.size(); ++i) {
      (void)deflater_.Deflate(set_.inputs[i].data(), set_.inputs[i].size(), outputs_[i].data(), outputs_[i].size());
    }
  }

 private:
  std::size_t OutputSize(std::size_t i) override { return deflater_.Bound(set_.inputs[i].size()); }
  ZlibHuffmanDeflater deflater_;
};

class ZlibInflateCase : public OutputCase {
 public:
  explicit ZlibInflateCase(const InputSet& set) : OutputCase(Describe(set, "decode", "zlib"), set) {}

  void Run() override {
    for (std::size_t i = 0; i < outputs_.size(); ++i) {
      (void)inflater_.Inflate(set_.zlib[i].data(), set_.zlib[i].size(), outputs_[i].data(), outputs_[i].size());
    }
  }

 private:
  std::size_t OutputSize(std::size_t i) override { return set_.inputs[i].size(); }
  ZlibInflater inflater_;
};

// The ceiling: moving the bytes once, what any codec's output costs at the least.
class MemcpyCase : public OutputCase {
 public:
  explicit MemcpyCase(const InputSet& set) : OutputCase(Describe(set, "copy", "memcpy"), set) {}

  void Run() override {
    for (std::size_t i = 0; i < outputs_.size(); ++i) {
      if (!set_.inputs[i].empty()) std::memcpy(outputs_[i].data(), set_.inputs[i].data(), set_.inputs[i].size());
    }
  }

 private:
  std::size_t OutputSize(std::size_t i) override { return set_.inputs[i].size(); }
};

}  // namespace

std::vector<std::unique_ptr<Case>> MakeCases(const Corpus& corpus) {
  std::vector<std::unique_ptr<Case>> cases;
  for (const InputSet& set : corpus.sets) {
    if (set.name == "tree256") {
      // Only the encoder builds a tree from counts; this set is there to show what that costs.
      cases.push_back(std::make_unique<HuffmanCase>(set, true));
      cases.push_back(std::make_unique<ZlibDeflateCase>(set));
      continue;
    }
    cases.push_back(std::make_unique<MemcpyCase>(set));
    cases.push_back(std::make_unique<HuffmanCase>(set, true));
    cases.push_back(std::make_unique<ZlibDeflateCase>(set));
    cases.push_back(std::make_unique<HuffmanCase>(set, false));
    cases.push_back(std::make_unique<ZlibInflateCase>(set));
  }
  return cases;
}

}  // namespace bench
