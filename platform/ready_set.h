// A set of sockets kept registered with the kernel (epoll; on Windows WSAEventSelect with one
// event) from one wait to the next, so that a wait costs what is ready, not what is watched.
// Every window waits on one.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>

#include "platform/socket_id.h"

namespace chat {

class ReadySet {
 public:
  ReadySet();
  ~ReadySet();
  ReadySet(const ReadySet&) = delete;
  ReadySet& operator=(const ReadySet&) = delete;

  // Readable while a member is ready; -1 when the kernel gave no set (then nothing works).
  int fd() const { return epoll_; }
  // A member for good, watched for reading, beside whatever Sync asks for.
  void Keep(SocketId socket);
  // Brings the members to `sockets`: only changes reach the kernel, unless a socket was
  // closed since (NetClosesSoFar), when a number may stand for a new socket and every member
  // is told again.
  void Sync(std::span<const SocketInterest> sockets);
  // Waits at most `timeoutMs` (0: not at all) until a member is ready; true when one is.
  bool Wait(int timeoutMs);
#ifdef _WIN32
  // The event that WSAEventSelect sets for the members (a Win32 wait adds the window's
  // messages to it); reset before a look at the members, so that what comes after sets it.
  void* event() const { return event_; }
#endif

 private:
  struct Entry {
    uint32_t events = 0;
    uint32_t round = 0;  // the latest Sync that asked for it; kKept for good
  };
  static constexpr uint32_t kKept = UINT32_MAX;
  void Register(SocketId socket, uint32_t events);

#ifdef _WIN32
  void* event_ = nullptr;  // a WSAEVENT
  int epoll_ = -1;         // 0 while the event exists, so that fd() tells as elsewhere
#else
  int epoll_ = -1;
#endif
  std::unordered_map<SocketId, Entry> members_;
  uint64_t closesSeen_ = 0;
  uint32_t round_ = 0;
};

}  // namespace chat
