// A host played by a test: a plain listener on 127.0.0.1 with a port the kernel chose, and
// the one connection it accepted, read as a stream (messages may arrive glued together).
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/loopback.h"
#include "support/wait_until.h"

namespace chat::testing {

class FakeHost {
 public:
  FakeHost() : listener_(ListenLoopback()), port_(BoundPort(listener_)) {}
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;
  ~FakeHost() {
    Close();
    if (listener_ >= 0) ::close(listener_);
  }

  uint16_t port() const { return port_; }
  int fd() const { return fd_; }

  // True when a client's connection waits to be accepted.
  bool HasPendingConnection() {
    pollfd p{listener_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  }

  // Takes the connection a client made; false when none comes within a few seconds.
  bool Accept() {
    Close();
    closed_ = false;
    stream_.clear();
    if (!BecomesReadable(listener_)) return false;
    fd_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    return fd_ >= 0;
  }

  // The bytes in one send call; false when not all of them were taken.
  bool Send(std::string_view bytes) { return fd_ >= 0 && SendAll(fd_, bytes); }

  // Everything received and not yet taken, after reading what is pending now.
  const std::string& Received() {
    Drain();
    return stream_;
  }
  // Waits until the stream holds `text`; false on timeout.
  bool WaitFor(std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    return WaitUntil([&] { return Received().find(text) != std::string::npos; }, timeout);
  }
  // Takes the whole stream received so far.
  std::string Take() {
    Drain();
    std::string taken;
    taken.swap(stream_);
    return taken;
  }
  // Waits until the client has closed the connection; false on timeout.
  bool WaitClosed(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    return WaitUntil(
        [&] {
          Drain();
          return closed_;
        },
        timeout);
  }

  // Ends the connection in order, or with a reset.
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  void Reset() {
    if (fd_ >= 0) ResetClose(fd_);
    fd_ = -1;
  }

 private:
  void Drain() {
    if (fd_ < 0 || closed_) return;
    char block[65536];
    for (;;) {
      const ssize_t n = ::recv(fd_, block, sizeof block, MSG_DONTWAIT);
      if (n > 0) {
        stream_.append(block, static_cast<std::size_t>(n));
        continue;
      }
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) closed_ = true;
      return;
    }
  }

  int listener_ = -1;
  uint16_t port_ = 0;
  int fd_ = -1;
  bool closed_ = false;  // the client closed or reset the connection
  std::string stream_;   // received and not yet taken
};

}  // namespace chat::testing
