// The machine's clock on Windows: the multimedia timer at 1 ms resolution, so that the pacer's
// short sleeps are as long as asked (the default tick is about 15.6 ms), and the local time.
#include <windows.h>
// After windows.h, which it builds on.
#include <mmsystem.h>

#include "platform/clock.h"

namespace chat {
namespace {

// Raises the system timer's resolution for the life of the process; Windows restores it
// when the process ends.
void FineTimerOnce() {
  static const bool raised = timeBeginPeriod(1) == TIMERR_NOERROR;
  (void)raised;
}

}  // namespace

Clock RealClock() {
  FineTimerOnce();
  Clock clock;
  clock.tickCount = [] { return static_cast<uint32_t>(timeGetTime()); };
  clock.sleep = [](uint32_t ms) { Sleep(ms); };
  clock.timeOfDay = [] {
    SYSTEMTIME local{};
    GetLocalTime(&local);
    return TimeOfDay{local.wHour, local.wMinute, local.wSecond};
  };
  return clock;
}

}  // namespace chat
