// A connect that never waits: started in one pass, looked at in the next ones, so that a host
// that does not answer does not freeze the window.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/socket_id.h"

namespace chat {

enum class ConnectProgress {
  kPending,    // the host has not answered yet
  kConnected,  // ready to send and receive
  kFailed,     // refused, unreachable or reset: close it
};

// Starts a connect to a dotted IPv4 address: the socket (non-blocking, TCP_NODELAY, not
// inherited, never 0), or 0 when the text is no address or the connect failed at once.
SocketId NetStartConnect(std::string_view address, uint16_t port);
// How the started connect stands, asked of the kernel without waiting.
ConnectProgress NetConnectProgress(SocketId fd);

}  // namespace chat
