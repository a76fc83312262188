// One program instance running its whole loop in a thread on a headless window, counted pass
// by pass, and ended as its user would end it: by closing the window.
#pragma once

#include <atomic>
#include <thread>
#include <utility>

#include "core/frame.h"
#include "platform/headless/headless_window.h"
#include "support/wait_until.h"

namespace chat::testing {

class ProgramThread {
 public:
  explicit ProgramThread(HeadlessWindow& window) : window_(window) {}
  ProgramThread(const ProgramThread&) = delete;
  ProgramThread& operator=(const ProgramThread&) = delete;
  ~ProgramThread() { Stop(); }

  // Runs the program on `frame`, which must outlive the thread; returns after its first pass.
  void Start(Frame& frame, Program program) {
    program_ = std::move(program);
    program_.networkStep = [this,
                            step = program_.networkStep](std::span<const SocketInterest> answer) {
      step(answer);
      ++passes_;
    };
    thread_ = std::thread([this, &frame] {
      exitCode_ = RunProgram(frame, program_);
      ended_ = true;
    });
    WaitUntil([this] { return passes_ > 0; });
  }

  // Waits until the program has run `count` more passes (or ended): anything that reached it
  // before the call has then been handled.
  void Settle(int count) {
    const int target = passes_ + count;
    WaitUntil([&] { return passes_ >= target || ended_; });
  }

  bool Ended() const { return ended_; }
  // Waits for the program to end by itself; its exit code, or -1 when it did not end.
  int WaitEnded() {
    if (!WaitUntil([this] { return ended_.load(); })) return -1;
    thread_.join();
    return exitCode_;
  }
  // Ends the program as its user would, when it still runs.
  void Stop() {
    if (!thread_.joinable()) return;
    if (!ended_) window_.RequestClose();
    thread_.join();
  }

 private:
  HeadlessWindow& window_;
  Program program_;
  std::thread thread_;
  std::atomic<int> passes_{0};
  std::atomic<bool> ended_{false};
  int exitCode_ = -1;
};

}  // namespace chat::testing
