// The Qt window's wait for input: the program's sockets are kept in one epoll set, which a
// single socket notifier watches inside Qt's own event dispatcher beside a timer for the
// time limit; the thread sleeps in the dispatcher until something is there.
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
  ~InputWait();
  InputWait(const InputWait&) = delete;
  InputWait& operator=(const InputWait&) = delete;

  // Handles Qt's events until `hasEvent` holds, one of the sockets is ready as it asks (each
  // entry's `ready` is filled) or `timeoutMs` have passed; returns at once when either of the
  // first two holds already.
  void Wait(std::span<SocketInterest> sockets, uint32_t timeoutMs,
            const std::function<bool()>& hasEvent);

 private:
  struct Entry {
    uint32_t events = 0;
    uint32_t round = 0;  // the latest wait that asked for this socket
  };
  // Brings the epoll set to the sockets asked for: only changes reach the kernel, unless a
  // socket was closed since, when a number may stand for a new socket and all are told again.
  void Sync(std::span<const SocketInterest> sockets);
  void Register(SocketId socket, uint32_t events);

  int epoll_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;  // on epoll_, readable while a socket is ready
  std::unordered_map<SocketId, Entry> watched_;
  uint64_t closesSeen_ = 0;
  uint32_t round_ = 0;
  QTimer timer_;
  bool woken_ = false;
};

}  // namespace chat
