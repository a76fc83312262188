// The host's side of TCP: a non-blocking listener, a table of 254 connection slots, each with
// its stream, and a poll that reports at most one network event per call.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/connection.h"
#include "platform/clock.h"

namespace chat {

constexpr int kSlotCount = 254;
constexpr int kFreeSlot = -1;

struct ServerNetwork {
  ConnectionId listener = 0;  // 0: none
  std::array<ConnectionId, kSlotCount> slots = FreeSlots();
  std::array<Stream, kSlotCount> streams;  // of the connection in the same slot
  int count = 0;                           // occupied slots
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
// First hands queued bytes to the connections that can take them and closes those that were
// to close once flushed. Then one accept attempt: a newcomer takes the lowest free slot (1,
// no data test in this call); while all 254 slots are taken it is closed at once and reports
// nothing. Then the lowest slot whose stream broke or overflowed (4, closed and freed).
// Otherwise the lowest slot with bytes pending or a held message due (2, again at every poll
// until it is received) or found closed after its last data (4); 0 when nothing happened.
// Never waits.
NetworkEvent PollServer(ServerNetwork& server, uint32_t now);
// The connection of the last event 1, 2 or 4; 0 after a poll that reported nothing.
ConnectionId EventConnection(const ServerNetwork& server);
// Looks at one connection of the table only, never accepting: 2 data pending or a held
// message due, 4 closed (closed and slot freed, as PollServer does), 0 nothing or not in the
// table.
NetworkEvent PollOneConnection(ServerNetwork& server, ConnectionId connection, uint32_t now);
// Closes every slot's connection and the listener; afterwards as at program start. Does
// nothing when nothing is open.
void CloseServer(ServerNetwork& server);

// Queues a message to a connection of the table; nothing for one that is not there.
void SendTo(ServerNetwork& server, ConnectionId connection, std::string_view text);
// Reads what the connection holds and takes its whole messages, in order.
std::vector<std::string> ReceiveMessages(ServerNetwork& server, ConnectionId connection,
                                         uint32_t now);
// The stream of a connection of the table, or null.
Stream* StreamOf(ServerNetwork& server, ConnectionId connection);
// The host is done with the connection: closed once its queue is out (at the latest when the
// queue breaks), its slot freed without an event.
void CloseWhenFlushed(ServerNetwork& server, ConnectionId connection);
// Closes the connection and frees its slot now, without an event; what it still queued is let go.
void CloseSlotNow(ServerNetwork& server, ConnectionId connection);
// Hands queued bytes over for at most `ms`, waiting for room; returns early once every queue
// is out. Used by the goodbyes, which keep their pause for it.
void FlushAllFor(ServerNetwork& server, uint32_t ms, const Clock& clock);
// What a wait for input watches: the listener, every occupied slot, and for writing the slots
// with a queue.
void AppendWaitSockets(const ServerNetwork& server, std::vector<SocketInterest>& sockets);
// Milliseconds until a held message of some slot is due; kNeverDue when none is held.
uint32_t NextHeldMessageDue(const ServerNetwork& server, uint32_t now);

}  // namespace chat
