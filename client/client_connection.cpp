// The client's connect and poll over the socket functions of platform/net.h.
#include "client/client_connection.h"

#include "platform/net.h"

namespace chat {

ConnectionId OpenConnection(std::string_view address, uint16_t port) {
  return NetConnect(address, port, kConnectTimeoutMs);
}

NetworkEvent PollConnection(ConnectionId connection) {
  if (connection <= 0) return kNoEvent;
  if (NetPendingBytes(connection) > 0) return kDataPending;
  // FIONREAD cannot tell a quiet connection from a closed one; a one-byte peek can, and it
  // also catches bytes that arrived since the count.
  const IoResult peeked = NetPeek(connection, 1);
  if (peeked.status == IoStatus::kDone) return kDataPending;
  return peeked.status == IoStatus::kWouldBlock ? kNoEvent : kConnectionLost;
}

}  // namespace chat
