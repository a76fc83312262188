// A host played by a test: a plain listener on 127.0.0.1 with a port the kernel chose, and
// the one connection it accepted, read as a stream (messages may arrive glued together).
#pragma once

#include <cstdint>

#include "support/loopback.h"

namespace chat::testing {

class FakeHost : public LoopbackPeer {
 public:
  FakeHost() : listener_(ListenLoopback()), port_(BoundPort(listener_)) {}
  ~FakeHost() { NetClose(listener_); }

  uint16_t port() const { return port_; }

  // True when a client's connection waits to be accepted.
  bool HasPendingConnection() { return BecomesReadable(listener_, 0); }

  // Takes the connection a client made; false when none comes within a few seconds.
  bool Accept() {
    Adopt(-1);
    if (!BecomesReadable(listener_)) return false;
    const SocketId accepted = NetAccept(listener_);
    Adopt(accepted == 0 ? -1 : accepted);
    return fd() >= 0;
  }

 private:
  SocketId listener_ = -1;
  uint16_t port_ = 0;
};

}  // namespace chat::testing
