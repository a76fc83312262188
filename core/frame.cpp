// The program frame: start-up, the paced pass, the fatal error box and the shutdown.
#include "core/frame.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/chat_log.h"

namespace chat {
namespace {

// Runs a program from start-up through repeated passes to shutdown, with the program's own work
// plugged in as callbacks. Each pass first waits out its period, then hands the socket states to
// the network step and lets the window step decide whether the loop goes on. The wait and the
// network step share Frame's waitSockets, and `answered` tells whether the wait filled it in this
// pass. ShutDown follows even a failed StartUp, so it goes by what was really started.
constexpr std::string_view kFatalErrorTitle = "Error";
constexpr std::string_view kFatalErrorText =
    "Ein fehler ist aufgetreten, Daten folgen, es wird wahrscheinlich abgebrochen!";
constexpr std::string_view kNetworkFailure = "Init - Network - 0";
constexpr std::string_view kFontFailure = "Font - Sysy - 0";
constexpr LogFont kLogFont = {"Fixedsys", 12};
constexpr ColourNumber kBlack = 0;

}  // namespace

void StartPacer(LoopPacer& pacer, const Clock& clock) { pacer.passMark = clock.tickCount(); }

void Pace(LoopPacer& pacer, const Clock& clock, const std::function<void(uint32_t ms)>& wait) {
  // Unsigned differences, so the wrap of the tick count does not matter.
  if (clock.tickCount() - pacer.passMark < kPassPeriodMs) {
    const uint32_t passed = clock.tickCount() - pacer.passMark;
    // The clock is read a second time and may have reached the period by now; without this test,
    // 33 - 34 would wrap to a wait of about 49 days.
    if (passed < kPassPeriodMs) wait(kPassPeriodMs - passed);
    pacer.lagCounter = 0;
  } else {
    ++pacer.lagCounter;
  }
  // Set after the wait, so the next pass measures its work alone and not this pause.
  pacer.passMark = clock.tickCount();
}

void Pace(LoopPacer& pacer, const Clock& clock) { Pace(pacer, clock, clock.sleep); }

bool TakeLagBanner(LoopPacer& pacer) {
  if (pacer.lagCounter < kLagLimit) return false;
  // Starting again from 0 means that another 11 slow passes in a row are needed before the next
  // banner.
  pacer.lagCounter = 0;
  return true;
}

Platform RealPlatform() {
  return Platform{RealClock(), RealNetStack(), MemorySettings(), RealDatagrams()};
}

std::string FormatIPv4(uint32_t address) {
  unsigned char bytes[4];
  std::memcpy(bytes, &address, sizeof bytes);
  std::string text;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) text += '.';
    text += std::to_string(bytes[i]);
  }
  return text;
}

void ReportFatalError(Window& window, std::string_view detail) {
  std::string text(kFatalErrorText);
  text += '\r';
  text += detail;
  window.ShowFatalError(kFatalErrorTitle, text);
}

bool StartUp(Frame& frame, const Program& program) {
  const Clock& clock = frame.platform.clock;
  const NetStack& net = frame.platform.net;
  Window& window = frame.window;

  SeedRandom(frame.random, clock.tickCount());
  // Kept in the frame because ShutDown stops the network only if this start succeeded, also when
  // the font fails below.
  frame.networkStarted = net.start();
  if (!frame.networkStarted) {
    ReportFatalError(window, kNetworkFailure);
    return false;
  }
  // Start-up goes on without a window: every call on a missing control does nothing.
  program.openWindow();
  if (!window.SetLogFont(kChatLogId, kLogFont)) {
    ReportFatalError(window, kFontFailure);
    return false;
  }
  window.SetLogBackground(kChatLogId, kBlack);

  AppendLogLine(window, clock, "Program erfolgreich gestartet!", kWhite, false);
  frame.ownAddressText = FormatIPv4(net.firstOwnAddress());
  AppendLogLine(window, clock, "Eigene IP-Adresse: " + frame.ownAddressText, kMagenta, false);
  AppendLogLine(window, clock, "Hostname: " + net.computerName(), kMagenta, false);

  // Done last, so the time start-up took does not count as a slow first pass.
  StartPacer(frame.pacer, clock);
  return true;
}

void WaitForPassInput(Frame& frame, const Program& program, uint32_t ms) {
  const Clock& clock = frame.platform.clock;
  if (!clock.realTime || !program.waitSockets) {
    clock.sleep(ms);
    return;
  }
  const uint32_t due = program.nextDueIn ? program.nextDueIn() : kNeverDue;
  // Leaves `answered` false, so PassAnswer takes its own look at the sockets without waiting.
  if (due == 0) return;
  frame.waitSockets.clear();
  program.waitSockets(frame.waitSockets);
  frame.window.WaitForInput(frame.waitSockets, std::min(ms, due));
  frame.answered = true;
}

std::span<const SocketInterest> PassAnswer(Frame& frame, const Program& program) {
  if (!frame.answered) {
    frame.waitSockets.clear();
    if (program.waitSockets) program.waitSockets(frame.waitSockets);
    if (!frame.waitSockets.empty()) NetWaitReady(frame.waitSockets, 0);
  }
  // Reset for the next pass: a slow one skips the wait, and would otherwise be given this pass's
  // old answer. The returned span points into the frame's vector and holds until that is next
  // changed.
  frame.answered = false;
  return frame.waitSockets;
}

bool RunPass(Frame& frame, const Program& program) {
  Pace(frame.pacer, frame.platform.clock,
       [&frame, &program](uint32_t ms) { WaitForPassInput(frame, program, ms); });
  // Every send of the pass goes out before its log lines are laid out and drawn.
  frame.window.BeginLogBatch();
  program.networkStep(PassAnswer(frame, program));
  const bool goOn = program.windowStep();
  // The order matters: when the loop ends, the lag counter is not touched and no banner is
  // written.
  if (goOn && TakeLagBanner(frame.pacer)) {
    for (std::string_view line : program.banner) {
      AppendLogLine(frame.window, frame.platform.clock, line, kPureRed, false);
    }
  }
  // Reached on the last pass too, so the lines logged while ending are still shown before the
  // window closes.
  frame.window.EndLogBatch();
  return goOn;
}

void ShutDown(Frame& frame, const Program& program) {
  // Also runs after a failed StartUp, so the callback must cope with a network that never started.
  if (program.releaseNetwork) program.releaseNetwork();
  if (frame.networkStarted) {
    frame.platform.net.stop();
    frame.networkStarted = false;
  }
  frame.window.Close();
}

int RunProgram(Frame& frame, const Program& program) {
  if (StartUp(frame, program)) {
    while (RunPass(frame, program)) {
    }
  }
  ShutDown(frame, program);
  return 0;
}

}  // namespace chat
