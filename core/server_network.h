// The host's side of TCP: a non-blocking listener, a table of 254 connection slots and a
// poll that reports at most one network event per call. Also the send, receive and close
// operations that both programs use.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace chat {

using ConnectionId = int32_t;  // a socket descriptor; 0 for none

enum NetworkEvent : int {
  kNoEvent = 0,
  kNewConnection = 1,    // accepted and stored in a slot
  kDataPending = 2,      // nothing read yet
  kConnectionLost = 4,   // closed by the peer or broken; the slot is free again
};

constexpr int kSlotCount = 254;
constexpr int kListenBacklog = 100;
constexpr int kFreeSlot = -1;

struct ServerNetwork {
  ConnectionId listener = 0;  // 0: none
  std::array<ConnectionId, kSlotCount> slots = FreeSlots();
  int count = 0;                  // occupied slots
  ConnectionId eventConnection = 0;

  static constexpr std::array<ConnectionId, kSlotCount> FreeSlots() {
    std::array<ConnectionId, kSlotCount> s{};
    s.fill(kFreeSlot);
    return s;
  }
};

// The listener's id, or 0 when the socket cannot be made, bound or listened on. Only the
// low 16 bits of the port are used by the caller's conversion.
ConnectionId OpenServer(ServerNetwork& server, uint16_t port);
// One accept attempt first; otherwise the lowest slot with data pending (2) or found closed
// (4, slot freed); 0 when nothing happened. While the table is full a newcomer is closed.
int PollServer(ServerNetwork& server);
ConnectionId EventConnection(const ServerNetwork& server);
// Looks at one connection only: 2 data pending, 4 closed (slot freed), 0 nothing.
int PollOneConnection(ServerNetwork& server, ConnectionId connection);
// Closes every slot's connection and the listener; afterwards as at program start.
void CloseServer(ServerNetwork& server);

// Shared by both programs.
int ReceiveBlock(ConnectionId connection, char* block, int size);
int SendText(ConnectionId connection, std::string_view text);
void CloseConnection(ConnectionId connection);

}  // namespace chat
