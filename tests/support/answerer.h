// A second thread that answers what the test's own thread shows, such as the message box a handler
// opens while the test's thread runs it. Win32.
#pragma once

#include <windows.h>

#include <atomic>
#include <thread>
#include <utility>

namespace testsupport {

// The UI driver waits after each action until the window's thread takes sent messages again, and the
// window of a box this thread opened is this thread's. A plain join, after the handler has returned,
// would leave the answering thread in that wait until its limit (a minute): Join goes on taking the
// sent messages meanwhile. Posted messages stay queued for the test.
class Answerer {
 public:
  template <class Work>
  explicit Answerer(Work work) : thread_([this, work = std::move(work)]() mutable {
    work();
    done_ = true;
  }) {}
  ~Answerer() {
    if (thread_.joinable()) Join();
  }
  Answerer(const Answerer&) = delete;
  Answerer& operator=(const Answerer&) = delete;

  void Join() {
    while (!done_) {
      MSG msg;
      PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
      Sleep(1);
    }
    thread_.join();
  }

 private:
  std::atomic<bool> done_{false};  // before thread_: set up before the thread starts
  std::thread thread_;
};

}  // namespace testsupport
