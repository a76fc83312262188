// The test clock: a tick count, a time of day and a record of sleeps under one mutex.
#include "platform/headless/fake_clock.h"

#include <utility>

namespace chat {

// Keeps the test's time in plain fields: the program reaches them through the Clock from AsClock,
// whose functions call ReadTicks, Sleep and Time, while the test sets and inspects the same fields
// directly. No call really waits. Each public call takes the lock once, so none of them may call
// another while holding it.
FakeClock::FakeClock(uint32_t ticks, TimeOfDay time) : ticks_(ticks), time_(time) {}

Clock FakeClock::AsClock() {
  Clock clock;
  clock.tickCount = [this] { return ReadTicks(); };
  clock.sleep = [this](uint32_t ms) { Sleep(ms); };
  clock.timeOfDay = [this] { return Time(); };
  clock.realTime = false;
  return clock;
}

uint32_t FakeClock::Ticks() const {
  std::lock_guard lock(mutex_);
  return ticks_;
}

void FakeClock::SetTicks(uint32_t ticks) {
  std::lock_guard lock(mutex_);
  ticks_ = ticks;
}

void FakeClock::Advance(uint32_t ms) {
  std::lock_guard lock(mutex_);
  ticks_ += ms;
}

void FakeClock::SetAdvancePerRead(uint32_t ms) {
  std::lock_guard lock(mutex_);
  advancePerRead_ = ms;
}

int FakeClock::TickReads() const {
  std::lock_guard lock(mutex_);
  return tickReads_;
}

TimeOfDay FakeClock::Time() const {
  std::lock_guard lock(mutex_);
  return time_;
}

void FakeClock::SetTime(TimeOfDay time) {
  std::lock_guard lock(mutex_);
  time_ = time;
}

std::vector<uint32_t> FakeClock::Sleeps() const {
  std::lock_guard lock(mutex_);
  return sleeps_;
}

void FakeClock::ClearSleeps() {
  std::lock_guard lock(mutex_);
  sleeps_.clear();
}

void FakeClock::SetSleepHook(std::function<void(uint32_t ms)> hook) {
  std::lock_guard lock(mutex_);
  sleepHook_ = std::move(hook);
}

uint32_t FakeClock::ReadTicks() {
  std::lock_guard lock(mutex_);
  ++tickReads_;
  // The reading is taken before the step: at 100 ticks with a step of 5, this call returns 100 and
  // the next 105.
  uint32_t now = ticks_;
  ticks_ += advancePerRead_;
  return now;
}

void FakeClock::Sleep(uint32_t ms) {
  std::function<void(uint32_t)> hook;
  {
    std::lock_guard lock(mutex_);
    sleeps_.push_back(ms);
    ticks_ += ms;
    // Copied so that the hook runs unlocked: it may then call back into this clock, which would
    // deadlock on the held mutex.
    hook = sleepHook_;
  }
  if (hook) hook(ms);
}

}  // namespace chat
