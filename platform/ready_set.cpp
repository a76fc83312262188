// The ready set's bookkeeping, the same on every system: which sockets are members and how,
// what changed since the last Sync, and where the kernel's answer for a member goes.
#include "platform/ready_set.h"

#include "platform/net.h"

namespace chat {

ReadySet::ReadySet() : kernel_(OpenKernel()), closesSeen_(NetClosesSoFar()) {}

ReadySet::~ReadySet() {
  if (!usable()) return;
  for (const auto& [socket, entry] : members_) Unregister(socket);
}

void ReadySet::Keep(SocketId socket) {
  if (!usable() || socket <= 0) return;
  const Entry entry{true, false, kKept, 0};
  members_[socket] = entry;
  Register(socket, entry);
}

bool ReadySet::SameAsLatest(std::span<const SocketInterest> sockets) const {
  if (sockets.size() != latest_.size()) return false;
  for (std::size_t k = 0; k < sockets.size(); ++k) {
    const SocketInterest& s = sockets[k];
    const Asked& a = latest_[k];
    if (s.socket != a.socket || s.read != a.read || s.write != a.write) return false;
  }
  return true;
}

void ReadySet::Sync(std::span<const SocketInterest> sockets) {
  if (!usable()) return;
  // A closed socket left the set by itself; its number may now be a new socket's.
  const uint64_t closes = NetClosesSoFar();
  const bool all = closes != closesSeen_;
  // An idle program asks for the same every pass: members, their asks and places all stand.
  if (!all && SameAsLatest(sockets)) return;
  closesSeen_ = closes;
  round_ = round_ + 1 == kKept ? 1 : round_ + 1;
  latest_.clear();
  for (const SocketInterest& s : sockets) latest_.push_back({s.socket, s.read, s.write});
  for (std::size_t k = 0; k < sockets.size(); ++k) {
    const SocketInterest& s = sockets[k];
    if (s.socket <= 0 || (!s.read && !s.write)) continue;
    const Entry wanted{s.read, s.write, round_, k};
    auto [it, fresh] = members_.try_emplace(s.socket, wanted);
    if (it->second.round == kKept) continue;
    if (fresh || all || it->second.read != s.read || it->second.write != s.write) {
      Register(s.socket, wanted);
    }
    it->second = wanted;
  }
  for (auto it = members_.begin(); it != members_.end();) {
    if (it->second.round == round_ || it->second.round == kKept) {
      ++it;
      continue;
    }
    Unregister(it->first);
    it = members_.erase(it);
  }
}

int ReadySet::Wait(std::span<SocketInterest> sockets, int timeoutMs) {
  heard_.clear();
  if (usable()) Hear(timeoutMs);
  return Answer(sockets);
}

int ReadySet::Collect(std::span<SocketInterest> sockets) {
  heard_.clear();
  if (usable()) HearSinceWake();
  return Answer(sockets);
}

int ReadySet::Answer(std::span<SocketInterest> sockets) {
  for (SocketInterest& s : sockets) s.readable = s.writable = false;
  int count = 0;
  for (const Heard& h : heard_) {
    const auto it = members_.find(h.socket);
    if (it == members_.end() || it->second.round != round_) continue;  // kept, or gone since
    const std::size_t k = it->second.index;
    if (k >= sockets.size() || sockets[k].socket != h.socket) continue;
    SetAnswer(sockets[k], h.in, h.out, h.broken);
    if (sockets[k].readable || sockets[k].writable) ++count;
  }
  return count;
}

}  // namespace chat
