// Winsock 2 behind the network seam: the same contract as the POSIX side. Every socket is
// non-blocking: a Windows socket that waits through WSAEventSelect is made so by the system
// anyway, and every read of ours follows a readiness check.
// Winsock first: windows.h would bring in the old sockets.
#include <winsock2.h>

#include <iphlpapi.h>
#include <windows.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <array>
#include <climits>
#include <vector>

#include "platform/net.h"

namespace chat {
namespace {

constexpr int kListenBacklog = 100;

SOCKET AsSocket(int id) { return static_cast<SOCKET>(static_cast<unsigned int>(id)); }
int AsId(SOCKET s) { return s == INVALID_SOCKET ? 0 : static_cast<int>(s); }

SOCKET NewTcpSocket() {
  return WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                    WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}

bool SetNonBlocking(SOCKET s) {
  u_long on = 1;
  return ioctlsocket(s, FIONBIO, &on) == 0;
}

void SetNoDelay(SOCKET s) {
  const BOOL on = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

std::string HostNameOrEmpty() {
  std::array<char, 1025> name{};
  if (gethostname(name.data(), static_cast<int>(name.size() - 1)) != 0) return {};
  return std::string(name.data());
}

// The first IPv4 address of an adapter that is up and not the loopback one; 0 when none.
// A name lookup of the own host name would do on many machines, but gives whatever the
// resolver caches first, loopback or a virtual adapter's address included.
uint32_t FirstAdapterAddress() {
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  ULONG result = ERROR_BUFFER_OVERFLOW;
  for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.resize(size);
    result = GetAdaptersAddresses(
        AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
        nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (result != NO_ERROR) return 0;
  for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); a != nullptr;
       a = a->Next) {
    if (a->OperStatus != IfOperStatusUp || a->IfType == IF_TYPE_SOFTWARE_LOOPBACK) continue;
    for (auto* u = a->FirstUnicastAddress; u != nullptr; u = u->Next) {
      const sockaddr* address = u->Address.lpSockaddr;
      if (address == nullptr || address->sa_family != AF_INET) continue;
      const uint32_t value = reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr;
      if ((ntohl(value) >> 24) != 127) return value;
    }
  }
  return 0;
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

int NetOpenListener(uint16_t port) {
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

int NetAccept(int listener) {
  if (listener <= 0) return 0;
  // The accepted socket takes the listener's non-blocking mode.
  const SOCKET s = accept(AsSocket(listener), nullptr, nullptr);
  if (s == INVALID_SOCKET) return 0;
  // A program the host starts must not hold the participants' connections open.
  SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  SetNoDelay(s);
  return AsId(s);
}

int NetPeek(int fd, int n) {
  if (fd <= 0 || n <= 0) return 0;
  const SOCKET s = AsSocket(fd);
  if (!ReadableNow(s)) return 0;
  std::array<char, 64> scratch{};
  const int size = std::min<int>(n, static_cast<int>(scratch.size()));
  const int got = recv(s, scratch.data(), size, MSG_PEEK);
  if (got > 0) return got;
  if (got == 0) return -2;
  return IsBrokenConnection(WSAGetLastError()) ? -2 : 0;
}

int NetReceive(int fd, char* block, int size) {
  if (fd <= 0 || block == nullptr || size < 0) return -1;
  const int got = recv(AsSocket(fd), block, size, 0);
  return got == SOCKET_ERROR ? -1 : got;
}

int NetSend(int fd, std::string_view bytes) {
  if (fd <= 0) return -1;
  const int size = static_cast<int>(std::min<size_t>(bytes.size(), INT_MAX));
  const int sent = send(AsSocket(fd), bytes.data(), size, 0);
  return sent == SOCKET_ERROR ? -1 : sent;
}

void NetClose(int fd) {
  if (fd > 0) closesocket(AsSocket(fd));
}

int NetPendingBytes(int fd) {
  u_long pending = 0;
  if (fd <= 0 || ioctlsocket(AsSocket(fd), FIONREAD, &pending) != 0) return 0;
  return static_cast<int>(std::min<u_long>(pending, INT_MAX));
}

int NetReadyForReading(std::span<const int> fds, std::span<bool> ready) {
  std::vector<WSAPOLLFD> set(fds.size());
  for (size_t i = 0; i < fds.size(); ++i) set[i] = WSAPOLLFD{AsSocket(fds[i]), POLLRDNORM, 0};
  if (set.empty() || WSAPoll(set.data(), static_cast<ULONG>(set.size()), 0) < 0) {
    std::fill(ready.begin(), ready.end(), true);
    return static_cast<int>(ready.size());
  }
  int count = 0;
  for (size_t i = 0; i < fds.size() && i < ready.size(); ++i) {
    ready[i] = set[i].revents != 0;
    count += ready[i] ? 1 : 0;
  }
  return count;
}

int NetConnect(std::string_view address, uint16_t port, int timeoutMs) {
  sockaddr_in target{};
  if (!ResolveDotted(address, port, target)) return 0;
  const SOCKET s = NewTcpSocket();
  if (s == INVALID_SOCKET) return 0;
  SetNoDelay(s);
  const bool connected =
      SetNonBlocking(s) &&
      (connect(s, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0 ||
       (WSAGetLastError() == WSAEWOULDBLOCK && FinishConnect(s, timeoutMs)));
  if (!connected) {
    closesocket(s);
    return 0;
  }
  return AsId(s);
}

NetStack RealNetStack() {
  NetStack net;
  net.start = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  };
  net.stop = [] { WSACleanup(); };
  net.computerName = [] { return HostNameOrEmpty(); };
  net.firstOwnAddress = [] { return FirstAdapterAddress(); };
  return net;
}

}  // namespace chat
