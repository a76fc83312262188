// One TCP connection as both programs own it: its id, a bounded queue of what the kernel has
// not taken yet, and the bytes received but not yet taken as messages. The host keeps a table
// of them, the client one; nobody else holds a copy of its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/socket_id.h"

namespace chat {

using ConnectionId = SocketId;  // 0 for none

enum class NetworkEvent {
  kNoEvent = 0,
  kNewConnection = 1,   // accepted and stored in a slot
  kDataPending = 2,     // bytes arrived, or a held message is due
  kConnectionLost = 4,  // closed by the peer, broken or overflowed; its slot is free again
};
using enum NetworkEvent;

// A connection whose queue grows past this is dropped as lost: its peer has stopped reading.
// What the host holds for a newcomer still hearing its introductions counts too.
constexpr std::size_t kSendQueueLimit = 4 * 1024 * 1024;
constexpr uint32_t kStalledQueueMs = 30000;
// A buffer that has emptied keeps at most this much room; a larger one goes back.
constexpr std::size_t kKeptBufferBytes = 64 * 1024;

// Lets go of the room an emptied buffer holds beyond kKeptBufferBytes.
void ReleaseIfEmpty(std::string& buffer);

struct Connection {
  ConnectionId id = 0;
  std::string outbox;          // what the kernel has not taken yet, in order
  std::size_t outboxSent = 0;  // bytes at the front of `outbox` already handed over
  std::string inbox;           // received, not yet taken as messages
  uint32_t lastArrival = 0;    // tick count of the latest received bytes
  uint32_t retransmitMs = 0;   // the kernel's retransmission time at the latest read; 0: unknown
  bool peerClosed = false;     // the peer closed: the inbox holds all there will be
  bool broken = false;         // a send failed or the queue overflowed
  bool closeWhenFlushed = false;
  // The inbox is its owner's to take by a rule of its own (the host's login reply): no
  // message of it is held or due by the stream's rule meanwhile.
  bool ownerTakes = false;
  // A message grew past the hold limit: the rest of it is dropped as it comes, up to where
  // the next one begins. The owner counts the dropped messages down as it tells their writer.
  bool droppingRest = false;
  // Messages came glued: the sender is ahead of the reader, its kernel may have cut the
  // stream anywhere, so a short message at the end is no longer known to be whole. Until the
  // stream rests, such an end waits like a long one.
  bool busy = false;
  // Bytes handed to the kernel so far, and when the host last saw the queue move: a queue
  // that has not moved for kStalledQueueMs is a dead link or a peer that stopped reading.
  uint64_t sentTotal = 0;
  uint64_t sentSeen = 0;
  uint32_t queueMovedAt = 0;
  int droppedTooLong = 0;
  // Each direction carries frames of the dialect (core/dialect.h) from its agreed point on;
  // `frameSkip` bytes of a frame too long to keep are still to drop.
  bool framedOut = false;
  bool framedIn = false;
  std::size_t frameSkip = 0;
  // The owner hands the queue over itself, for many connections at once (the host's sending
  // threads): QueueSend only queues, and marks what no send has tried yet.
  bool sendsHeld = false;
  bool unsent = false;
};

// What the latest wait said of a connection's socket.
struct Readiness {
  bool readable = false;
  bool writable = false;
};

// Queues the text behind what waits and hands the kernel what it takes now (while sends are
// held: only queues, handing the kernel what it takes before the limit counts). A send on a
// broken connection does nothing; a queue past its limit breaks it and is let go.
void QueueSend(Connection& connection, std::string_view text);
// Hands the kernel more of the queue.
void FlushSend(Connection& connection);
bool HasBacklog(const Connection& connection);
std::size_t BacklogBytes(const Connection& connection);

enum class ReadOutcome { kNothing, kData, kClosed };
// Reads what the kernel holds now, never waiting; kClosed once the peer closed or the
// connection broke (what came before stays in the inbox).
ReadOutcome ReadAvailable(Connection& connection, uint32_t now);
// The one step both programs take on a connection with what the wait said: the queue flushed
// when the socket is writable, what arrived read when it is readable. The messages are then
// taken from the inbox by the owner's rule.
ReadOutcome Pump(Connection& connection, Readiness ready, uint32_t now);
// What a wait is to watch for this connection: reading always, writing while a queue waits.
SocketInterest WaitInterest(const Connection& connection);

// Hands the queue over for at most `ms`, waiting for room; with `keepPause` the rest of the
// `ms` is slept out once the queue is out, so a goodbye keeps its pause.
void FlushFor(Connection& connection, uint32_t ms, const Clock& clock, bool keepPause);
// Closes the socket and forgets every byte; the connection is none afterwards.
void CloseConnection(Connection& connection);

}  // namespace chat
