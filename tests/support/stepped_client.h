// A client whose passes and handlers a test calls itself, on a fake clock whose sleeps
// return at once, beside a fake host on 127.0.0.1; and readers for the client's log.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client/client_program.h"
#include "client/client_state.h"
#include "client/client_window.h"
#include "client/join.h"
#include "core/chat_log.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/fake_net_stack.h"
#include "platform/headless/headless_window.h"
#include "platform/net.h"
#include "support/fake_host.h"
#include "support/log_lines.h"
#include "support/wait_until.h"

namespace chat::client::testing {

using chat::testing::FakeHost;
using chat::testing::WaitUntil;

// One line of the log as the participant reads it.
using Line = chat::testing::LogLine;

// What the fake host sends while the join waits for it: the bytes go out before the join's
// pass `pass` (counting from 1, the first pass after the click) and are pending at the
// client when that pass runs.
struct Delivery {
  int pass = 1;
  std::string bytes;
};

class SteppedClient {
 public:
  SteppedClient() {
    net.computerName = "clientbox";
    net.ownAddress = AddressFromBytes(10, 0, 0, 7);
    state.frame.platform.udp = udp.AsSeam();
  }
  ~SteppedClient() { ShutDown(state.frame, program); }

  HeadlessWindow window;
  FakeClock clock{1000, {12, 34, 56}};
  FakeNetStack net;
  FakeDatagrams udp;
  ClientState state{window, Platform{clock.AsClock(), net.AsNetStack()}};
  Program program = MakeClientProgram(state);
  FakeHost host;

  // Start-up and the first pass, which lays the window out; the port field then names the
  // fake host.
  void Start() {
    ASSERT_TRUE(StartUp(state.frame, program));
    ASSERT_TRUE(Pass());
    window.SetText(kPortField, std::to_string(host.port()));
  }
  bool Pass() { return RunPass(state.frame, program); }

  // Runs the Join button handling with the scripted answers (nullopt: nothing scripted, as
  // Escape and Cancel give), then passes while the join runs (each 33 ms on this clock). The
  // host accepts before the first. Gives the passes the join took.
  int Join(std::optional<std::string> name, std::optional<int32_t> colour,
           const std::vector<Delivery>& deliveries) {
    if (name) window.QueueName(*name);
    if (colour) window.QueueColour(*colour);
    HandleJoinButton(state);
    int passes = 0;
    while (Joining(state) && passes < 1000) {
      ++passes;
      // A loopback connect is at the door within microseconds; one to a port that refuses
      // never comes.
      if (passes == 1 &&
          WaitUntil([&] { return host.HasPendingConnection(); }, std::chrono::milliseconds(200))) {
        host.Accept();
      }
      for (const Delivery& d : deliveries) {
        if (d.pass != passes) continue;
        host.Send(d.bytes);
        WaitUntil([&] {
          return NetPendingBytes(state.connection.id) >= static_cast<int>(d.bytes.size());
        });
      }
      Pass();
    }
    return passes;
  }

  // A join that the host answers at once; the host's stream is then empty again.
  bool JoinAs(const std::string& name, int32_t colour) {
    Join(name, colour, {{1, "DATA?"}});
    if (!state.connected) return false;
    const std::string reply = name + "|" + std::to_string(colour) + "|clientbox|10.0.0.7";
    const bool replied = host.WaitFor(reply);
    host.Take();
    return replied;
  }

  // Sends a message from the host and runs one pass once all of it is pending.
  void Deliver(std::string_view message) {
    ASSERT_TRUE(host.Send(message));
    ASSERT_TRUE(WaitUntil(
        [&] { return NetPendingBytes(state.connection.id) >= static_cast<int>(message.size()); }));
    Pass();
    // A long or unfinished message is taken once the stream has been quiet for a while.
    if (!state.connection.inbox.empty()) {
      clock.Advance(IncompleteQuietMs(state.connection));
      Pass();
    }
  }

  std::vector<Line> Lines() const { return chat::testing::ChatLines(window); }
  // The lines appended from position `from` on.
  std::vector<Line> LinesFrom(std::size_t from) const {
    return chat::testing::ChatLines(window, from);
  }
  std::vector<std::string> Recipients() const { return window.Control(kRecipientCombo)->entries; }
  int SelectedRecipient() const { return window.Control(kRecipientCombo)->selection; }
};

}  // namespace chat::client::testing
