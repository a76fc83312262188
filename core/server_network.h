// The host's side of TCP: a non-blocking listener, a table of 254 connection slots, each one
// `Connection`, and a poll that reports at most one network event per call from what the
// pass's wait said of the sockets.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/connection.h"
#include "core/send_pool.h"
#include "platform/clock.h"

namespace chat {

constexpr int kSlotCount = 254;
constexpr ConnectionId kFreeSlot = -1;

struct ServerNetwork {
  ServerNetwork();

  ConnectionId listener = 0;                     // 0: none
  std::array<Connection, kSlotCount> slots;      // id kFreeSlot marks a free slot
  std::unordered_map<ConnectionId, int> slotOf;  // of every occupied slot, by its id
  int count = 0;                                 // occupied slots
  ConnectionId eventConnection = 0;
  // What the pass's wait said, each taken back once acted on.
  std::array<Readiness, kSlotCount> said{};
  bool listenerSaid = false;
  // The slot the next look for data starts at: the one after the latest data event, so that
  // every connection gets its turn however much another one sends.
  int nextTurn = 0;
  // An accept found no descriptor: the listener rests from the wait for kListenerRestMs
  // instead of waking every pass for a newcomer it cannot take.
  bool listenerResting = false;
  uint32_t listenerRestFrom = 0;
  // The sending threads, made at the first hold where the host has cores for them.
  std::unique_ptr<SendPool> pool;
  bool poolChosen = false;
  bool sendsHeld = false;
};

constexpr uint32_t kListenerRestMs = 100;

// The listener's id, or 0 when the socket cannot be made, bound (the port is in use) or
// listened on. Callers convert a typed port number to uint16_t, keeping its low 16 bits.
ConnectionId OpenServer(ServerNetwork& server, uint16_t port);
// Notes what the wait said of the listener and the slots for the polls of this pass.
void TakeAnswer(ServerNetwork& server, std::span<const SocketInterest> answer);
// First hands queued bytes to the connections said writable and closes those that were to
// close once flushed. Then, when the listener was said readable, one accept attempt: a
// newcomer takes the lowest free slot (1, no data test in this call); while all 254 slots are
// taken it is closed at once and reports nothing. Then the lowest slot whose connection broke
// or overflowed (4, closed and freed). Otherwise, in turn from the slot after the latest data
// event, the first slot with a message due, or said readable and read now with bytes (2,
// again at its every turn until it is taken), or found closed after its last data (4); 0 when
// nothing happened. Never waits.
NetworkEvent PollServer(ServerNetwork& server, uint32_t now);
// The connection of the last event 1, 2 or 4; 0 after a poll that reported nothing.
ConnectionId EventConnection(const ServerNetwork& server);
// Reads the connection when the wait said it is readable (and takes that back); what it
// read, or kNothing.
ReadOutcome ReadIfSaid(ServerNetwork& server, ConnectionId connection, uint32_t now);
// From here the slots' sends only queue, until FlushHeldSends hands them all over at once on
// the sending threads. Does nothing where there are none (one core): sends go out as made.
void HoldSends(ServerNetwork& server);
// Hands over what was queued since HoldSends, each connection's bytes in order, and closes
// the slots the host is done with whose queue is out; sends go out as made again.
void FlushHeldSends(ServerNetwork& server);
// Closes every slot's connection and the listener; afterwards as at program start. Does
// nothing when nothing is open.
void CloseServer(ServerNetwork& server);

// The connection of the table with that id, found in constant time, or null.
Connection* ConnectionOf(ServerNetwork& server, ConnectionId connection);
const Connection* ConnectionOf(const ServerNetwork& server, ConnectionId connection);
// The host is done with the connection: closed once its queue is out (at the latest when the
// queue breaks), its slot freed without an event.
void CloseWhenFlushed(ServerNetwork& server, ConnectionId connection);
// Closes the connection and frees its slot now, without an event; what it still queued is let go
// (held sends first get the one try they would have had when made).
void CloseSlotNow(ServerNetwork& server, ConnectionId connection);
// Hands queued bytes over for at most `ms`, waiting for room; returns early once every queue
// is out. Used by the goodbyes, which keep their pause for it.
void FlushAllFor(ServerNetwork& server, uint32_t ms, const Clock& clock);
// What a wait for input watches: the listener, every occupied slot, and for writing the slots
// with a queue.
void AppendWaitSockets(const ServerNetwork& server, std::vector<SocketInterest>& sockets);
// Milliseconds until a held message of some slot is due or the listener's rest ends;
// kNeverDue when neither waits.
uint32_t NextHeldMessageDue(const ServerNetwork& server, uint32_t now);

}  // namespace chat
