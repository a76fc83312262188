// The ready set on Windows: every member tied to one event with WSAEventSelect, which Winsock
// sets when something happens on a member; a look with WSAPoll tells what is there already.
#include <winsock2.h>

#include <vector>

#include "platform/net.h"
#include "platform/ready_set.h"

namespace chat {
namespace {

long EventsOf(bool read, bool write) {
  return (read ? FD_READ | FD_ACCEPT | FD_CLOSE : 0) |
         (write ? FD_WRITE | FD_CONNECT | FD_CLOSE : 0);
}

}  // namespace

ReadySet::ReadySet() : closesSeen_(NetClosesSoFar()) {
  event_ = WSACreateEvent();
  if (event_ == WSA_INVALID_EVENT) event_ = nullptr;
  epoll_ = event_ != nullptr ? 0 : -1;
}

ReadySet::~ReadySet() {
  for (const auto& [socket, entry] : members_) {
    WSAEventSelect(static_cast<SOCKET>(socket), nullptr, 0);
  }
  if (event_ != nullptr) WSACloseEvent(event_);
}

void ReadySet::Register(SocketId socket, uint32_t events) {
  WSAEventSelect(static_cast<SOCKET>(socket), event_, static_cast<long>(events));
}

void ReadySet::Keep(SocketId socket) {
  if (event_ == nullptr) return;
  const auto events = static_cast<uint32_t>(EventsOf(true, false));
  members_[socket] = Entry{events, kKept};
  Register(socket, events);
}

void ReadySet::Sync(std::span<const SocketInterest> sockets) {
  if (event_ == nullptr) return;
  round_ = round_ + 1 == kKept ? 1 : round_ + 1;
  // A closed socket left its tie by itself; its number may now be a new socket's.
  const uint64_t closes = NetClosesSoFar();
  const bool all = closes != closesSeen_;
  closesSeen_ = closes;
  for (const SocketInterest& s : sockets) {
    const auto events = static_cast<uint32_t>(EventsOf(s.read, s.write));
    if (s.socket <= 0 || events == 0) continue;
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
    WSAEventSelect(static_cast<SOCKET>(it->first), nullptr, 0);
    it = members_.erase(it);
  }
}

bool ReadySet::Wait(int timeoutMs) {
  if (event_ == nullptr) return false;
  std::vector<SocketInterest> look;
  look.reserve(members_.size());
  for (const auto& [socket, entry] : members_) {
    look.push_back({socket, (entry.events & FD_READ) != 0, (entry.events & FD_WRITE) != 0});
  }
  WSAResetEvent(event_);
  if (NetWaitReady(look, 0) > 0) return true;
  if (timeoutMs <= 0) return false;
  if (WaitForSingleObject(event_, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) return false;
  return NetWaitReady(look, 0) > 0;
}

}  // namespace chat
