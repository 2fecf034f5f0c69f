// The benchmark's cases, one source for both mains (Google Benchmark natively, the timing main in the
// Windows build): each case is one operation of one codec over one input set. Portable.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "corpus.h"

namespace bench {

struct CaseInfo {
  std::string name;             // "<set>/<operation>/<implementation>", e.g. "files/encode/clsHuffman"
  std::string set;              // files, big64, tree256
  std::string operation;        // encode, decode, copy
  std::string implementation;   // clsHuffman, zlib, memcpy
  std::int64_t bytesPerRun = 0; // uncompressed bytes one run handles, for MB/s
  std::int64_t callsPerRun = 0; // codec calls in one run, for the time per call
};

// A run is one pass over the whole set. Prepare() makes the run's inputs outside the timed region (the
// codec replaces the caller's array, so each run needs fresh copies); Run() is the part that is timed.
// Buffers are made on the first Prepare() and freed by Release(), so that only the case being measured
// holds its working memory (a 32-bit process has little address space to spare).
class Case {
 public:
  explicit Case(CaseInfo info) : info_(std::move(info)) {}
  virtual ~Case() = default;
  Case(const Case&) = delete;
  Case& operator=(const Case&) = delete;

  const CaseInfo& Info() const { return info_; }
  virtual void Prepare() = 0;
  virtual void Run() = 0;
  virtual void Release() = 0;

 private:
  CaseInfo info_;
};

// The cases over the corpus, which must outlive them, in the order they are reported.
std::vector<std::unique_ptr<Case>> MakeCases(const Corpus& corpus);

}  // namespace bench
