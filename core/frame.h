// The program frame both programs share: start-up with its three log lines, the paced loop
// with its lag banner, the fatal error box and the shutdown.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/connection.h"
#include "core/intake.h"
#include "core/random.h"
#include "platform/clock.h"
#include "platform/net.h"
#include "platform/settings.h"
#include "platform/udp.h"
#include "platform/window.h"

namespace chat {

constexpr uint32_t kPassPeriodMs = 33;
constexpr int32_t kLagLimit = 11;

struct LoopPacer {
  uint32_t passMark = 0;   // tick count right after the latest pacing step
  int32_t lagCounter = 0;  // consecutive slow passes
};

void StartPacer(LoopPacer& pacer, const Clock& clock);
// Waits out the rest of the period with `wait` (which may return early), or counts a slow
// pass and does not wait; then sets the pass mark.
void Pace(LoopPacer& pacer, const Clock& clock, const std::function<void(uint32_t ms)>& wait);
// The same with the clock's sleep as the wait.
void Pace(LoopPacer& pacer, const Clock& clock);
// True, and the counter back at 0, when the banner is due.
bool TakeLagBanner(LoopPacer& pacer);

// The seams of one program instance.
struct Platform {
  Clock clock;
  NetStack net;
  Settings settings = MemorySettings();  // what the program keeps across runs
  DatagramSeam udp = NoDatagrams();      // the side channel that finds hosts
};
Platform RealPlatform();

// What one program plugs into the frame.
struct Program {
  std::function<void()> openWindow;  // the window with all its controls
  // With the program's sockets as the pass's wait (or, without one, a look) found them.
  std::function<void(std::span<const SocketInterest> answer)> networkStep;
  std::function<bool()> windowStep;          // false: the loop ends (goodbye already said)
  std::function<void()> releaseNetwork;      // host: closes its server; runs before the stop
  std::span<const std::string_view> banner;  // the lag banner's lines
  // What the pass's wait watches: the program's sockets, for writing those with a queue.
  std::function<void(std::vector<SocketInterest>& sockets)> waitSockets;
  // Milliseconds until the program has timed work to do (a held message, a pause that ends);
  // kNeverDue when it has none.
  std::function<uint32_t()> nextDueIn;
};

// The frame's state of one program instance.
struct Frame {
  Frame(Window& programWindow, Platform programPlatform)
      : window(programWindow), platform(std::move(programPlatform)) {}

  Window& window;
  Platform platform;
  RandomSource random;
  LoopPacer pacer;
  std::vector<SocketInterest> waitSockets;  // what the latest pass's wait watched, as it found them
  bool answered = false;                    // the wait of this pass filled `waitSockets`
  bool networkStarted = false;
  std::string ownAddressText;  // dotted, found once at start-up
};

// "a.b.c.d" from the four bytes of the value in memory order.
std::string FormatIPv4(uint32_t address);

// Shows the fatal error box with the detail; returns when the user has closed it.
void ReportFatalError(Window& window, std::string_view detail);

// Start-up in its order; false when a fatal error was reported (the caller then shuts down).
bool StartUp(Frame& frame, const Program& program);
// The pacing's wait: until the program's sockets or its window have something to take, its
// timed work is due, or `ms` have passed. A sleep on a clock that is not real time, and for
// a program that names no sockets.
void WaitForPassInput(Frame& frame, const Program& program, uint32_t ms);
// The program's sockets as the kernel found them in this pass: the wait's answer, or, where
// no wait asked (a slow pass, timed work due, a clock that is not real time), one look now.
std::span<const SocketInterest> PassAnswer(Frame& frame, const Program& program);
// One pass: pace, network step, window step, lag check; the log lines of the pass go into the
// window together at its end. False when the loop has ended.
bool RunPass(Frame& frame, const Program& program);
// Releases the network and closes the window.
void ShutDown(Frame& frame, const Program& program);
// Start-up, loop and shutdown; the exit code, always 0.
int RunProgram(Frame& frame, const Program& program);

}  // namespace chat
