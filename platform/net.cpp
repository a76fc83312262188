// The sockets seam's bookkeeping, the same on every system: the count of closes, the wait's
// answer when the kernel gives none, and the process services put together.
#include "platform/net.h"

#include <algorithm>
#include <atomic>

#include "platform/net_halves.h"
#include "platform/own_address.h"

namespace chat {
namespace {

std::atomic<uint64_t> closes{0};

}  // namespace

void NetClose(SocketId fd) {
  if (fd <= 0) return;
  net_halves::CloseSocket(fd);
  closes.fetch_add(1, std::memory_order_relaxed);
}

uint64_t NetClosesSoFar() { return closes.load(std::memory_order_relaxed); }

int NetWaitReady(std::span<SocketInterest> sockets, int timeoutMs) {
  for (SocketInterest& s : sockets) s.readable = s.writable = false;
  if (!net_halves::Poll(sockets, std::max(timeoutMs, 0))) {
    // Without the kernel's answer every socket counts as ready: the reads then decide.
    for (SocketInterest& s : sockets) SetAnswer(s, true, true, false);
  }
  return static_cast<int>(
      std::count_if(sockets.begin(), sockets.end(),
                    [](const SocketInterest& s) { return s.readable || s.writable; }));
}

NetStack RealNetStack() {
  NetStack net;
  net.start = [] { return net_halves::StartSockets(); };
  net.stop = [] { net_halves::StopSockets(); };
  net.computerName = [] { return net_halves::HostNameOrEmpty(); };
  net.firstOwnAddress = [] { return FirstInterfaceAddress(); };
  return net;
}

}  // namespace chat
