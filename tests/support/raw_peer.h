// A raw-socket participant for tests: connects to 127.0.0.1, sends protocol bytes exactly as
// given, and reads the host's stream as a stream (messages may arrive glued together).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/wait_until.h"

namespace chat::testing {

class RawPeer {
 public:
  RawPeer() = default;
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;
  ~RawPeer() { Close(); }

  // A blocking connect to 127.0.0.1:port with TCP_NODELAY; false when it is refused.
  bool Connect(uint16_t port) {
    Close();
    closed_ = false;
    stream_.clear();
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) return false;
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      Close();
      return false;
    }
    return true;
  }

  // The bytes in one send call; false when not all of them were taken.
  bool Send(std::string_view bytes) {
    if (fd_ < 0) return false;
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }

  // Everything received and not yet taken, after reading what is pending now.
  const std::string& Received() {
    Drain();
    return stream_;
  }

  // Waits until the stream holds `text`; false on timeout.
  bool WaitFor(std::string_view text,
               std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return WaitUntil([&] { return Received().find(text) != std::string::npos; }, timeout);
  }

  // Waits until the stream holds at least `size` bytes, then takes all of it.
  std::string Take(std::size_t size, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    WaitUntil([&] { return Received().size() >= size; }, timeout);
    std::string taken;
    taken.swap(stream_);
    return taken;
  }

  // Waits for `text` and takes the stream up to and including it; "" on timeout.
  std::string TakeThrough(std::string_view text,
                          std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    if (!WaitFor(text, timeout)) return "";
    const std::size_t end = stream_.find(text) + text.size();
    std::string taken = stream_.substr(0, end);
    stream_.erase(0, end);
    return taken;
  }

  // Waits until the host has closed the connection; false on timeout.
  bool WaitClosed(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return WaitUntil(
        [&] {
          Drain();
          return closed_;
        },
        timeout);
  }

  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  int fd() const { return fd_; }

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

  int fd_ = -1;
  bool closed_ = false;  // the host closed or reset the connection
  std::string stream_;   // received and not yet taken
};

// A port that was free a moment ago: bound as port 0 and read back, then released.
inline uint16_t FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

}  // namespace chat::testing
