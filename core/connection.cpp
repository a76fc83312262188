// Send queues and receive buffers over the socket functions of platform/net.h.
#include "core/connection.h"

#include <algorithm>
#include <array>
#include <span>

#include "platform/memory.h"
#include "platform/net.h"

namespace chat {
namespace {

constexpr int kReadChunk = 64 * 1024;
constexpr std::size_t kReadPerCall = 4 * 1024 * 1024;  // bounds one pass's reading

constexpr std::size_t kLargeBuffers = 1024 * 1024;

}  // namespace

void ReleaseIfEmpty(std::string& buffer) {
  if (buffer.empty() && buffer.capacity() > kKeptBufferBytes) std::string().swap(buffer);
}

void QueueSend(Connection& c, std::string_view text) {
  if (c.broken || text.empty()) return;
  // The bound is on what the kernel would not take, held or not.
  if (c.sendsHeld && BacklogBytes(c) + text.size() > kSendQueueLimit) FlushSend(c);
  if (c.broken) return;
  if (!HasBacklog(c) && !c.sendsHeld) {
    const IoResult sent = NetSendNow(c.id, text);
    if (sent.status == IoStatus::kBroken) {
      c.broken = true;
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(sent.bytes));
    c.sentTotal += static_cast<uint64_t>(sent.bytes);
    if (text.empty()) return;
  }
  if (BacklogBytes(c) + text.size() > kSendQueueLimit) {
    c.broken = true;
    std::string().swap(c.outbox);
    c.outboxSent = 0;
    return;
  }
  c.outbox += text;
  c.unsent = c.sendsHeld;
}

void FlushSend(Connection& c) {
  c.unsent = false;
  while (HasBacklog(c) && !c.broken) {
    const std::string_view rest = std::string_view(c.outbox).substr(c.outboxSent);
    const IoResult sent = NetSendNow(c.id, rest);
    if (sent.status == IoStatus::kBroken) {
      c.broken = true;
      return;
    }
    if (sent.status == IoStatus::kWouldBlock) break;
    c.outboxSent += static_cast<std::size_t>(sent.bytes);
    c.sentTotal += static_cast<uint64_t>(sent.bytes);
  }
  if (c.outboxSent == c.outbox.size()) {
    c.outbox.clear();
    c.outboxSent = 0;
    ReleaseIfEmpty(c.outbox);
  } else if (c.outboxSent > c.outbox.size() / 2) {
    // Drops what went out once it is the larger part, so the queue costs O(1) a byte.
    c.outbox.erase(0, c.outboxSent);
    c.outboxSent = 0;
  }
}

bool HasBacklog(const Connection& c) { return c.outboxSent < c.outbox.size(); }

std::size_t BacklogBytes(const Connection& c) { return c.outbox.size() - c.outboxSent; }

ReadOutcome ReadAvailable(Connection& c, uint32_t now) {
  if (c.peerClosed) return ReadOutcome::kClosed;
  std::array<char, kReadChunk> chunk;
  std::size_t total = 0;
  for (;;) {
    const IoResult got = NetReceiveNow(c.id, chunk.data(), kReadChunk);
    if (got.status == IoStatus::kDone) {
      c.inbox.append(chunk.data(), static_cast<std::size_t>(got.bytes));
      c.lastArrival = now;
      total += static_cast<std::size_t>(got.bytes);
      // A short read took everything the kernel had a moment ago.
      if (got.bytes < kReadChunk || total >= kReadPerCall) break;
      continue;
    }
    if (got.status == IoStatus::kWouldBlock) break;
    c.peerClosed = true;
    return ReadOutcome::kClosed;
  }
  if (total == 0) return ReadOutcome::kNothing;
  // Only the old wire's hold asks the kernel's estimate; a frame marks its own end.
  if (!c.framedIn) c.retransmitMs = NetRetransmitMs(c.id);
  return ReadOutcome::kData;
}

ReadOutcome Pump(Connection& c, Readiness ready, uint32_t now) {
  if (ready.writable) FlushSend(c);
  if (ready.readable) return ReadAvailable(c, now);
  return c.peerClosed ? ReadOutcome::kClosed : ReadOutcome::kNothing;
}

SocketInterest WaitInterest(const Connection& c) {
  SocketInterest interest;
  interest.socket = c.id;
  interest.read = true;
  interest.write = HasBacklog(c);
  return interest;
}

void FlushFor(Connection& c, uint32_t ms, const Clock& clock, bool keepPause) {
  const uint32_t start = clock.tickCount();
  uint32_t passed = 0;
  while (HasBacklog(c) && !c.broken && passed < ms) {
    SocketInterest room = WaitInterest(c);
    room.read = false;
    NetWaitReady(std::span<SocketInterest>(&room, 1),
                 static_cast<int>(std::min<uint32_t>(ms - passed, 10)));
    if (room.writable) FlushSend(c);
    passed = clock.tickCount() - start;
  }
  if (keepPause && passed < ms) clock.sleep(ms - passed);
}

void CloseConnection(Connection& c) {
  const bool large = c.broken || c.outbox.capacity() + c.inbox.capacity() > kLargeBuffers;
  NetClose(c.id);
  c = Connection{};
  // The allocator keeps what was freed for later; after a large drop it goes back at once.
  if (large) GiveBackFreedMemory();
}

}  // namespace chat
