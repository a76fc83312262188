// A host whose handlers a test calls itself, on a fake clock whose sleeps return at once,
// with its server open on a port the system chose.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <string>
#include <vector>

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
#include "support/wait_until.h"

namespace chat::testing {

class SteppedHost {
 public:
  SteppedHost() {
    OpenHostWindow(window);
    OpenServer(host.server, 0);
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(host.server.listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
  }
  ~SteppedHost() { CloseServer(host.server); }

  // Connects the peer and lets the host accept it; the new connection.
  ConnectionId Accept(RawPeer& peer) {
    if (!peer.Connect(port)) return 0;
    WaitUntil([&] { return PollServer(host.server, 0) == kNewConnection; });
    return EventConnection(host.server);
  }

  // Runs the handshake; the newcomer's reply arrives before poll `replyAt` (0: never) and
  // its connection closes before poll `closeAt` (0: never). Gives the polls made.
  int Handshake(RawPeer& peer, ConnectionId connection, const std::string& reply, int replyAt,
                int closeAt = 0) {
    int polls = 0;
    clock.ClearSleeps();
    clock.SetSleepHook([&](uint32_t ms) {
      if (ms != kLoginPollPauseMs) return;
      ++polls;
      if (polls == replyAt) {
        peer.Send(reply);
        WaitUntil([&] { return NetPendingBytes(connection) >= static_cast<int>(reply.size()); });
      }
      if (polls == closeAt) {
        peer.Close();
        WaitUntil([&] { return NetPeek(connection, 1).status == IoStatus::kClosed; });
      }
    });
    HandleNewConnection(host, connection);
    clock.SetSleepHook(nullptr);
    return polls;
  }

  // A full login that answers in the first poll; the participant's connection.
  ConnectionId LogIn(Participant& p) {
    const ConnectionId connection = Accept(p.peer);
    Handshake(p.peer, connection, p.Reply(), 1);
    return connection;
  }

  // The host's handling of a data event; a long message, held until its stream has been
  // quiet for a moment, is taken after the fake clock has moved on by that moment.
  void HandleData(ConnectionId connection) {
    HandleClientData(host, connection);
    Stream* stream = StreamOf(host.server, connection);
    if (stream != nullptr && !stream->inbox.empty()) {
      clock.Advance(kOpenEndQuietMs);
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
