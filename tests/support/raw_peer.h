// A raw-socket participant for tests: connects to 127.0.0.1, sends protocol bytes exactly as
// given, and reads the host's stream as a stream (messages may arrive glued together).
#pragma once

#include <cstdint>

#include "support/loopback.h"

namespace chat::testing {

class RawPeer : public LoopbackPeer {
 public:
  // A blocking connect to 127.0.0.1:port with TCP_NODELAY; false when it is refused.
  bool Connect(uint16_t port, ConnectOptions options = {}) {
    Adopt(ConnectLoopback(port, options));
    return fd() >= 0;
  }
};

}  // namespace chat::testing
