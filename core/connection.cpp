// Send queues and receive buffers over the socket functions of platform/net.h.
#include "core/connection.h"

#include <algorithm>
#include <array>
#include <span>

#include "platform/net.h"

namespace chat {
namespace {

constexpr int kReadChunk = 64 * 1024;
constexpr std::size_t kReadPerCall = 4 * 1024 * 1024;  // bounds one pass's reading

// Whether a message at the end of the inbox may be taken now, and if not, when.
uint32_t TailDueIn(const Stream& stream, const FrontMessage& front, uint32_t now) {
  if (stream.peerClosed || front.length >= kHeldMessageLimit) return 0;
  if (front.state == FrontState::kOpenEnd && front.length <= kWholeSegmentBytes) return 0;
  const uint32_t quiet = front.state == FrontState::kOpenEnd ? kOpenEndQuietMs : kIncompleteQuietMs;
  const uint32_t since = now - stream.lastArrival;
  return since >= quiet ? 0 : quiet - since;
}

// The length to take of the front of `rest`, or 0 while it is held.
std::size_t TakeableLength(const Stream& stream, std::string_view rest, FrontMessage front,
                           uint32_t now) {
  if (front.state == FrontState::kWhole && front.length > 0) return front.length;
  if (TailDueIn(stream, front, now) != 0) return 0;
  return std::clamp<std::size_t>(front.length, 1, std::min(rest.size(), kHeldMessageLimit));
}

// Four numbers joined by three dots: what every participant sends as its address.
bool LooksLikeWholeAddress(std::string_view field) {
  int dots = 0;
  bool digitsSinceDot = false;
  for (char c : field) {
    if (c == '.') {
      if (!digitsSinceDot) return false;
      ++dots;
      digitsSinceDot = false;
    } else if (c >= '0' && c <= '9') {
      digitsSinceDot = true;
    } else {
      return false;
    }
  }
  return dots == 3 && digitsSinceDot;
}

// A message never holds a zero byte: one that arrives is where its text ends.
std::string UpToZero(std::string_view message) {
  return std::string(message.substr(0, message.find('\0')));
}

}  // namespace

void QueueSend(ConnectionId id, Stream& stream, std::string_view text) {
  if (stream.broken || text.empty()) return;
  if (!HasBacklog(stream)) {
    const IoResult sent = NetSendNow(id, text);
    if (sent.status == IoStatus::kBroken) {
      stream.broken = true;
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(sent.bytes));
    if (text.empty()) return;
  }
  if (BacklogBytes(stream) + text.size() > kSendQueueLimit) {
    stream.broken = true;
    std::string().swap(stream.outbox);
    stream.outboxSent = 0;
    return;
  }
  stream.outbox += text;
}

void FlushSend(ConnectionId id, Stream& stream) {
  while (HasBacklog(stream) && !stream.broken) {
    const std::string_view rest = std::string_view(stream.outbox).substr(stream.outboxSent);
    const IoResult sent = NetSendNow(id, rest);
    if (sent.status == IoStatus::kBroken) {
      stream.broken = true;
      return;
    }
    if (sent.status == IoStatus::kWouldBlock) break;
    stream.outboxSent += static_cast<std::size_t>(sent.bytes);
  }
  if (stream.outboxSent == stream.outbox.size()) {
    stream.outbox.clear();
    stream.outboxSent = 0;
  } else if (stream.outboxSent > stream.outbox.size() / 2) {
    // Drops what went out once it is the larger part, so the queue costs O(1) a byte.
    stream.outbox.erase(0, stream.outboxSent);
    stream.outboxSent = 0;
  }
}

bool HasBacklog(const Stream& stream) { return stream.outboxSent < stream.outbox.size(); }

std::size_t BacklogBytes(const Stream& stream) { return stream.outbox.size() - stream.outboxSent; }

ReadOutcome ReadAvailable(ConnectionId id, Stream& stream, uint32_t now) {
  if (stream.peerClosed) return ReadOutcome::kClosed;
  std::array<char, kReadChunk> chunk;
  std::size_t total = 0;
  for (;;) {
    const IoResult got = NetReceiveNow(id, chunk.data(), kReadChunk);
    if (got.status == IoStatus::kDone) {
      stream.inbox.append(chunk.data(), static_cast<std::size_t>(got.bytes));
      stream.lastArrival = now;
      total += static_cast<std::size_t>(got.bytes);
      // A short read took everything the kernel had a moment ago.
      if (got.bytes < kReadChunk || total >= kReadPerCall) break;
      continue;
    }
    if (got.status == IoStatus::kWouldBlock) break;
    stream.peerClosed = true;
    return ReadOutcome::kClosed;
  }
  return total > 0 ? ReadOutcome::kData : ReadOutcome::kNothing;
}

std::vector<std::string> TakeMessages(Stream& stream, Direction direction, uint32_t now) {
  std::vector<std::string> messages;
  std::size_t at = 0;
  const std::string_view inbox = stream.inbox;
  while (at < inbox.size()) {
    const std::string_view rest = inbox.substr(at);
    const std::size_t length = TakeableLength(stream, rest, MeasureFront(rest, direction), now);
    if (length == 0) break;
    messages.push_back(UpToZero(rest.substr(0, length)));
    at += length;
  }
  stream.inbox.erase(0, at);
  return messages;
}

bool TakeOneMessage(Stream& stream, Direction direction, uint32_t now, std::string& message) {
  if (stream.inbox.empty()) return false;
  const std::size_t length =
      TakeableLength(stream, stream.inbox, MeasureFront(stream.inbox, direction), now);
  if (length == 0) return false;
  message = UpToZero(std::string_view(stream.inbox).substr(0, length));
  stream.inbox.erase(0, length);
  return true;
}

bool TakeLoginReply(Stream& stream, uint32_t now, std::string& reply) {
  if (stream.inbox.empty()) return false;
  const FrontMessage front = MeasureLoginReply(stream.inbox);
  // A reply without its four fields is never taken here: the login's own limit ends it.
  if (front.state == FrontState::kIncomplete) return false;
  // The address ends the reply; one still arriving is waited for while it lacks a number of
  // its four, for as long as the stream keeps coming.
  if (front.state == FrontState::kOpenEnd) {
    const std::size_t address = stream.inbox.rfind('|', front.length - 1) + 1;
    const std::string_view field =
        std::string_view(stream.inbox).substr(address, front.length - address);
    if (!LooksLikeWholeAddress(field) && now - stream.lastArrival < kLoginReplyQuietMs) {
      return false;
    }
  }
  const std::size_t length = TakeableLength(stream, stream.inbox, front, now);
  if (length == 0) return false;
  reply = UpToZero(std::string_view(stream.inbox).substr(0, length));
  stream.inbox.erase(0, length);
  return true;
}

uint32_t HeldMessageDueIn(const Stream& stream, Direction direction, uint32_t now) {
  if (stream.inbox.empty()) return kNeverDue;
  // Whole messages are taken when they arrive, so only the last one can be held.
  std::string_view rest = stream.inbox;
  for (;;) {
    const FrontMessage front = MeasureFront(rest, direction);
    if (front.state != FrontState::kWhole) return TailDueIn(stream, front, now);
    rest.remove_prefix(front.length);
    if (rest.empty()) return 0;
  }
}

void ResetStream(Stream& stream) { stream = Stream{}; }

void FlushFor(ConnectionId id, Stream& stream, uint32_t ms, const Clock& clock, bool keepPause) {
  const uint32_t start = clock.tickCount();
  uint32_t passed = 0;
  while (HasBacklog(stream) && !stream.broken && passed < ms) {
    SocketInterest room{id, false, true, false};
    NetWaitReady(std::span<SocketInterest>(&room, 1),
                 static_cast<int>(std::min<uint32_t>(ms - passed, 10)));
    if (room.writable) FlushSend(id, stream);
    passed = clock.tickCount() - start;
  }
  if (keepPause && passed < ms) clock.sleep(ms - passed);
}

}  // namespace chat
