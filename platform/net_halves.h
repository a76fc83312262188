// What each system's half of the sockets seam (net_posix.cpp, net_win32.cpp) gives the part
// written once for both (net.cpp). Nothing else calls these.
#pragma once

#include <span>
#include <string>

#include "platform/socket_id.h"

namespace chat::net_halves {

bool StartSockets();  // false: the network cannot be used
void StopSockets();
std::string HostNameOrEmpty();
// The system's close of a socket above 0, not counted.
void CloseSocket(SocketId fd);
// One poll of the sockets for what each asks, for at most `timeoutMs` (0: a look), each
// answer put with SetAnswer; false when the kernel gave none.
bool Poll(std::span<SocketInterest> sockets, int timeoutMs);

}  // namespace chat::net_halves
