// One TCP connection as both programs use it: its id, a bounded queue of what the kernel has
// not taken yet, and the bytes received but not yet taken as whole messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/framing.h"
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
constexpr std::size_t kSendQueueLimit = 4 * 1024 * 1024;
// A message at the end of what arrived is taken at once when it has all its fields and is at
// most this long: every IPv4 network carries that much in one segment, and the senders
// send each message in one piece. A longer one waits until the stream has been quiet.
constexpr std::size_t kWholeSegmentBytes = 536;
// Longer than one paced pass of a sender, so that the rest of a long message its queue held
// back has gone out before the reader takes what it has.
constexpr uint32_t kOpenEndQuietMs = 40;
// A message that still lacks fields waits longer; then it is taken as it is.
constexpr uint32_t kIncompleteQuietMs = 250;
// A login reply whose address is still short of its four numbers waits this long for more.
constexpr uint32_t kLoginReplyQuietMs = 50;
// A held message never grows past this; it is then taken as it is.
constexpr std::size_t kHeldMessageLimit = 2 * 1000 * 1000;

struct Stream {
  std::string outbox;          // what the kernel has not taken yet, in order
  std::size_t outboxSent = 0;  // bytes at the front of `outbox` already handed over
  std::string inbox;           // received, not yet taken as messages
  uint32_t lastArrival = 0;    // tick count of the latest received bytes
  bool peerClosed = false;     // the peer closed: the inbox holds all there will be
  bool broken = false;         // a send failed or the queue overflowed
  bool closeWhenFlushed = false;
};

// Queues the text behind what waits and hands the kernel what it takes now. A send on a
// broken stream does nothing; a queue past its limit breaks the stream and is let go.
void QueueSend(ConnectionId id, Stream& stream, std::string_view text);
// Hands the kernel more of the queue.
void FlushSend(ConnectionId id, Stream& stream);
bool HasBacklog(const Stream& stream);
std::size_t BacklogBytes(const Stream& stream);

enum class ReadOutcome { kNothing, kData, kClosed };
// Reads what the kernel holds now, never waiting; kClosed once the peer closed or the
// connection broke (what came before stays in the inbox).
ReadOutcome ReadAvailable(ConnectionId id, Stream& stream, uint32_t now);

// Takes the whole messages at the front of the inbox, in order.
std::vector<std::string> TakeMessages(Stream& stream, Direction direction, uint32_t now);
// Takes the first message of the inbox when it is whole or due; false otherwise.
bool TakeOneMessage(Stream& stream, Direction direction, uint32_t now, std::string& message);
// Takes the login reply at the front of the inbox once it holds its four fields and is due.
bool TakeLoginReply(Stream& stream, uint32_t now, std::string& reply);
// Milliseconds until TakeMessages would take something without new bytes: 0 when it would
// now, kNeverDue when the inbox is empty.
constexpr uint32_t kNeverDue = UINT32_MAX;
uint32_t HeldMessageDueIn(const Stream& stream, Direction direction, uint32_t now);

// Forgets every byte; the id is closed by its owner.
void ResetStream(Stream& stream);

// Hands the queue over for at most `ms`, waiting for room; with `keepPause` the rest of the
// `ms` is slept out once the queue is out, so a goodbye keeps its pause.
void FlushFor(ConnectionId id, Stream& stream, uint32_t ms, const Clock& clock, bool keepPause);

}  // namespace chat
