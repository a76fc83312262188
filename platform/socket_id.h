// How the seams name a socket, what a wait asks of one and how it answers. A Windows SOCKET is
// 64 bits wide, so the id is too.
#pragma once

#include <cstdint>

namespace chat {

using SocketId = std::int64_t;  // never 0 for a real socket; 0 means none

struct SocketInterest {
  SocketId socket = 0;
  bool read = true;    // wake when it has bytes or has closed
  bool write = false;  // wake when the kernel can take bytes
  // Filled by the wait from the kernel's answer, false when it did not speak of the socket:
  bool readable = false;  // read asked, and bytes, a close, a reset or an error are pending
  bool writable = false;  // write asked, and the kernel can take bytes or the socket is broken
};

// Puts what the kernel said of a socket as the answer to what was asked: `in` for bytes or an
// orderly close, `out` for room, `broken` for a reset, an error or a hang-up, which a reader
// and a writer both learn of by their next call.
inline void SetAnswer(SocketInterest& s, bool in, bool out, bool broken) {
  s.readable = s.read && (in || broken);
  s.writable = s.write && (out || broken);
}

}  // namespace chat
