// The host's listener and slot table over the socket functions of platform/net.h.
#include "core/server_network.h"

#include <algorithm>

#include "core/intake.h"
#include "platform/cores.h"
#include "platform/net.h"

namespace chat {
namespace {

int FirstFreeSlot(const ServerNetwork& server) {
  for (int i = 0; i < kSlotCount; ++i) {
    if (server.slots[i].id == kFreeSlot) return i;
  }
  return -1;
}

int SlotOf(const ServerNetwork& server, ConnectionId connection) {
  const auto found = server.slotOf.find(connection);
  return found == server.slotOf.end() ? -1 : found->second;
}

// The one place a slot becomes free.
void FreeSlot(ServerNetwork& server, int slot) {
  Connection& c = server.slots[slot];
  server.slotOf.erase(c.id);
  CloseConnection(c);
  c.id = kFreeSlot;
  server.said[slot] = Readiness{};
  --server.count;
}

NetworkEvent ReportLost(ServerNetwork& server, int slot) {
  server.eventConnection = server.slots[slot].id;
  FreeSlot(server, slot);
  return kConnectionLost;
}

ReadOutcome ReadSlotIfSaid(ServerNetwork& server, int slot, uint32_t now) {
  if (!server.said[slot].readable) return ReadOutcome::kNothing;
  server.said[slot].readable = false;
  return Pump(server.slots[slot], Readiness{true, false}, now);
}

// 2 a message due or bytes read now, 4 closed after its last data (slot freed), 0 nothing.
NetworkEvent LookAtSlot(ServerNetwork& server, int slot, uint32_t now) {
  Connection& c = server.slots[slot];
  // Nothing said, nothing held, no close: the idle slot of most passes.
  if (!server.said[slot].readable && c.inbox.empty() && !c.peerClosed) return kNoEvent;
  // Read first: a stream is quiet only when the kernel holds nothing more for it. A pass
  // busy elsewhere would otherwise take a held message as ended while its rest waits unread.
  // An inbox that holds a turn's worth is not read: the rest waits in the kernel.
  const bool full = HoldsWholeTurn(c, Direction::kToHost);
  if ((!full && ReadSlotIfSaid(server, slot, now) == ReadOutcome::kData) ||
      HeldMessageDueIn(c, Direction::kToHost, now) == 0) {
    server.eventConnection = c.id;
    return kDataPending;
  }
  // What came before a close is taken first (a held message is due once the peer closed).
  return c.peerClosed && c.inbox.empty() ? ReportLost(server, slot) : kNoEvent;
}

// A queue that has not moved for kStalledQueueMs breaks its connection.
void NoteQueueMoves(Connection& c, uint32_t now) {
  // Bytes held for the sending threads have not been tried yet: they cannot be stalled.
  if (!HasBacklog(c) || c.unsent || c.sentTotal != c.sentSeen) {
    c.sentSeen = c.sentTotal;
    c.queueMovedAt = now;
  } else if (now - c.queueMovedAt >= kStalledQueueMs) {
    c.broken = true;
  }
}

// Hands queued bytes to the slots said writable; those the host is done with are closed once
// their queue is out.
void FlushSaid(ServerNetwork& server) {
  for (int i = 0; i < kSlotCount; ++i) {
    Connection& c = server.slots[i];
    if (c.id == kFreeSlot) continue;
    if (server.said[i].writable) {
      server.said[i].writable = false;
      Pump(c, Readiness{false, true}, 0);
    }
    if (c.closeWhenFlushed && (!HasBacklog(c) || c.broken)) FreeSlot(server, i);
  }
}

}  // namespace

ServerNetwork::ServerNetwork() {
  for (Connection& c : slots) c.id = kFreeSlot;
}

ConnectionId OpenServer(ServerNetwork& server, uint16_t port) {
  server.eventConnection = 0;
  // A listener left open would leak with its port; the slots stay as they are.
  NetClose(server.listener);
  server.listener = NetOpenListener(port);
  server.listenerSaid = false;
  return server.listener;
}

void TakeAnswer(ServerNetwork& server, std::span<const SocketInterest> answer) {
  server.said.fill(Readiness{});
  server.listenerSaid = false;
  for (const SocketInterest& s : answer) {
    // An idle pass says nothing of most sockets: those need no look-up.
    if (!s.readable && !s.writable) continue;
    if (s.socket == server.listener && s.socket != 0) {
      server.listenerSaid = s.readable;
      continue;
    }
    const int slot = SlotOf(server, s.socket);
    if (slot >= 0) server.said[slot] = Readiness{s.readable, s.writable};
  }
}

NetworkEvent PollServer(ServerNetwork& server, uint32_t now) {
  FlushSaid(server);
  if (server.listenerResting && now - server.listenerRestFrom >= kListenerRestMs) {
    server.listenerResting = false;
  }
  if (server.listenerSaid && !server.listenerResting) {
    const ConnectionId accepted = NetAccept(server.listener);
    if (accepted != 0) {
      const int slot = FirstFreeSlot(server);
      if (slot >= 0) {
        server.slots[slot] = Connection{};
        server.slots[slot].id = accepted;
        server.slots[slot].lastArrival = now;
        server.slots[slot].sendsHeld = server.sendsHeld;
        server.slotOf[accepted] = slot;
        ++server.count;
        server.eventConnection = accepted;
        return kNewConnection;
      }
      // The table is full: the newcomer would wait forever for a "DATA?", so it hears EOF now.
      NetClose(accepted);
    } else {
      server.listenerSaid = false;  // nothing more waits at the door in this pass
      if (NetAcceptOutOfDescriptors()) {
        server.listenerResting = true;
        server.listenerRestFrom = now;
      }
    }
  }
  server.eventConnection = 0;
  for (int i = 0; i < kSlotCount; ++i) {
    Connection& c = server.slots[i];
    if (c.id == kFreeSlot) continue;
    NoteQueueMoves(c, now);
    if (c.broken && !c.closeWhenFlushed) return ReportLost(server, i);
  }
  // In turn from nextTurn, wrapping without a division per slot.
  for (int k = 0, i = server.nextTurn; k < kSlotCount; ++k, i = i + 1 == kSlotCount ? 0 : i + 1) {
    if (server.slots[i].id == kFreeSlot) continue;
    const NetworkEvent event = LookAtSlot(server, i, now);
    if (event == kDataPending) server.nextTurn = (i + 1) % kSlotCount;
    if (event != kNoEvent) return event;
  }
  server.eventConnection = 0;
  return kNoEvent;
}

ConnectionId EventConnection(const ServerNetwork& server) { return server.eventConnection; }

ReadOutcome ReadIfSaid(ServerNetwork& server, ConnectionId connection, uint32_t now) {
  const int slot = SlotOf(server, connection);
  return slot < 0 ? ReadOutcome::kNothing : ReadSlotIfSaid(server, slot, now);
}

void CloseServer(ServerNetwork& server) {
  for (int i = 0; i < kSlotCount; ++i) {
    if (server.slots[i].id != kFreeSlot) FreeSlot(server, i);
  }
  server.eventConnection = 0;
  NetClose(server.listener);
  server.listener = 0;
  server.listenerSaid = false;
}

Connection* ConnectionOf(ServerNetwork& server, ConnectionId connection) {
  const int slot = SlotOf(server, connection);
  return slot < 0 ? nullptr : &server.slots[slot];
}

const Connection* ConnectionOf(const ServerNetwork& server, ConnectionId connection) {
  const int slot = SlotOf(server, connection);
  return slot < 0 ? nullptr : &server.slots[slot];
}

void HoldSends(ServerNetwork& server) {
  if (!server.poolChosen) {
    server.poolChosen = true;
    const int helpers = SendingHelpersFor(CoresForSendingThreads());
    if (helpers > 0) server.pool = std::make_unique<SendPool>(helpers);
  }
  if (server.pool == nullptr) return;
  server.sendsHeld = true;
  for (Connection& c : server.slots) c.sendsHeld = c.id != kFreeSlot;
}

void FlushHeldSends(ServerNetwork& server) {
  if (!server.sendsHeld) return;
  server.sendsHeld = false;
  std::array<Connection*, kSlotCount> queued;
  std::size_t count = 0;
  for (Connection& c : server.slots) {
    c.sendsHeld = false;
    if (c.id != kFreeSlot && c.unsent) queued[count++] = &c;
  }
  server.pool->FlushAll(std::span<Connection* const>(queued.data(), count));
  for (int i = 0; i < kSlotCount; ++i) {
    const Connection& c = server.slots[i];
    if (c.id != kFreeSlot && c.closeWhenFlushed && (!HasBacklog(c) || c.broken)) {
      FreeSlot(server, i);
    }
  }
}

void CloseWhenFlushed(ServerNetwork& server, ConnectionId connection) {
  const int slot = SlotOf(server, connection);
  if (slot < 0) return;
  Connection& c = server.slots[slot];
  c.closeWhenFlushed = true;
  if (!HasBacklog(c) || c.broken) FreeSlot(server, slot);
}

void CloseSlotNow(ServerNetwork& server, ConnectionId connection) {
  const int slot = SlotOf(server, connection);
  if (slot < 0) return;
  // Held bytes get the one try they would have had when made.
  if (server.slots[slot].unsent) FlushSend(server.slots[slot]);
  FreeSlot(server, slot);
}

void FlushAllFor(ServerNetwork& server, uint32_t ms, const Clock& clock) {
  // What the step holds goes out first, as it would have when made.
  FlushHeldSends(server);
  const uint32_t start = clock.tickCount();
  std::vector<SocketInterest> queued;
  uint32_t passed = 0;
  for (;;) {
    queued.clear();
    for (const Connection& c : server.slots) {
      if (c.id != kFreeSlot && HasBacklog(c) && !c.broken) {
        queued.push_back({.socket = c.id, .read = false, .write = true});
      }
    }
    if (queued.empty()) break;
    NetWaitReady(queued, static_cast<int>(std::min<uint32_t>(ms - passed, 10)));
    for (const SocketInterest& s : queued) {
      if (s.writable) FlushSend(*ConnectionOf(server, s.socket));
    }
    passed = clock.tickCount() - start;
    if (passed >= ms) break;
  }
  if (passed < ms) clock.sleep(ms - passed);
}

void AppendWaitSockets(const ServerNetwork& server, std::vector<SocketInterest>& sockets) {
  if (server.listener != 0 && !server.listenerResting) {
    sockets.push_back({.socket = server.listener});
  }
  for (const Connection& c : server.slots) {
    if (c.id != kFreeSlot) sockets.push_back(WaitInterest(c));
  }
}

uint32_t NextHeldMessageDue(const ServerNetwork& server, uint32_t now) {
  uint32_t due = kNeverDue;
  if (server.listenerResting) {
    const uint32_t rested = now - server.listenerRestFrom;
    due = rested >= kListenerRestMs ? 0 : kListenerRestMs - rested;
  }
  for (const Connection& c : server.slots) {
    if (c.id == kFreeSlot || c.inbox.empty()) continue;
    due = std::min(due, HeldMessageDueIn(c, Direction::kToHost, now));
  }
  return due;
}

}  // namespace chat
