// How the seams name a socket, and what a wait asks of one. A Windows SOCKET is 64 bits wide,
// so the id is too.
#pragma once

#include <cstdint>

namespace chat {

using SocketId = std::int64_t;  // never 0 for a real socket; 0 means none

struct SocketInterest {
  SocketId socket = 0;
  bool read = true;       // wake when it has bytes or has closed
  bool write = false;     // wake when the kernel can take bytes
  bool readable = false;  // filled by the wait: read asked, and bytes or a close wait
  bool writable = false;  // filled by the wait: write asked, and the kernel takes bytes
};

}  // namespace chat
