// When what arrived on a connection may be taken as messages: whole ones at once, the last
// one once it is whole or its stream has rested. The waits are stated here and nowhere else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/connection.h"
#include "core/framing.h"

namespace chat {

// A message at the end of what arrived is taken at once when it has all its fields and is at
// most this long: every IPv4 network carries that much in one segment, and the senders
// send each message in one piece. A longer one waits until the stream has been quiet, and
// so does a short one on a busy stream (messages came glued): there the sender's kernel
// cuts where its buffer ended, anywhere in a message.
constexpr std::size_t kWholeSegmentBytes = 536;
// A long or glued end waits until the stream has been quiet for longer than the connection's
// retransmission time: a segment of it that was lost comes again only after that, and the
// reader must not take what came before it for the message's end. The kernel's estimate
// where it tells one, never below the floor (also where it tells none), plus a margin.
constexpr uint32_t kRetransmitFloorMs = 200;
constexpr uint32_t kRetransmitMarginMs = 20;
// A backed-off estimate (the link in trouble) counts at most this much.
constexpr uint32_t kRetransmitCapMs = 3000;
constexpr uint32_t kOpenEndQuietMs = kRetransmitFloorMs + kRetransmitMarginMs;
// A message that still lacks fields waits at least this long; then it is taken as it is.
constexpr uint32_t kIncompleteQuietMs = 250;

// The quiet an open end of this connection waits for before it is taken.
uint32_t OpenEndQuietMs(const Connection& connection);
// The quiet a message that lacks fields waits for.
uint32_t IncompleteQuietMs(const Connection& connection);
// A held message never grows past this. One that does is dropped whole, never taken cut:
// what arrived of it at once, its rest as it comes (counted in `droppedTooLong`).
constexpr std::size_t kHeldMessageLimit = 2 * 1000 * 1000;

// Milliseconds until the stream will have been quiet for `quietMs`; 0 once it has.
uint32_t QuietLeft(const Connection& connection, uint32_t quietMs, uint32_t now);
// Milliseconds until the front message, measured as `front`, may be taken; 0 when now.
uint32_t FrontDueIn(const Connection& connection, const FrontMessage& front, uint32_t now);
// The same for a front that came glued behind other messages (or on a busy stream).
uint32_t EndDueIn(const Connection& connection, const FrontMessage& front, uint32_t now,
                  bool glued);
// Takes the front message, measured as `front`, when it is due, as the bytes that came (the
// login reply is read so); false otherwise.
bool TakeFront(Connection& connection, const FrontMessage& front, uint32_t now,
               std::string& message);

// One connection's turn: at most this many messages or bytes (but one message at least) are
// taken of it at a time; the rest waits in the inbox, and behind it in the kernel, for its
// next turn, so that a flooder slows itself and not the room.
constexpr std::size_t kTurnMessages = 100;
constexpr std::size_t kTurnBytes = 64 * 1024;
constexpr std::size_t kNoTurnLimit = SIZE_MAX;

// The inbox holds a turn's worth and its front message is whole: no need to read more now.
bool HoldsWholeTurn(const Connection& connection, Direction direction);

// Takes the whole messages at the front of the inbox, in order, in the programs' UTF-8 (the
// old wire's Windows-1252 converted); with `turn`, at most as many as one turn allows
// (kTurnMessages, kTurnBytes).
std::vector<std::string> TakeMessages(Connection& connection, Direction direction, uint32_t now,
                                      bool turn = false);
// Takes the first message of the inbox when it is whole or due, in UTF-8; false otherwise.
bool TakeOneMessage(Connection& connection, Direction direction, uint32_t now,
                    std::string& message);
// Milliseconds until TakeMessages would take something without new bytes: 0 when it would
// now, kNeverDue when the inbox is empty or its owner takes it.
constexpr uint32_t kNeverDue = UINT32_MAX;
uint32_t HeldMessageDueIn(const Connection& connection, Direction direction, uint32_t now);

}  // namespace chat
