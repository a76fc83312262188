// The wake signal on Windows: a connected loopback pair, since a wait there watches sockets only.
#include <winsock2.h>

#include "platform/headless/wake_signal.h"

namespace chat {

// Both ids are set together, only once the pair is complete; on a failure they stay 0, so
// watched() gives 0 and Raise false.
WakeSignal::WakeSignal() {
  WSADATA data{};
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
  const SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  // The port is left 0, so bind picks a free one and getsockname writes it into address for the
  // connect below.
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      listen(listener, 1) == 0 &&
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    const SOCKET raising = socket(AF_INET, SOCK_STREAM, 0);
    // The listen backlog completes this connect before accept runs, so one thread can make both
    // ends.
    if (connect(raising, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      const SOCKET watched = accept(listener, nullptr, nullptr);
      u_long on = 1;
      // Clear needs the read end non-blocking: its recv must return, not wait, once the bytes are
      // gone.
      if (watched != INVALID_SOCKET && ioctlsocket(watched, FIONBIO, &on) == 0) {
        watched_ = static_cast<SocketId>(watched);
        raising_ = static_cast<SocketId>(raising);
      } else {
        if (watched != INVALID_SOCKET) closesocket(watched);
        closesocket(raising);
      }
    } else {
      closesocket(raising);
    }
  }
  closesocket(listener);
}

WakeSignal::~WakeSignal() {
  if (watched_ != 0) closesocket(static_cast<SOCKET>(watched_));
  if (raising_ != 0) closesocket(static_cast<SOCKET>(raising_));
  WSACleanup();
}

// Each raise adds one byte, and the read end stays readable until Clear takes them.
bool WakeSignal::Raise() {
  return raising_ != 0 && send(static_cast<SOCKET>(raising_), "!", 1, 0) == 1;
}

void WakeSignal::Clear() {
  char drained[64];
  // A full block may leave more behind: 70 pending bytes take two reads, 64 then 6, and the short
  // one ends the loop.
  while (watched_ != 0 &&
         recv(static_cast<SOCKET>(watched_), drained, sizeof drained, 0) == sizeof drained) {
  }
}

}  // namespace chat
