// A signal that one thread raises and another's socket wait watches: an eventfd on Linux, a
// connected loopback pair on Windows, where a wait watches sockets only.
#pragma once

#include "platform/socket_id.h"

namespace chat {

class WakeSignal {
 public:
  WakeSignal();
  ~WakeSignal();
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;

  // What a wait watches for reading; 0 when no signal could be made.
  SocketId watched() const { return watched_; }
  // False when the signal could not be raised.
  bool Raise();
  // Takes a raised signal back.
  void Clear();

 private:
  SocketId watched_ = 0;
  SocketId raising_ = 0;  // the end written to; the same as watched_ for an eventfd
};

}  // namespace chat
