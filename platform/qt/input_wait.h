// The Qt window's wait for input: the program's sockets in a ReadySet, whose descriptor a
// single socket notifier watches inside Qt's own event dispatcher beside a timer for the time
// limit; the thread sleeps in the dispatcher until something is there.
#pragma once

#include <QSocketNotifier>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "platform/ready_set.h"
#include "platform/socket_id.h"

namespace chat {

class InputWait {
 public:
  InputWait();

  // Handles Qt's events until `hasEvent` holds, one of the sockets is ready as it asks or
  // `timeoutMs` have passed; returns at once when either of the first two holds already.
  // Fills each entry's `readable` and `writable` from the ready set's answer. True when it
  // handled Qt's events (it slept in the dispatcher): what Qt had for the window is queued.
  bool Wait(std::span<SocketInterest> sockets, uint32_t timeoutMs,
            const std::function<bool()>& hasEvent);

 private:
  ReadySet set_;
  std::unique_ptr<QSocketNotifier> notifier_;  // on the set, readable while a socket is ready
  QTimer timer_;
  bool timedOut_ = false;
  bool notified_ = false;
};

}  // namespace chat
