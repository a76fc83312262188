// Winsock 2 behind the network seam: the same contract as the POSIX side, with one point of
// difference: every socket is non-blocking, the client's too. Winsock has no per-call
// "don't wait" flag, and a socket that the window's wait watches through WSAEventSelect is
// made non-blocking by the system anyway; every read of ours follows a readiness check.
// Winsock before windows.h, which would bring in the old sockets.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>
#include <windows.h>
// clang-format on

#include <algorithm>
#include <array>
#include <climits>
#include <vector>

#include "platform/net.h"
#include "platform/net_halves.h"

namespace chat {
namespace {

constexpr int kListenBacklog = 100;

// A SOCKET is held whole: the id is 64 bits wide.
SOCKET AsSocket(SocketId id) { return static_cast<SOCKET>(id); }
SocketId AsId(SOCKET s) { return s == INVALID_SOCKET ? 0 : static_cast<SocketId>(s); }

SOCKET NewTcpSocket() {
  return WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                    WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}

bool SetNonBlocking(SOCKET s) {
  u_long on = 1;
  return ioctlsocket(s, FIONBIO, &on) == 0;
}

// As on POSIX: no delay, and keepalive probes after 10 s idle, 5 s apart (Windows sends 10).
void SetNoDelay(SOCKET s) {
  const BOOL on = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  tcp_keepalive alive{};
  alive.onoff = 1;
  alive.keepalivetime = kKeepAliveIdleS * 1000;
  alive.keepaliveinterval = kKeepAliveIntervalS * 1000;
  DWORD returned = 0;
  WSAIoctl(s, SIO_KEEPALIVE_VALS, &alive, sizeof alive, nullptr, 0, &returned, nullptr, nullptr);
}

// The IPv4 address of a dotted text; false when the text is not one.
bool ResolveDotted(std::string_view address, uint16_t port, sockaddr_in& target) {
  if (address.find('\0') != std::string_view::npos) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* found = nullptr;
  if (getaddrinfo(std::string(address).c_str(), nullptr, &hints, &found) != 0) return false;
  const bool ok = found != nullptr && found->ai_family == AF_INET;
  if (ok) {
    target = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    target.sin_port = htons(port);
  }
  freeaddrinfo(found);
  return ok;
}

// Waits for a non-blocking connect; true when it succeeded within the time.
bool FinishConnect(SOCKET s, int timeoutMs) {
  fd_set writable;
  fd_set failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(s, &writable);
  FD_SET(s, &failed);
  timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  if (select(0, nullptr, &writable, &failed, &limit) <= 0) return false;
  if (FD_ISSET(s, &failed)) return false;
  int error = 0;
  int length = sizeof error;
  return getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0 &&
         error == 0;
}

// True when the socket has data or a close to report right now.
bool ReadableNow(SOCKET s) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(s, &readable);
  timeval now{0, 0};
  return select(0, &readable, nullptr, nullptr, &now) > 0;
}

bool IsBrokenConnection(int error) {
  switch (error) {
    case WSAECONNRESET:
    case WSAECONNABORTED:
    case WSAENOTCONN:
    case WSAESHUTDOWN:
    case WSAENETRESET:
      return true;
    default:
      return false;
  }
}

}  // namespace

SocketId NetOpenListener(uint16_t port) {
  const SOCKET s = NewTcpSocket();
  if (s == INVALID_SOCKET) return 0;
  // Windows lets a second socket bind a port in use unless the first claims it exclusively;
  // two servers on one port must fail as they do elsewhere.
  const BOOL on = TRUE;
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  any.sin_port = htons(port);
  if (setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on),
                 sizeof on) != 0 ||
      bind(s, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0 ||
      listen(s, kListenBacklog) != 0 || !SetNonBlocking(s)) {
    closesocket(s);
    return 0;
  }
  return AsId(s);
}

// Of the calling thread's latest accept: each program's loop asks right after its own.
thread_local bool acceptOutOfDescriptors = false;

SocketId NetAccept(SocketId listener) {
  acceptOutOfDescriptors = false;
  if (listener <= 0) return 0;
  const SOCKET s = accept(AsSocket(listener), nullptr, nullptr);
  if (s == INVALID_SOCKET) {
    const int error = WSAGetLastError();
    acceptOutOfDescriptors = error == WSAEMFILE || error == WSAENOBUFS;
    return 0;
  }
  // Winsock hands the listener's mode on, but a listener made elsewhere may block.
  SetNonBlocking(s);
  // A program the host starts must not hold the participants' connections open.
  SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  SetNoDelay(s);
  return AsId(s);
}

bool NetAcceptOutOfDescriptors() { return acceptOutOfDescriptors; }

IoResult NetPeek(SocketId fd, int n) {
  if (fd <= 0 || n <= 0) return {IoStatus::kWouldBlock, 0};
  const SOCKET s = AsSocket(fd);
  if (!ReadableNow(s)) return {IoStatus::kWouldBlock, 0};
  std::array<char, 64> scratch{};
  const int size = std::min<int>(n, static_cast<int>(scratch.size()));
  const int got = recv(s, scratch.data(), size, MSG_PEEK);
  if (got > 0) return {IoStatus::kDone, got};
  if (got == 0 || IsBrokenConnection(WSAGetLastError())) return {IoStatus::kClosed, 0};
  return {IoStatus::kWouldBlock, 0};
}

IoResult NetReceiveNow(SocketId fd, char* block, int size) {
  if (fd <= 0 || block == nullptr || size <= 0) return {IoStatus::kBroken, 0};
  const int got = recv(AsSocket(fd), block, size, 0);
  if (got > 0) return {IoStatus::kDone, got};
  if (got == 0) return {IoStatus::kClosed, 0};
  return {WSAGetLastError() == WSAEWOULDBLOCK ? IoStatus::kWouldBlock : IoStatus::kBroken, 0};
}

IoResult NetSendNow(SocketId fd, std::string_view bytes) {
  if (fd <= 0) return {IoStatus::kBroken, 0};
  if (bytes.empty()) return {IoStatus::kWouldBlock, 0};
  const int size = static_cast<int>(std::min<size_t>(bytes.size(), INT_MAX));
  const int sent = send(AsSocket(fd), bytes.data(), size, 0);
  if (sent > 0) return {IoStatus::kDone, sent};
  if (sent == 0 || WSAGetLastError() == WSAEWOULDBLOCK) return {IoStatus::kWouldBlock, 0};
  return {IoStatus::kBroken, 0};
}

int NetPendingBytes(SocketId fd) {
  u_long pending = 0;
  if (fd <= 0 || ioctlsocket(AsSocket(fd), FIONREAD, &pending) != 0) return 0;
  return static_cast<int>(std::min<u_long>(pending, INT_MAX));
}

// Winsock tells it only on late systems; the readers' floor stands in for it.
uint32_t NetRetransmitMs(SocketId) { return 0; }

SocketId NetStartConnect(std::string_view address, uint16_t port) {
  sockaddr_in target{};
  if (!ResolveDotted(address, port, target)) return 0;
  const SOCKET s = NewTcpSocket();
  if (s == INVALID_SOCKET) return 0;
  SetNoDelay(s);
  const bool started = SetNonBlocking(s) && (connect(s, reinterpret_cast<const sockaddr*>(&target),
                                                     sizeof target) == 0 ||
                                             WSAGetLastError() == WSAEWOULDBLOCK);
  if (!started) {
    closesocket(s);
    return 0;
  }
  return AsId(s);
}

ConnectProgress NetConnectProgress(SocketId fd) {
  WSAPOLLFD p{AsSocket(fd), POLLWRNORM, 0};
  const int ready = WSAPoll(&p, 1, 0);
  if (ready < 0) return ConnectProgress::kFailed;
  if (ready == 0) return ConnectProgress::kPending;
  // A refused connect shows as an error or a hang-up, not as writable.
  if ((p.revents & (POLLERR | POLLHUP)) != 0) return ConnectProgress::kFailed;
  int error = 0;
  int size = sizeof error;
  if (getsockopt(AsSocket(fd), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0 ||
      error != 0) {
    return ConnectProgress::kFailed;
  }
  return ConnectProgress::kConnected;
}

SocketId NetConnect(std::string_view address, uint16_t port, int timeoutMs) {
  const SocketId fd = NetStartConnect(address, port);
  if (fd == 0) return 0;
  if (!FinishConnect(AsSocket(fd), timeoutMs)) {
    closesocket(AsSocket(fd));
    return 0;
  }
  return fd;
}

namespace net_halves {

bool StartSockets() {
  WSADATA data{};
  return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

void StopSockets() { WSACleanup(); }

std::string HostNameOrEmpty() {
  // The programs' text is UTF-8; gethostname would give the system's code page.
  std::array<wchar_t, 1025> name{};
  DWORD length = static_cast<DWORD>(name.size() - 1);
  if (!GetComputerNameExW(ComputerNameDnsHostname, name.data(), &length) || length == 0) return {};
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(length), nullptr,
                                        0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(std::max(bytes, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(length), utf8.data(), bytes,
                      nullptr, nullptr);
  return utf8;
}

void CloseSocket(SocketId fd) { closesocket(AsSocket(fd)); }

bool Poll(std::span<SocketInterest> sockets, int timeoutMs) {
  // WSAPoll takes no empty set and no entry without interest: those wait or stay unready.
  std::vector<WSAPOLLFD> set;
  std::vector<size_t> asked;
  set.reserve(sockets.size());
  for (size_t i = 0; i < sockets.size(); ++i) {
    const SHORT events = static_cast<SHORT>((sockets[i].read ? POLLRDNORM : 0) |
                                            (sockets[i].write ? POLLWRNORM : 0));
    if (events == 0 || sockets[i].socket <= 0) continue;
    set.push_back(WSAPOLLFD{AsSocket(sockets[i].socket), events, 0});
    asked.push_back(i);
  }
  if (set.empty()) {
    if (timeoutMs > 0) Sleep(static_cast<DWORD>(timeoutMs));
    return true;
  }
  if (WSAPoll(set.data(), static_cast<ULONG>(set.size()), timeoutMs) < 0) return false;
  for (size_t k = 0; k < set.size(); ++k) {
    const SHORT r = set[k].revents;
    SetAnswer(sockets[asked[k]], (r & POLLRDNORM) != 0, (r & POLLWRNORM) != 0,
              (r & (POLLERR | POLLHUP | POLLNVAL)) != 0);
  }
  return true;
}

}  // namespace net_halves

}  // namespace chat
