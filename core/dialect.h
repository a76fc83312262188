// The framed dialect our programs speak with each other. Our client's login reply carries
// one field more than an old host reads (kDialectMark, core/protocol.h); our host answers
// such a reply alone with kDialectOffer, and our client answers the offer with the same
// bytes. Each side sends frames from right behind what it sent (host: the offer; client:
// its answer) and reads frames from right behind what it got. A frame is a length of four
// bytes, most significant first, then the message, UTF-8, in the fields of the old wire. A
// peer that sent or got no mark never sees a frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/connection.h"
#include "core/protocol.h"

namespace chat {

constexpr std::size_t kFrameHeaderBytes = 4;
// So much of the offer (or its answer) tells it from every message of the old wire: no old
// order starts with "F". A shorter start may still be an old message.
constexpr std::size_t kOfferTellsAt = 6;

// The frame of one message (already UTF-8).
std::string FramedMessage(std::string_view payload);

// Queues one message in the programs' text (UTF-8) as the peer's wire carries it: framed
// once the connection sends frames, else in Windows-1252 with the nearest letters.
void SendMessage(Connection& connection, std::string_view text);
// The host's side: the offer goes out, and frames behind it. What the client sent before its
// answer is still read as the old wire.
void OfferDialect(Connection& connection);
// The client's side, the offer at the front of the inbox: taken, answered, and from here
// on both directions carry frames.
void AcceptDialect(Connection& connection);
// The host's side: the offer is out, the client's answer not yet read.
bool AwaitsAnswer(const Connection& connection);
// What `rest` (the inbox from a message's start) is to the side that awaits the offer or its
// answer: the very bytes, their start (wait for more), or something else.
enum class OfferSeen { kWhole, kStart, kOther };
OfferSeen SeeOffer(std::string_view rest);

// Takes the whole frames at the front of the inbox from `at` on as the programs' text (what
// is no UTF-8 in them as U+FFFD), in order, behind `messages`; with `turn`, up to as many as one
// turn allows. A frame longer than kHeldMessageLimit is dropped as it comes and counted in
// `droppedTooLong`; a frame cut by the peer's close is dropped.
void TakeFrames(Connection& connection, std::size_t at, bool turn,
                std::vector<std::string>& messages);
// 0 when TakeFrames would take or drop something now, else kNeverDue: a frame waits only for
// its own bytes, however long they take.
uint32_t FrameDueIn(const Connection& connection);

}  // namespace chat
