// A host played by a test: a plain listener on 127.0.0.1 with a port the kernel chose, and
// the one connection it accepted, read as a stream (messages may arrive glued together).
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

#include "support/loopback.h"

namespace chat::testing {

class FakeHost : public LoopbackPeer {
 public:
  FakeHost() : listener_(ListenLoopback()), port_(BoundPort(listener_)) {}
  ~FakeHost() {
    if (listener_ >= 0) ::close(listener_);
  }

  uint16_t port() const { return port_; }

  // True when a client's connection waits to be accepted.
  bool HasPendingConnection() {
    pollfd p{listener_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  }

  // Takes the connection a client made; false when none comes within a few seconds.
  bool Accept() {
    Adopt(-1);
    if (!BecomesReadable(listener_)) return false;
    Adopt(::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC));
    return fd() >= 0;
  }

 private:
  int listener_ = -1;
  uint16_t port_ = 0;
};

}  // namespace chat::testing
