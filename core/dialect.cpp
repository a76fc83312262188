// Frames over the connection's queue and inbox, and the edge between the programs' UTF-8
// and the old wire's Windows-1252.
#include "core/dialect.h"

#include <algorithm>

#include "core/encoding.h"
#include "core/intake.h"

namespace chat {
namespace {

// Carries messages between the programs' text and the bytes on one connection, in both directions.
// The connection's framedOut and framedIn flags switch separately: sending turns to frames as soon
// as the offer or its answer is queued, reading once the peer's bytes have been recognised.
// SendMessage picks the encoding by framedOut, while the offer itself goes through QueueSend and
// so stays unframed. TakeFrames consumes the inbox and keeps its place in an oversized frame in
// frameSkip; FrameDueIn repeats its tests without changing anything.
std::size_t FrameLength(std::string_view header) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < kFrameHeaderBytes; ++i) {
    length = (length << 8) | static_cast<unsigned char>(header[i]);
  }
  return length;
}

// A message never holds a zero byte: one that arrives is where its text ends.
std::string_view UpToZero(std::string_view payload) {
  return payload.substr(0, payload.find('\0'));
}

}  // namespace

std::string FramedMessage(std::string_view payload) {
  std::string frame(kFrameHeaderBytes, '\0');
  const std::size_t length = payload.size();
  for (std::size_t i = 0; i < kFrameHeaderBytes; ++i) {
    // The lowest byte goes last: a length of 300 becomes 00 00 01 2C, which FrameLength reads back
    // as 300.
    frame[kFrameHeaderBytes - 1 - i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  }
  frame += payload;
  return frame;
}

void SendMessage(Connection& c, std::string_view text) {
  if (c.framedOut) {
    QueueSend(c, FramedMessage(text));
  } else if (IsAscii(text)) {
    QueueSend(c, text);  // most lines: no copy to make
  } else {
    QueueSend(c, Cp1252FromUtf8(text));
  }
}

void OfferDialect(Connection& c) {
  QueueSend(c, kDialectOffer);
  c.framedOut = true;
}

void AcceptDialect(Connection& c) {
  // Nothing is checked here, so the caller must have had kWhole from SeeOffer; after the erase the
  // inbox starts at the first frame header.
  c.inbox.erase(0, kDialectOffer.size());
  c.framedIn = true;
  c.busy = false;
  QueueSend(c, kDialectOffer);
  c.framedOut = true;
}

bool AwaitsAnswer(const Connection& c) { return c.framedOut && !c.framedIn; }

OfferSeen SeeOffer(std::string_view rest) {
  if (rest.starts_with(kDialectOffer)) return OfferSeen::kWhole;
  if (rest.size() >= kOfferTellsAt && kDialectOffer.starts_with(rest)) return OfferSeen::kStart;
  return OfferSeen::kOther;
}

void TakeFrames(Connection& c, std::size_t at, bool turn, std::vector<std::string>& messages) {
  const std::string_view inbox = c.inbox;
  const std::size_t maxMessages = turn ? kTurnMessages : kNoTurnLimit;
  const std::size_t maxBytes = turn ? kTurnBytes : kNoTurnLimit;
  // The byte limit is tested before a frame is taken, so the last frame of a turn may run past it.
  while (at < inbox.size() && messages.size() < maxMessages && at < maxBytes) {
    if (c.frameSkip > 0) {
      const std::size_t skipped = std::min(c.frameSkip, inbox.size() - at);
      c.frameSkip -= skipped;
      at += skipped;
      continue;
    }
    const std::string_view rest = inbox.substr(at);
    if (rest.size() < kFrameHeaderBytes) break;
    const std::size_t length = FrameLength(rest);
    if (length > kHeldMessageLimit) {
      ++c.droppedTooLong;
      // Only the header is passed here. The next rounds drop the payload as it arrives, over
      // several calls if need be, so it is not collected first.
      c.frameSkip = length;
      at += kFrameHeaderBytes;
      continue;
    }
    if (rest.size() - kFrameHeaderBytes < length) break;
    messages.push_back(ValidUtf8(UpToZero(rest.substr(kFrameHeaderBytes, length))));
    at += kFrameHeaderBytes + length;
  }
  // What a close cut short never becomes whole.
  if (c.peerClosed && messages.size() < maxMessages && at < maxBytes) at = inbox.size();
  // The view `inbox` is stale from here on; the messages hold their own copies.
  c.inbox.erase(0, at);
  ReleaseIfEmpty(c.inbox);
}

uint32_t FrameDueIn(const Connection& c) {
  if (c.inbox.empty()) return kNeverDue;
  if (c.peerClosed || c.frameSkip > 0) return 0;
  if (c.inbox.size() < kFrameHeaderBytes) return kNeverDue;
  const std::size_t length = FrameLength(c.inbox);
  const bool whole = c.inbox.size() - kFrameHeaderBytes >= length;
  return length > kHeldMessageLimit || whole ? 0 : kNeverDue;
}

}  // namespace chat
