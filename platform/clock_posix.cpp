// The machine's clock over std::chrono and localtime_r.
#include <chrono>
#include <ctime>
#include <thread>

#include "platform/clock.h"

namespace chat {

// Ticks come from the steady clock, so setting the wall clock moves only the time of day.
Clock RealClock() {
  Clock clock;
  clock.tickCount = [] {
    using namespace std::chrono;
    // The cast keeps the low 32 bits, so the count wraps instead of overflowing.
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  };
  clock.sleep = [](uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  clock.timeOfDay = [] {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec};
  };
  return clock;
}

}  // namespace chat
