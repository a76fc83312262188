// A set of sockets kept registered with the kernel (epoll; on Windows WSAEventSelect with one
// event) from one wait to the next, so that a wait costs what is ready, not what is watched.
// Every window waits on one. The bookkeeping is written once (ready_set.cpp); each system's
// half (ready_set_posix.cpp, ready_set_win32.cpp) registers and unregisters one socket, waits
// and holds the kernel's object.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/socket_id.h"

namespace chat {

class ReadySet {
 public:
  ReadySet();
  ~ReadySet();
  ReadySet(const ReadySet&) = delete;
  ReadySet& operator=(const ReadySet&) = delete;

  // False when the kernel gave no set: then nothing works, and a wait must do without it.
  bool usable() const { return kernel_ != nullptr; }
  // The kernel's object, for a wait that sleeps on it beside other things: the epoll
  // descriptor, readable while a member is ready; on Windows the WSAEVENT, set when something
  // happens on a member. -1 when the set is not usable.
  std::intptr_t handle() const;
  // A member for good, watched for reading, beside whatever Sync asks for: its readiness ends
  // a wait but is in no answer.
  void Keep(SocketId socket);
  // Brings the members to `sockets`, each socket at most once: only changes reach the kernel,
  // unless a socket was closed since (NetClosesSoFar), when a number may stand for a new
  // socket and every member is told again. A socket id of 0 or below, and a socket that asks
  // for nothing, is no member. The same list as the latest Sync's, with no close since, costs
  // one comparison.
  void Sync(std::span<const SocketInterest> sockets);
  // Waits at most `timeoutMs` (0: a look, which on Windows also resets the event) until a
  // member is ready, and fills `readable` and `writable` of `sockets`, the entries the latest
  // Sync was given, from the kernel's answer; gives the number of entries with either.
  int Wait(std::span<SocketInterest> sockets, int timeoutMs);
  // After a wait elsewhere on handle() that it ended: fills `sockets` as Wait does, from what
  // the kernel tells of that wait (the ready members; on Windows the network events recorded).
  int Collect(std::span<SocketInterest> sockets);

 private:
  // One entry of the latest Sync's list, as asked.
  struct Asked {
    SocketId socket = 0;
    bool read = false;
    bool write = false;
  };
  struct Entry {
    bool read = false;
    bool write = false;
    uint32_t round = 0;     // the latest Sync that asked for it; kKept for good
    std::size_t index = 0;  // its place in that Sync's sockets
  };
  // What the kernel said of one member, as SetAnswer takes it.
  struct Heard {
    SocketId socket = 0;
    bool in = false;
    bool out = false;
    bool broken = false;
  };
  static constexpr uint32_t kKept = UINT32_MAX;
  // The system's set and what its waits use; defined by each half.
  struct Kernel;
  struct KernelDeleter {
    void operator()(Kernel* kernel) const;
  };

  // Each system's half. OpenKernel gives null when the system gives no set.
  static Kernel* OpenKernel();
  void Register(SocketId socket, const Entry& entry);
  void Unregister(SocketId socket);
  // Fills heard_: within `timeoutMs` (0: a look), or after a wait elsewhere on handle().
  void Hear(int timeoutMs);
  void HearSinceWake();

  // Puts heard_ into `sockets`.
  int Answer(std::span<SocketInterest> sockets);
  bool SameAsLatest(std::span<const SocketInterest> sockets) const;

  std::unique_ptr<Kernel, KernelDeleter> kernel_;
  std::unordered_map<SocketId, Entry> members_;
  std::vector<Heard> heard_;
  std::vector<Asked> latest_;  // the latest Sync's list
  uint64_t closesSeen_ = 0;
  uint32_t round_ = 0;
};

}  // namespace chat
