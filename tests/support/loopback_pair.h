// Both ends of one raw loopback connection, for tests that watch sockets of their own; a header
// of its own, because windows.h makes `near` and `far` empty words.
#pragma once

#include "support/loopback.h"

namespace chat::testing {

// The far end is non-blocking; either is closed by the destructor unless set to -1.
struct LoopbackPair {
  LoopbackPair() {
    const SocketId listener = ListenLoopback(1);
    near = ConnectLoopback(BoundPort(listener));
    const SocketId accepted = NetAccept(listener);
    far = accepted == 0 ? -1 : accepted;
    NetClose(listener);
  }
  ~LoopbackPair() {
    NetClose(near);
    NetClose(far);
  }
  LoopbackPair(const LoopbackPair&) = delete;
  LoopbackPair& operator=(const LoopbackPair&) = delete;
  SocketId near = -1;
  SocketId far = -1;
};

}  // namespace chat::testing
