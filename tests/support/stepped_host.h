// A host whose handlers and network steps a test calls itself, on a fake clock whose sleeps
// return at once, with its server open on a port the system chose.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/intake.h"
#include "host/host_program.h"
#include "host/host_state.h"
#include "host/host_window.h"
#include "host/login.h"
#include "host/relay.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/fake_net_stack.h"
#include "platform/headless/headless_window.h"
#include "platform/net.h"
#include "support/host_run.h"
#include "support/log_lines.h"
#include "support/raw_peer.h"
#include "support/server_look.h"
#include "support/test_socket.h"
#include "support/wait_until.h"

namespace chat::testing {

class SteppedHost {
 public:
  SteppedHost() {
    OpenHostWindow(window);
    OpenServer(host.server, 0);
    port = BoundPort(host.server.listener);
  }
  ~SteppedHost() { CloseServer(host.server); }

  // Connects the peer and lets the host accept it; the new connection.
  ConnectionId Accept(RawPeer& peer) {
    if (!peer.Connect(port)) return 0;
    WaitUntil([&] { return PollNow(host.server, 0) == kNewConnection; });
    return EventConnection(host.server);
  }

  // Starts the login and runs it on the fake clock, one millisecond a step: `beforeStep`
  // (if any) is called with the step's millisecond first. Gives the milliseconds until the
  // login ended; 0 when it did not end within `limitMs`.
  int RunLogin(ConnectionId connection, const std::function<void(int ms)>& beforeStep,
               int limitMs = 60000) {
    HandleNewConnection(host, connection);
    for (int ms = 1; ms <= limitMs; ++ms) {
      clock.Advance(1);
      if (beforeStep) beforeStep(ms);
      TakeAnswer(host.server, LookNow(host.server));
      AdvanceLogins(host);
      if (!LoginRuns(connection)) return ms;
    }
    return 0;
  }

  // The whole login; the newcomer's reply arrives before the step at `replyAt` ms (0: never)
  // and its connection closes before the step at `closeAt` ms (0: never).
  int Handshake(RawPeer& peer, ConnectionId connection, const std::string& reply, int replyAt,
                int closeAt = 0) {
    return RunLogin(connection, [&](int ms) {
      if (ms == replyAt) {
        peer.Send(reply);
        WaitUntil([&] { return NetPendingBytes(connection) >= static_cast<int>(reply.size()); });
      }
      if (ms == closeAt) {
        peer.Close();
        WaitUntil([&] { return NetPeek(connection, 1).status == IoStatus::kClosed; });
      }
    });
  }

  bool LoginRuns(ConnectionId connection) const {
    for (const Login& login : host.logins) {
      if (login.connection == connection) return true;
    }
    return false;
  }

  // A full login that answers in the first step; the participant's connection.
  ConnectionId LogIn(Participant& p) {
    const ConnectionId connection = Accept(p.peer);
    Handshake(p.peer, connection, p.Reply(), 1);
    return connection;
  }

  // One pass of the host's network step, `ms` after the last one on the fake clock, with
  // the server open; returns once every byte the host handed the kernel has reached its peer.
  void Pass(uint32_t ms) {
    host.serverOpen = true;
    clock.Advance(ms);
    HostNetworkStep(host, LookNow(host.server));
    WaitUntil([&] { return Delivered(); });
  }

  // Every connection's queue is out and acknowledged by its peer's kernel.
  bool Delivered() {
    for (const Connection& c : host.server.slots) {
      if (c.id == kFreeSlot) continue;
      if (HasBacklog(c)) return false;
      if (UnsentBytes(c.id) > 0) return false;
    }
    return true;
  }

  // The host's handling of a data event, with what the poll reads first; a long message, held
  // until its stream has been quiet for a moment, is taken after the fake clock has moved on
  // by that moment.
  void HandleData(ConnectionId connection) {
    Connection* stream = ConnectionOf(host.server, connection);
    if (stream != nullptr) ReadAvailable(*stream, clock.Ticks());
    HandleClientData(host, connection);
    stream = ConnectionOf(host.server, connection);
    if (stream != nullptr && !stream->inbox.empty()) {
      clock.Advance(OpenEndQuietMs(*stream));
      HandleClientData(host, connection);
    }
  }

  std::vector<LogLine> Lines() { return ChatLines(window); }

  HeadlessWindow window;
  FakeClock clock;
  FakeNetStack net;
  HostState host{window, Platform{clock.AsClock(), net.AsNetStack()}};
  uint16_t port = 0;
};

}  // namespace chat::testing
