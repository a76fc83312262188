// The client's connect over the socket functions of platform/net.h.
#include "client/client_connection.h"

#include "platform/net.h"

namespace chat {

ConnectionId OpenConnection(std::string_view address, uint16_t port) {
  return NetConnect(address, port, kConnectTimeoutMs);
}

}  // namespace chat
