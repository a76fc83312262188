// The host's listener and slot table over the socket functions of platform/net.h.
#include "core/server_network.h"

#include <algorithm>
#include <span>

#include "platform/net.h"

namespace chat {
namespace {

constexpr int kPeekSize = 8;

int SlotOf(const ServerNetwork& server, ConnectionId connection) {
  for (int i = 0; i < kSlotCount; ++i) {
    if (server.slots[i] == connection) return i;
  }
  return -1;
}

int FirstFreeSlot(const ServerNetwork& server) { return SlotOf(server, kFreeSlot); }

void FreeSlot(ServerNetwork& server, int slot) {
  NetClose(server.slots[slot]);
  server.slots[slot] = kFreeSlot;
  ResetStream(server.streams[slot]);
  --server.count;
}

NetworkEvent ReportLost(ServerNetwork& server, int slot) {
  server.eventConnection = server.slots[slot];
  FreeSlot(server, slot);
  return kConnectionLost;
}

// One slot the kernel called ready for reading, or one whose stream holds a message: 2 data
// or a due message, 4 closed (slot freed), 0 nothing.
NetworkEvent LookAtSlot(ServerNetwork& server, int slot, bool readable, uint32_t now) {
  const ConnectionId connection = server.slots[slot];
  Stream& stream = server.streams[slot];
  if (HeldMessageDueIn(stream, Direction::kToHost, now) == 0) {
    server.eventConnection = connection;
    return kDataPending;
  }
  if (!readable || stream.peerClosed) {
    return stream.peerClosed && stream.inbox.empty() ? ReportLost(server, slot) : kNoEvent;
  }
  const IoResult peeked = NetPeek(connection, kPeekSize);
  if (peeked.status == IoStatus::kWouldBlock) return kNoEvent;
  if (peeked.status == IoStatus::kDone) {
    server.eventConnection = connection;
    return kDataPending;
  }
  return ReportLost(server, slot);
}

// Hands queued bytes to the slots the kernel called writable; those the host is done with
// are closed once their queue is out.
void FlushReady(ServerNetwork& server, std::span<const SocketInterest> asked,
                std::span<const int> slotOf) {
  for (std::size_t k = 0; k < asked.size(); ++k) {
    if (!asked[k].write) continue;
    const int slot = slotOf[k];
    Stream& stream = server.streams[slot];
    if (asked[k].writable) FlushSend(server.slots[slot], stream);
    if (stream.closeWhenFlushed && (!HasBacklog(stream) || stream.broken)) {
      NetClose(server.slots[slot]);
      server.slots[slot] = kFreeSlot;
      ResetStream(stream);
      --server.count;
    }
  }
}

}  // namespace

ConnectionId OpenServer(ServerNetwork& server, uint16_t port) {
  server.eventConnection = 0;
  // A listener left open would leak with its port; the slots stay as they are.
  NetClose(server.listener);
  server.listener = NetOpenListener(port);
  return server.listener;
}

NetworkEvent PollServer(ServerNetwork& server, uint32_t now) {
  // The kernel is asked once which slots are ready, so idle slots cost nothing; a ready slot
  // whose peek finds nothing is passed over, as a peek of every slot in order would pass it.
  std::array<SocketInterest, kSlotCount> asked;
  std::array<int, kSlotCount> slotOf{};
  std::size_t used = 0;
  for (int i = 0; i < kSlotCount; ++i) {
    if (server.slots[i] == kFreeSlot) continue;
    asked[used] = SocketInterest{server.slots[i], true, HasBacklog(server.streams[i]), false};
    slotOf[used] = i;
    ++used;
  }
  if (used > 0) NetWaitReady(std::span<SocketInterest>(asked.data(), used), 0);
  FlushReady(server, std::span<const SocketInterest>(asked.data(), used),
             std::span<const int>(slotOf.data(), used));

  const ConnectionId accepted = NetAccept(server.listener);
  if (accepted != 0) {
    const int slot = FirstFreeSlot(server);
    if (slot >= 0) {
      server.slots[slot] = accepted;
      server.streams[slot] = Stream{};
      server.streams[slot].lastArrival = now;
      ++server.count;
      server.eventConnection = accepted;
      return kNewConnection;
    }
    // The table is full: the newcomer would wait forever for a "DATA?", so it hears EOF now.
    NetClose(accepted);
  }
  server.eventConnection = 0;
  for (int i = 0; i < kSlotCount; ++i) {
    if (server.slots[i] != kFreeSlot && server.streams[i].broken &&
        !server.streams[i].closeWhenFlushed) {
      return ReportLost(server, i);
    }
  }
  for (std::size_t k = 0; k < used; ++k) {
    const int slot = slotOf[k];
    if (server.slots[slot] != asked[k].socket) continue;  // freed by the flush above
    const NetworkEvent event = LookAtSlot(server, slot, asked[k].readable, now);
    if (event != kNoEvent) return event;
  }
  return kNoEvent;
}

ConnectionId EventConnection(const ServerNetwork& server) { return server.eventConnection; }

NetworkEvent PollOneConnection(ServerNetwork& server, ConnectionId connection, uint32_t now) {
  if (connection <= 0) return kNoEvent;
  const int slot = SlotOf(server, connection);
  if (slot < 0) return kNoEvent;
  return LookAtSlot(server, slot, true, now);
}

void CloseServer(ServerNetwork& server) {
  for (int i = 0; i < kSlotCount; ++i) {
    if (server.slots[i] != kFreeSlot) NetClose(server.slots[i]);
    server.slots[i] = kFreeSlot;
    ResetStream(server.streams[i]);
  }
  server.count = 0;
  server.eventConnection = 0;
  NetClose(server.listener);
  server.listener = 0;
}

Stream* StreamOf(ServerNetwork& server, ConnectionId connection) {
  if (connection <= 0) return nullptr;
  const int slot = SlotOf(server, connection);
  return slot < 0 ? nullptr : &server.streams[slot];
}

void SendTo(ServerNetwork& server, ConnectionId connection, std::string_view text) {
  Stream* stream = StreamOf(server, connection);
  if (stream != nullptr) QueueSend(connection, *stream, text);
}

std::vector<std::string> ReceiveMessages(ServerNetwork& server, ConnectionId connection,
                                         uint32_t now) {
  Stream* stream = StreamOf(server, connection);
  if (stream == nullptr) return {};
  ReadAvailable(connection, *stream, now);
  return TakeMessages(*stream, Direction::kToHost, now);
}

void CloseWhenFlushed(ServerNetwork& server, ConnectionId connection) {
  Stream* stream = StreamOf(server, connection);
  if (stream == nullptr) return;
  stream->closeWhenFlushed = true;
  if (!HasBacklog(*stream) || stream->broken) CloseSlotNow(server, connection);
}

void CloseSlotNow(ServerNetwork& server, ConnectionId connection) {
  const int slot = connection <= 0 ? -1 : SlotOf(server, connection);
  if (slot < 0) return;
  NetClose(connection);
  server.slots[slot] = kFreeSlot;
  ResetStream(server.streams[slot]);
  --server.count;
}

void FlushAllFor(ServerNetwork& server, uint32_t ms, const Clock& clock) {
  const uint32_t start = clock.tickCount();
  std::vector<SocketInterest> queued;
  uint32_t passed = 0;
  for (;;) {
    queued.clear();
    for (int i = 0; i < kSlotCount; ++i) {
      if (server.slots[i] != kFreeSlot && HasBacklog(server.streams[i]) &&
          !server.streams[i].broken) {
        queued.push_back({server.slots[i], false, true, false});
      }
    }
    if (queued.empty()) break;
    NetWaitReady(queued, static_cast<int>(std::min<uint32_t>(ms - passed, 10)));
    for (const SocketInterest& s : queued) {
      if (s.writable) FlushSend(s.socket, server.streams[SlotOf(server, s.socket)]);
    }
    passed = clock.tickCount() - start;
    if (passed >= ms) break;
  }
  if (passed < ms) clock.sleep(ms - passed);
}

void AppendWaitSockets(const ServerNetwork& server, std::vector<SocketInterest>& sockets) {
  if (server.listener != 0) sockets.push_back({server.listener, true, false, false});
  for (int i = 0; i < kSlotCount; ++i) {
    if (server.slots[i] == kFreeSlot) continue;
    sockets.push_back({server.slots[i], true, HasBacklog(server.streams[i]), false});
  }
}

uint32_t NextHeldMessageDue(const ServerNetwork& server, uint32_t now) {
  uint32_t due = kNeverDue;
  for (int i = 0; i < kSlotCount; ++i) {
    if (server.slots[i] == kFreeSlot || server.streams[i].inbox.empty()) continue;
    due = std::min(due, HeldMessageDueIn(server.streams[i], Direction::kToHost, now));
  }
  return due;
}

}  // namespace chat
