// Raw loopback peers for network tests: plain sockets on 127.0.0.1 that play the other end of
// a connection and read it as a stream, the port a listener was given, and a count of open
// descriptors.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "core/connection.h"
#include "support/wait_until.h"

namespace chat {

// So that a failed expectation names the event.
void PrintTo(NetworkEvent event, std::ostream* os);

}  // namespace chat

namespace chat::testing {

// The port a socket is bound to (a listener opened on port 0 gets one from the kernel).
uint16_t BoundPort(int fd);

// Socket options a connection takes before it connects.
struct ConnectOptions {
  bool noDelay = false;   // TCP_NODELAY
  int receiveBuffer = 0;  // SO_RCVBUF; 0: the kernel's default
};

// A blocking connection to 127.0.0.1:port; -1 when refused.
int ConnectLoopback(uint16_t port, ConnectOptions options = {});

// A plain listener on 127.0.0.1 with a kernel-chosen port and no socket options; -1 on
// failure.
int ListenLoopback(int backlog = 16);

// A port that was free a moment ago: handed out by the kernel, then released.
uint16_t FreePort();

// True when `fd` has something to read (or a close to report) within `timeoutMs`.
bool BecomesReadable(int fd, int timeoutMs = 5000);

// Sends all of `text` from a raw peer; false on failure.
bool SendAll(int fd, std::string_view text);

// Closes with a reset instead of an orderly shutdown.
void ResetClose(int fd);

// True when the peer's side reads end of file within `timeoutMs` (after any data it sent).
bool SeesEof(int fd, int timeoutMs = 5000);

// One end of a connection, read as a stream (messages may arrive glued together): what came
// and was not yet taken, and whether the other end has closed or reset it.
class LoopbackPeer {
 public:
  LoopbackPeer() = default;
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;
  ~LoopbackPeer() { Close(); }

  int fd() const { return fd_; }

  // The bytes in one send call; false when not all of them were taken.
  bool Send(std::string_view bytes) { return fd_ >= 0 && SendAll(fd_, bytes); }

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
  std::string Take(std::size_t size = 0,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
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
  // Waits until the other end has closed the connection; false on timeout.
  bool WaitClosed(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return WaitUntil(
        [&] {
          Drain();
          return closed_;
        },
        timeout);
  }

  // Ends the connection in order, or with a reset.
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  void Reset() {
    if (fd_ >= 0) ResetClose(fd_);
    fd_ = -1;
  }

 protected:
  // Ends the connection held so far and starts afresh on `fd` (-1: none).
  void Adopt(int fd) {
    Close();
    fd_ = fd;
    closed_ = false;
    stream_.clear();
  }

 private:
  void Drain();

  int fd_ = -1;
  bool closed_ = false;  // the other end closed or reset the connection
  std::string stream_;   // received and not yet taken
};

// How many descriptors this process holds open.
int OpenDescriptorCount();

// Runs `body` while descriptor 0 is free, so the next descriptor the kernel hands out is 0;
// stdin is put back afterwards.
template <typename Body>
void WithDescriptorZeroFree(Body body) {
  const int saved = fcntl(0, F_DUPFD_CLOEXEC, 3);
  close(0);
  body();
  if (saved >= 0) {
    dup2(saved, 0);
    close(saved);
  }
}

inline bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

// Both ends of one loopback connection; either is closed by the destructor unless set to -1.
struct LoopbackPair {
  LoopbackPair() {
    const int listener = ListenLoopback(1);
    near = ConnectLoopback(BoundPort(listener));
    far = accept(listener, nullptr, nullptr);
    close(listener);
  }
  ~LoopbackPair() {
    if (near >= 0) close(near);
    if (far >= 0) close(far);
  }
  LoopbackPair(const LoopbackPair&) = delete;
  LoopbackPair& operator=(const LoopbackPair&) = delete;
  int near = -1;
  int far = -1;
};

}  // namespace chat::testing
