// The Qt window's wait for input: Qt's own event dispatcher watches the program's sockets
// through socket notifiers, kept per socket from one wait to the next, beside a timer for
// the time limit, so the thread sleeps in the dispatcher until something is there.
#pragma once

#include <QSocketNotifier>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>

#include "platform/socket_id.h"

namespace chat {

class InputWait {
 public:
  InputWait();
  InputWait(const InputWait&) = delete;
  InputWait& operator=(const InputWait&) = delete;

  // Handles Qt's events until `hasEvent` holds, one of the sockets is ready as it asks (each
  // entry's `ready` is filled) or `timeoutMs` have passed; returns at once when either of the
  // first two holds already. The notifiers watch only during the wait: the program closes
  // sockets between waits, and a closed descriptor must not reach the dispatcher.
  void Wait(std::span<SocketInterest> sockets, uint32_t timeoutMs,
            const std::function<bool()>& hasEvent);

 private:
  struct Watch {
    std::unique_ptr<QSocketNotifier> read;
    std::unique_ptr<QSocketNotifier> write;
    uint32_t round = 0;  // the latest wait that asked for this socket
  };
  void Enable(std::unique_ptr<QSocketNotifier>& notifier, SocketId socket,
              QSocketNotifier::Type type);
  // Turns every notifier off and forgets the sockets the latest wait did not ask for.
  void Disarm();

  std::unordered_map<SocketId, Watch> watches_;
  QTimer timer_;
  uint32_t round_ = 0;
  bool woken_ = false;
};

}  // namespace chat
