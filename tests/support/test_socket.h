// The raw socket operations the test peers need beyond platform/net.h: sockets made without
// the programs' settings, a reset close, one direction shut, buffer sizes, the bound port and
// the bytes not yet sent. One half for POSIX, one for Winsock; CMake builds the platform's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "platform/socket_id.h"

namespace chat::testing {

// True where sockets are POSIX descriptors: small numbers from 0 up, counted in
// /proc/self/fd, with fcntl flags (blocking mode, FD_CLOEXEC) and beside pipes that poll.
// Cases that check those skip without them.
bool HasPosixDescriptors();

// Whether `socket` still stands for an open socket (or, on POSIX, any open descriptor).
bool IsOpen(SocketId socket);
// How many descriptors this process holds open; -1 without POSIX descriptors.
int OpenDescriptorCount();
// Runs `body` while descriptor 0 is free, so that the next descriptor the kernel hands out
// is 0; stdin is put back afterwards. Without POSIX descriptors only runs `body`.
void WithDescriptorZeroFree(const std::function<void()>& body);
// The descriptor flags; false where the platform cannot tell them.
bool IsNonBlocking(SocketId socket);
bool IsCloseOnExec(SocketId socket);
// A pipe whose read end holds one byte: readable to the kernel, but no socket. False
// without POSIX descriptors.
bool PipeWithAByte(SocketId& readEnd, SocketId& writeEnd);

// Gives SIGPIPE its default action back, which ends the process: a test runner may hand it
// down ignored, which would hide a send that raises it. Nothing where sends raise no signal.
void RestoreSigpipe();

// A plain listener with a port the kernel chose and no socket options, on 127.0.0.1 or, with
// `everyAddress`, on every address, the way another program would listen; -1 on failure.
SocketId ListenPlain(int backlog, bool everyAddress = false);

// A connection to 127.0.0.1:port whose receive buffer is set to `bytes` before it connects,
// so that the window it offers stays small; with TCP_NODELAY, blocking on POSIX and
// non-blocking on Winsock as NetConnect leaves it. -1 when refused.
SocketId ConnectWithReceiveBuffer(uint16_t port, int bytes);

// Starts a connection to 127.0.0.1:port without waiting for it; the socket is non-blocking.
// -1 when not even the start worked.
SocketId StartConnect(uint16_t port);

// Both ends of one local stream connection, blocking: a socket pair where the platform has
// one, else loopback TCP. False when they cannot be made.
bool ConnectedPair(SocketId& first, SocketId& second);

// The port a socket is bound to; 0 when it cannot be told.
uint16_t BoundPort(SocketId socket);

// Closes with a reset (SO_LINGER 0) instead of an orderly shutdown.
void ResetClose(SocketId socket);

// Ends the sending direction: the peer reads end of file, this end can still read.
void ShutdownWrite(SocketId socket);

void SetNonBlocking(SocketId socket);
bool HasNoDelay(SocketId socket);

// One recv without flags, which waits on a blocking socket: the count, 0 at the end of the
// stream, -1 on failure (a non-blocking socket with nothing to read among them).
int PlainReceive(SocketId socket, char* block, int size);

enum class SocketBuffer { kReceive, kSend };
// Asks for a buffer of `bytes`; `pastTheLimit` asks beyond the system's cap where the rights
// allow it (root on Linux). The size granted, which the kernel may have doubled or capped.
int SetBuffer(SocketId socket, SocketBuffer which, int bytes, bool pastTheLimit = false);

// The bytes handed to the kernel that the peer has not acknowledged yet; -1 where the
// platform cannot tell (Winsock).
int UnsentBytes(SocketId socket);

// Moves `socket` to the descriptor `number`, closing whatever held that number; false where
// sockets have no numbers to choose (Winsock).
bool MoveToNumber(SocketId socket, SocketId number);

// Sockets watched for reading from one wait to the next, each under a number of the caller's
// (epoll on Linux). Add and Remove may be called while another thread waits.
class ReadWatch {
 public:
  ReadWatch();
  ~ReadWatch();
  ReadWatch(const ReadWatch&) = delete;
  ReadWatch& operator=(const ReadWatch&) = delete;

  bool Add(SocketId socket, uint32_t tag);
  void Remove(SocketId socket);
  // Waits at most `timeoutMs` until a socket is readable or closed; fills `ready` with the
  // tags of those that are, as many as fit, and gives their number.
  int Wait(std::span<uint32_t> ready, int timeoutMs);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace chat::testing
