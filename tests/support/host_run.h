// Test harness for the host program: the real host logic on a headless window, its loop in
// its own thread, raw-socket participants on 127.0.0.1, and readers for its log.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/chat_log.h"
#include "core/protocol.h"
#include "host/host_program.h"
#include "host/host_state.h"
#include "host/host_window.h"
#include "platform/headless/fake_net_stack.h"
#include "platform/headless/headless_window.h"
#include "support/log_lines.h"
#include "support/program_thread.h"
#include "support/raw_peer.h"
#include "support/wait_until.h"

namespace chat::testing {

// A sleep-recording wrapper around a clock, so a test can see the waits the host kept.
struct SleepRecord {
  std::mutex mutex;
  std::vector<uint32_t> sleeps;

  Clock Wrap(Clock clock) {
    clock.sleep = [this, inner = clock.sleep](uint32_t ms) {
      {
        std::lock_guard lock(mutex);
        sleeps.push_back(ms);
      }
      inner(ms);
    };
    return clock;
  }
  std::vector<uint32_t> Sleeps() {
    std::lock_guard lock(mutex);
    return sleeps;
  }
};

// One chathost instance running its whole program in a thread.
class HostRun {
 public:
  HostRun() {
    state_ =
        std::make_unique<HostState>(window, Platform{sleeps.Wrap(RealClock()), net.AsNetStack()});
  }
  HostRun(const HostRun&) = delete;
  HostRun& operator=(const HostRun&) = delete;
  ~HostRun() { Stop(); }

  HeadlessWindow window;
  FakeNetStack net;
  SleepRecord sleeps;

  // Before Start only; afterwards the host thread owns it until Join.
  HostState& State() { return *state_; }

  void Start() { thread_.Start(state_->frame, MakeHostProgram(*state_)); }

  // Sets the port field, clicks "Host" and waits for the opened line. False when the host
  // could not open it (it has then ended).
  bool OpenServerOn(uint16_t port) {
    const std::string opened = "Server Port-" + std::to_string(port) + " opened";
    const int before = CountLines(opened);
    window.SetText(kPortField, std::to_string(port));
    window.Click(kServerButton);
    WaitUntil([&] { return Ended() || CountLines(opened) > before; });
    if (CountLines(opened) == before) return false;
    Settle(1);
    return true;
  }

  // Waits until the host has run `count` more passes: anything that reached it before the
  // call has then been handled.
  void Settle(int count = 2) { thread_.Settle(count); }

  std::vector<LogLine> Lines() { return ChatLines(window); }
  int CountLines(const std::string& text) { return CountChatLines(window, text); }
  bool HasLine(const std::string& text) { return CountLines(text) > 0; }
  // Waits for the line, then for the end of the pass that wrote it, so that the rest of the
  // action (the list refresh, the field) is done too.
  bool WaitForLine(const std::string& text) {
    if (!WaitUntil([&] { return HasLine(text); })) return false;
    Settle(1);
    return true;
  }
  // The lines appended from position `from` on.
  std::vector<LogLine> LinesFrom(std::size_t from) { return ChatLines(window, from); }

  std::vector<std::string> Entries(int id) {
    const auto control = window.Control(id);
    return control ? control->entries : std::vector<std::string>{};
  }

  bool Ended() const { return thread_.Ended(); }
  // Waits for the program to end by itself; its exit code, or -1 when it did not end.
  int Join() { return thread_.WaitEnded(); }
  // Ends the program as its user would, when it still runs.
  void Stop() { thread_.Stop(); }

 private:
  std::unique_ptr<HostState> state_;
  ProgramThread thread_{window};
};

// A running host with its server open on a free port, tried afresh a few times in case
// another process takes the port first.
// `prepare` may set up the host's state before its thread starts.
inline std::unique_ptr<HostRun> StartOpenHost(
    uint16_t& port, const std::function<void(HostState&)>& prepare = nullptr) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    auto run = std::make_unique<HostRun>();
    if (prepare) prepare(run->State());
    run->Start();
    port = FreePort();
    if (run->OpenServerOn(port)) return run;
  }
  return nullptr;
}

// A participant as the host sees it.
struct Participant {
  Participant(std::string name_, ColourNumber colour_, std::string address_,
              std::string hostName_ = "pc")
      : name(std::move(name_)),
        colour(colour_),
        address(std::move(address_)),
        hostName(std::move(hostName_)) {}

  std::string name;
  ColourNumber colour = 0;
  std::string address;
  std::string hostName;
  RawPeer peer;

  std::string Label() const { return PeerLabel(name, address); }
  std::string Introduction() const { return ClientNewMessage(name, address, colour); }
  std::string Reply() const { return LoginReplyMessage(name, colour, hostName, address); }
};

// The connection number the host logged when it last admitted `name`; "" when it did not.
inline std::string AdmittedConnection(HostRun& run, const std::string& name) {
  const std::string prefix = "Neuer Client wird angemeldet: " + name + " - ";
  std::string id;
  for (const LogLine& line : run.Lines()) {
    if (line.text.starts_with(prefix)) {
      const std::string rest = line.text.substr(prefix.size());
      id = rest.substr(0, rest.find(' '));
    }
  }
  return id;
}

// Connects, answers "DATA?" and waits for the participant's own introduction, which is what
// the host sends last; the stream up to there is taken.
inline bool LogIn(Participant& p, uint16_t port) {
  if (!p.peer.Connect(port)) return false;
  if (p.peer.TakeThrough(kDataRequest).empty()) return false;
  p.peer.Send(p.Reply());
  return !p.peer.TakeThrough(p.Introduction()).empty();
}

// The same, and then until the host has logged the end of the login: the newcomer hears
// its own introduction a moment before the host writes "Fertig!".
inline bool LogIn(HostRun& run, Participant& p, uint16_t port) {
  const int before = run.CountLines("Fertig!");
  return LogIn(p, port) && WaitUntil([&] { return run.CountLines("Fertig!") > before; });
}

}  // namespace chat::testing
