// The few POSIX socket calls the shared test suites make, on Winsock, for their Windows
// build: descriptors are the SOCKET values as int, errors land in errno, MSG_DONTWAIT is a
// readiness check first. Found through the stub headers beside it in place of the POSIX ones.
#pragma once

#include <io.h>
#include <sys/types.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

// The 16-bit pointer words, empty macros in windows.h, are plain names in the suites.
#undef near
#undef far

#define SOCK_CLOEXEC 0
#define SOCK_NONBLOCK 0
#define MSG_NOSIGNAL 0
#define MSG_DONTWAIT 0x40000000
#define SHUT_RD SD_RECEIVE
#define SHUT_WR SD_SEND
#define SHUT_RDWR SD_BOTH
#define SO_RCVBUFFORCE SO_RCVBUF
#define SO_SNDBUFFORCE SO_SNDBUF
#ifndef SIGPIPE
#define SIGPIPE 13
#endif
#define F_GETFD 1
#define FD_CLOEXEC 1
#define F_GETFL 3
#define F_SETFL 4
#define F_DUPFD_CLOEXEC 1030
#define O_NONBLOCK 04000
#define O_CLOEXEC 02000000

namespace chat::windows_tests {

// Winsock wants one start-up per process before the first socket.
inline const bool kWinsockStarted = [] {
  WSADATA data{};
  return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}();

inline int ErrnoOf(int wsaError) {
  switch (wsaError) {
    case WSAEWOULDBLOCK:
      return EAGAIN;
    case WSAECONNRESET:
    case WSAECONNABORTED:
      return ECONNRESET;
    case WSAEINTR:
      return EINTR;
    case WSAEINPROGRESS:
      return EINPROGRESS;
    default:
      return EIO;
  }
}

template <typename Result>
Result WithErrno(Result result) {
  if (result < 0) errno = ErrnoOf(WSAGetLastError());
  return result;
}

inline bool ReadableNow(SOCKET s) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(s, &readable);
  timeval now{0, 0};
  return select(0, &readable, nullptr, nullptr, &now) > 0;
}

inline SOCKET AsSocket(int fd) { return static_cast<SOCKET>(static_cast<unsigned int>(fd)); }

}  // namespace chat::windows_tests

// The C runtime's close() is for its file handles; the suites close sockets with it.
inline int chat_windows_close(int fd) {
  using namespace chat::windows_tests;
  if (closesocket(AsSocket(fd)) == 0) return 0;
  if (WSAGetLastError() == WSAENOTSOCK) return _close(fd);
  errno = ErrnoOf(WSAGetLastError());
  return -1;
}
#define close chat_windows_close

template <typename T>
ssize_t recv(int fd, T* buffer, std::size_t size, int flags) {
  using namespace chat::windows_tests;
  const SOCKET s = AsSocket(fd);
  if ((flags & MSG_DONTWAIT) != 0 && !ReadableNow(s)) {
    errno = EAGAIN;
    return -1;
  }
  return WithErrno<ssize_t>(
      ::recv(s, reinterpret_cast<char*>(buffer), static_cast<int>(size), flags & ~MSG_DONTWAIT));
}

template <typename T>
ssize_t send(int fd, const T* bytes, std::size_t size, int flags) {
  using namespace chat::windows_tests;
  return WithErrno<ssize_t>(::send(AsSocket(fd), reinterpret_cast<const char*>(bytes),
                                   static_cast<int>(size), flags & ~MSG_DONTWAIT));
}

template <typename T>
int setsockopt(int fd, int level, int name, const T* value, socklen_t size) {
  return ::setsockopt(chat::windows_tests::AsSocket(fd), level, name,
                      reinterpret_cast<const char*>(value), size);
}

template <typename T>
int getsockopt(int fd, int level, int name, T* value, socklen_t* size) {
  return ::getsockopt(chat::windows_tests::AsSocket(fd), level, name,
                      reinterpret_cast<char*>(value), size);
}

inline int accept4(int fd, sockaddr* address, socklen_t* length, int) {
  const SOCKET s = ::accept(chat::windows_tests::AsSocket(fd), address, length);
  return s == INVALID_SOCKET ? -1 : static_cast<int>(s);
}

// A connected pair over loopback TCP; the family asked for is not looked at.
inline int socketpair(int, int, int, int ends[2]) {
  const SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  SOCKET one = INVALID_SOCKET;
  SOCKET two = INVALID_SOCKET;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      listen(listener, 1) == 0 &&
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    one = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(one, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      two = ::accept(listener, nullptr, nullptr);
    }
  }
  closesocket(listener);
  if (two == INVALID_SOCKET) {
    if (one != INVALID_SOCKET) closesocket(one);
    errno = EIO;
    return -1;
  }
  ends[0] = static_cast<int>(one);
  ends[1] = static_cast<int>(two);
  return 0;
}

// read() and write() on sockets, for a suite that defines `read` and `write` to these after
// its other includes (the C runtime's own are for its file handles).
inline int chat_windows_read(int fd, void* buffer, unsigned size) {
  return static_cast<int>(recv(fd, static_cast<char*>(buffer), size, 0));
}
inline int chat_windows_write(int fd, const void* bytes, unsigned size) {
  return static_cast<int>(send(fd, static_cast<const char*>(bytes), size, 0));
}

// FIONREAD as on Linux; Winsock cannot tell how much the peer has not acknowledged yet
// (SIOCOUTQ), so that query fails and the suites go by their own queues alone.
#define SIOCOUTQ 0x5411
inline int ioctl(int fd, unsigned long request, int* value) {
  if (request == static_cast<unsigned long>(FIONREAD)) {
    u_long pending = 0;
    if (ioctlsocket(chat::windows_tests::AsSocket(fd), FIONREAD, &pending) != 0) return -1;
    *value = static_cast<int>(pending);
    return 0;
  }
  errno = EINVAL;
  return -1;
}

inline int poll(pollfd* set, unsigned long count, int timeoutMs) {
  return chat::windows_tests::WithErrno(WSAPoll(set, count, timeoutMs));
}

// Descriptor status flags and pipes have no Windows form: a case that asks for them belongs on the
// Windows skip list, and ends the suite loudly until it is there.
[[noreturn]] inline void LinuxOnly(const char* call) {
  std::fprintf(stderr, "%s has no Windows form: skip this case in tests/windows\n", call);
  std::abort();
}
// F_GETFD is whether the socket is open, and close-on-exec where the handle is not inherited.
inline int fcntl(int fd, int command, ...) {
  if (command != F_GETFD) LinuxOnly("fcntl beyond F_GETFD");
  int type = 0;
  socklen_t length = sizeof type;
  const SOCKET s = chat::windows_tests::AsSocket(fd);
  if (::getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &length) != 0) {
    errno = EBADF;
    return -1;
  }
  DWORD flags = 0;
  GetHandleInformation(reinterpret_cast<HANDLE>(s), &flags);
  return (flags & HANDLE_FLAG_INHERIT) != 0 ? 0 : FD_CLOEXEC;
}
inline int pipe2(int*, int) { LinuxOnly("pipe2"); }
