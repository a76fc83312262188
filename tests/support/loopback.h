// Raw loopback peers for network tests: plain sockets on 127.0.0.1 that play the other end of
// a connection and read it as a stream, over the network seam and the tests' own socket seam.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "core/connection.h"
#include "platform/net.h"
#include "support/test_socket.h"
#include "support/wait_until.h"

namespace chat {

// So that a failed expectation names the event.
void PrintTo(NetworkEvent event, std::ostream* os);

}  // namespace chat

namespace chat::testing {

// Socket options a connection takes before it connects.
struct ConnectOptions {
  int receiveBuffer = 0;  // SO_RCVBUF; 0: the kernel's default
};

// A connection to 127.0.0.1:port with TCP_NODELAY, made by NetConnect (blocking on POSIX)
// unless a receive buffer is asked for; -1 when refused.
SocketId ConnectLoopback(uint16_t port, ConnectOptions options = {});

// A plain listener on 127.0.0.1 with a kernel-chosen port and no socket options; -1 on
// failure.
inline SocketId ListenLoopback(int backlog = 16) { return ListenPlain(backlog); }

// A port that was free a moment ago: handed out by the kernel, then released.
uint16_t FreePort();

// True when `fd` has something to read (or a close to report) within `timeoutMs`.
bool BecomesReadable(SocketId fd, int timeoutMs = 5000);
// True when the kernel takes bytes for `fd` within `timeoutMs`.
bool BecomesWritable(SocketId fd, int timeoutMs = 5000);

// Sends all of `text` from a raw peer, waiting for room as a blocking send would; false when
// the connection broke or took nothing for a long while.
bool SendAll(SocketId fd, std::string_view text);

// True when the peer's side reads end of file within `timeoutMs` (after any data it sent).
bool SeesEof(SocketId fd, int timeoutMs = 5000);

// One end of a connection, read as a stream (messages may arrive glued together): what came
// and was not yet taken, and whether the other end has closed or reset it.
class LoopbackPeer {
 public:
  LoopbackPeer() = default;
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;
  ~LoopbackPeer() { Close(); }

  SocketId fd() const { return fd_; }

  // All the bytes, as SendAll sends them; false when not all of them were taken.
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
    NetClose(fd_);
    fd_ = -1;
  }
  void Reset() {
    if (fd_ >= 0) ResetClose(fd_);
    fd_ = -1;
  }

 protected:
  // Ends the connection held so far and starts afresh on `fd` (-1: none).
  void Adopt(SocketId fd) {
    Close();
    fd_ = fd;
    closed_ = false;
    stream_.clear();
  }

 private:
  void Drain();

  SocketId fd_ = -1;
  bool closed_ = false;  // the other end closed or reset the connection
  std::string stream_;   // received and not yet taken
};

}  // namespace chat::testing
