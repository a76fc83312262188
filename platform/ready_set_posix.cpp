// The epoll set over the sockets of platform/net.h.
#include "platform/ready_set.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/net.h"

namespace chat {

ReadySet::ReadySet() : epoll_(epoll_create1(EPOLL_CLOEXEC)), closesSeen_(NetClosesSoFar()) {}

ReadySet::~ReadySet() {
  if (epoll_ >= 0) close(epoll_);
}

void ReadySet::Register(SocketId socket, uint32_t events) {
  epoll_event e{};
  e.events = events;
  e.data.u64 = static_cast<uint64_t>(socket);
  const int fd = static_cast<int>(socket);
  if (epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &e) != 0 && errno == ENOENT) {
    epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &e);
  }
}

void ReadySet::Keep(SocketId socket) {
  members_[socket] = Entry{EPOLLIN, kKept};
  Register(socket, EPOLLIN);
}

void ReadySet::Sync(std::span<const SocketInterest> sockets) {
  if (epoll_ < 0) return;
  round_ = round_ + 1 == kKept ? 1 : round_ + 1;
  // A closed socket left the set by itself; its number may now be a new socket's.
  const uint64_t closes = NetClosesSoFar();
  const bool all = closes != closesSeen_;
  closesSeen_ = closes;
  for (const SocketInterest& s : sockets) {
    const uint32_t events =
        (s.read ? uint32_t{EPOLLIN | EPOLLRDHUP} : 0u) | (s.write ? uint32_t{EPOLLOUT} : 0u);
    auto [it, fresh] = members_.try_emplace(s.socket, Entry{events, round_});
    if (it->second.round == kKept) continue;
    if (fresh || all || it->second.events != events) Register(s.socket, events);
    it->second = Entry{events, round_};
  }
  for (auto it = members_.begin(); it != members_.end();) {
    if (it->second.round == round_ || it->second.round == kKept) {
      ++it;
      continue;
    }
    epoll_ctl(epoll_, EPOLL_CTL_DEL, static_cast<int>(it->first), nullptr);
    it = members_.erase(it);
  }
}

bool ReadySet::Wait(int timeoutMs) {
  epoll_event any{};
  int ready;
  do {
    ready = epoll_wait(epoll_, &any, 1, timeoutMs);
  } while (ready < 0 && errno == EINTR && timeoutMs == 0);
  return ready > 0;
}

}  // namespace chat
