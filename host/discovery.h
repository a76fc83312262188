// The host's side of the channel that finds hosts on the LAN: a UDP socket on the chat's port
// while the server is open, and the answers to the questions it takes (docs/protocol.md).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/discovery.h"
#include "platform/socket_id.h"

namespace chat {

struct HostState;

struct HostDiscovery {
  SocketId socket = 0;  // 0 while the server is closed, or when the port could not be had
  uint16_t port = 0;
  AnswerLimiter limiter;
};

// Datagrams taken in one pass at most: a flood waits in the kernel, which drops its excess.
constexpr int kMostQuestionsPerPass = 16;

// Opens the socket on the server's port; the server works without it (a port taken by
// another program) and then simply goes unfound.
void OpenDiscovery(HostState& host, uint16_t port);
void CloseDiscovery(HostState& host);
// Takes what waits on the socket, when the pass's wait found some, and answers each
// well-formed question the limits allow.
void AnswerQuestions(HostState& host, std::span<const SocketInterest> answer);
// The socket for the pass's wait, while it is open.
void AppendDiscoverySocket(const HostState& host, std::vector<SocketInterest>& sockets);

}  // namespace chat
