// The wake signal on each system.
#include "platform/headless/wake_signal.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/eventfd.h>
#include <unistd.h>
#endif

#include <cstdint>

namespace chat {

#ifdef _WIN32

WakeSignal::WakeSignal() {
  WSADATA data{};
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
  const SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      listen(listener, 1) == 0 &&
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    const SOCKET raising = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(raising, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      const SOCKET watched = accept(listener, nullptr, nullptr);
      u_long on = 1;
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

bool WakeSignal::Raise() {
  return raising_ != 0 && send(static_cast<SOCKET>(raising_), "!", 1, 0) == 1;
}

void WakeSignal::Clear() {
  char drained[64];
  while (watched_ != 0 &&
         recv(static_cast<SOCKET>(watched_), drained, sizeof drained, 0) == sizeof drained) {
  }
}

#else

WakeSignal::WakeSignal() {
  const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd > 0) watched_ = raising_ = fd;
}

WakeSignal::~WakeSignal() {
  if (watched_ != 0) close(static_cast<int>(watched_));
}

bool WakeSignal::Raise() {
  const uint64_t one = 1;
  return raising_ != 0 && write(static_cast<int>(raising_), &one, sizeof one) > 0;
}

void WakeSignal::Clear() {
  uint64_t count = 0;
  if (watched_ != 0) (void)!read(static_cast<int>(watched_), &count, sizeof count);
}

#endif

}  // namespace chat
