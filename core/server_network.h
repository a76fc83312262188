// The host's side of TCP: a non-blocking listener, a table of 254 connection slots and a
// poll that reports at most one network event per call. Also the send, receive and close
// operations that both programs use.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace chat {

using ConnectionId = int32_t;  // a socket descriptor; 0 for none

enum NetworkEvent : int {
  kNoEvent = 0,
  kNewConnection = 1,   // accepted and stored in a slot
  kDataPending = 2,     // nothing read yet
  kConnectionLost = 4,  // closed by the peer or broken; the slot is free again
};

constexpr int kSlotCount = 254;
constexpr int kListenBacklog = 100;
constexpr int kFreeSlot = -1;

struct ServerNetwork {
  ConnectionId listener = 0;  // 0: none
  std::array<ConnectionId, kSlotCount> slots = FreeSlots();
  int count = 0;  // occupied slots
  ConnectionId eventConnection = 0;

  static constexpr std::array<ConnectionId, kSlotCount> FreeSlots() {
    std::array<ConnectionId, kSlotCount> s{};
    s.fill(kFreeSlot);
    return s;
  }
};

// The listener's id, or 0 when the socket cannot be made, bound (the port is in use) or
// listened on. Callers convert a typed port number to uint16_t, keeping its low 16 bits.
ConnectionId OpenServer(ServerNetwork& server, uint16_t port);
// One accept attempt first: a newcomer takes the lowest free slot (1, no data test in this
// call); while all 254 slots are taken it is closed at once and reports nothing. Otherwise
// the lowest slot with data pending (2, again at every poll until it is read) or found
// closed or reset after its last data (4, connection closed and slot freed); 0 when nothing
// happened. Never waits.
int PollServer(ServerNetwork& server);
// The connection of the last event 1, 2 or 4; 0 after a poll that reported nothing.
ConnectionId EventConnection(const ServerNetwork& server);
// Looks at one connection of the table only, never accepting: 2 data pending, 4 closed
// (closed and slot freed, as PollServer does), 0 nothing or not in the table.
int PollOneConnection(ServerNetwork& server, ConnectionId connection);
// Closes every slot's connection and the listener; afterwards as at program start. Does
// nothing when nothing is open.
void CloseServer(ServerNetwork& server);

// Shared by both programs.
constexpr int kReceiveBlockSize = 1000000;  // one receive is one message, in both programs
// One recv without flags into the block (never waits on the host's non-blocking sockets):
// bytes read, 0 when the peer closed, -1 on error.
int ReceiveBlock(ConnectionId connection, char* block, int size);
// One send of all bytes, never looped, never raising SIGPIPE: bytes sent, or -1 on error.
int SendText(ConnectionId connection, std::string_view text);
// Closes the connection when its id is above 0; the slot table is not touched.
void CloseConnection(ConnectionId connection);
// One receive of up to kReceiveBlockSize bytes into `block` (sized on first use and reused
// after), taken as one message cut at its first zero byte; empty when the peer closed or the
// receive failed. Only the bytes of this receive are read back, so the block needs no
// clearing between messages.
std::string ReceiveMessage(ConnectionId connection, std::vector<char>& block);

}  // namespace chat
