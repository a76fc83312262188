// The connect that never waits over Winsock 2.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>

#include "platform/connect_start.h"
#include "platform/net_halves.h"

namespace chat {

// Starts a TCP connect without blocking and reports its outcome later. The socket returned may
// still be connecting, so the caller repeats NetConnectProgress while it says kPending. A socket
// that fails here is closed here; one that was returned is the caller's to close.
SocketId NetStartConnect(std::string_view address, uint16_t port) {
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  // A NUL inside the text would end c_str() early and let a valid prefix pass.
  if (address.find('\0') != std::string_view::npos ||
      inet_pton(AF_INET, std::string(address).c_str(), &target.sin_addr) != 1) {
    return 0;
  }
  const SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                              WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return 0;
  u_long on = 1;
  net_halves::TuneConnection(static_cast<SocketId>(s));
  // Non-blocking mode must come before connect, which would otherwise wait; WSAEWOULDBLOCK then
  // means under way.
  if (ioctlsocket(s, FIONBIO, &on) != 0 ||
      (connect(s, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0 &&
       WSAGetLastError() != WSAEWOULDBLOCK)) {
    closesocket(s);
    return 0;
  }
  return static_cast<SocketId>(s);
}

ConnectProgress NetConnectProgress(SocketId fd) {
  WSAPOLLFD p{static_cast<SOCKET>(fd), POLLWRNORM, 0};
  const int ready = WSAPoll(&p, 1, 0);
  if (ready < 0) return ConnectProgress::kFailed;
  if (ready == 0) return ConnectProgress::kPending;
  // A refused connect shows as an error or a hang-up, not as writable.
  if ((p.revents & (POLLERR | POLLHUP)) != 0) return ConnectProgress::kFailed;
  int error = 0;
  int size = sizeof error;
  // SO_ERROR holds the socket's pending error; zero here confirms the connect.
  if (getsockopt(static_cast<SOCKET>(fd), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error),
                 &size) != 0 ||
      error != 0) {
    return ConnectProgress::kFailed;
  }
  return ConnectProgress::kConnected;
}

}  // namespace chat
