// The participant's one TCP connection to the host: a connect with a time limit. Sending and
// receiving go through the connection's record (core/connection.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "core/connection.h"

namespace chat {

constexpr int kConnectTimeoutMs = 5000;  // a LAN host answers in milliseconds

// Connects to the dotted IPv4 address on the port, waiting at most kConnectTimeoutMs; the
// connection (blocking, TCP_NODELAY), or 0 when the text is no address, the host refuses
// (at once) or does not answer in time.
ConnectionId OpenConnection(std::string_view address, uint16_t port);

}  // namespace chat
