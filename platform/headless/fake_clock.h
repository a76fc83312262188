// A clock for tests: its tick count moves only when told to or when the program sleeps, and
// its time of day is whatever the test sets. Thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/clock.h"

namespace chat {

class FakeClock {
 public:
  explicit FakeClock(uint32_t ticks = 0, TimeOfDay time = {});
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  // The Clock a program is given. Its functions refer to this FakeClock, which must outlive
  // every copy of it.
  Clock AsClock();

  uint32_t Ticks() const;
  void SetTicks(uint32_t ticks);
  // Moves the tick count on, wrapping modulo 2^32.
  void Advance(uint32_t ms);
  // Every reading of the tick count by the program moves it on by `ms` afterwards, as if
  // the program's work took that long between readings; 0 (the default) turns it off.
  void SetAdvancePerRead(uint32_t ms);
  int TickReads() const;

  TimeOfDay Time() const;
  void SetTime(TimeOfDay time);

  // Every sleep the program asked for, in order; each one also advances the tick count.
  std::vector<uint32_t> Sleeps() const;
  void ClearSleeps();
  // Called after each sleep has been recorded, outside the lock: a threaded test can yield
  // or really sleep there so that a program's loop does not spin.
  void SetSleepHook(std::function<void(uint32_t ms)> hook);

 private:
  uint32_t ReadTicks();
  void Sleep(uint32_t ms);

  mutable std::mutex mutex_;
  uint32_t ticks_;
  uint32_t advancePerRead_ = 0;
  int tickReads_ = 0;
  TimeOfDay time_;
  std::vector<uint32_t> sleeps_;
  std::function<void(uint32_t)> sleepHook_;
};

}  // namespace chat
