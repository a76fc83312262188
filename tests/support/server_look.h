// What the frame's wait does for a stepped host: asks the kernel once which of the server's
// sockets are ready, so that a test's own network steps and polls hear what a pass would.
#pragma once

#include <cstdint>
#include <vector>

#include "core/server_network.h"
#include "platform/net.h"

namespace chat::testing {

// The server's sockets as the kernel finds them now.
inline std::vector<SocketInterest> LookNow(const ServerNetwork& server) {
  std::vector<SocketInterest> sockets;
  AppendWaitSockets(server, sockets);
  if (!sockets.empty()) NetWaitReady(sockets, 0);
  return sockets;
}

// A poll as the host's pass makes it, after a look of its own.
inline NetworkEvent PollNow(ServerNetwork& server, uint32_t now) {
  TakeAnswer(server, LookNow(server));
  return PollServer(server, now);
}

}  // namespace chat::testing
