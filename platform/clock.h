// The clock seam: millisecond tick count, sleep and local time of day, passed in as a record
// so that pacing, time stamps and waits can run on a fake clock in tests.
#pragma once

#include <cstdint>
#include <functional>

namespace chat {

struct TimeOfDay {
  int hour = 0;    // 0 to 23
  int minute = 0;  // 0 to 59
  int second = 0;  // 0 to 59
};

struct Clock {
  std::function<uint32_t()> tickCount;     // milliseconds, wraps after about 49.7 days
  std::function<void(uint32_t ms)> sleep;  // blocks the calling thread
  std::function<TimeOfDay()> timeOfDay;    // local time
  // False for a clock whose time moves only when told: a wait for input could never end by
  // its ticks, so the loop sleeps on it instead, and tests see every wait as a sleep.
  bool realTime = true;
};

// The machine's own clock: a monotonic tick count, a real sleep and the local time of day.
Clock RealClock();

}  // namespace chat
