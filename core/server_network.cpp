// The host's listener and slot table over the socket functions of platform/net.h.
#include "core/server_network.h"

#include <span>

#include "core/text.h"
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
  --server.count;
}

// Peeks one occupied slot: 2 data, 4 closed (slot freed), 0 nothing.
int PeekSlot(ServerNetwork& server, int slot) {
  const ConnectionId connection = server.slots[slot];
  const int pending = NetPeek(connection, kPeekSize);
  if (pending == 0) return kNoEvent;
  server.eventConnection = connection;
  if (pending > 0) return kDataPending;
  FreeSlot(server, slot);
  return kConnectionLost;
}

// The lowest slot with data or a close. The kernel is asked once which descriptors are
// ready, and only those are peeked, so idle slots cost nothing; a ready slot whose peek
// finds nothing is passed over, as a peek of every slot in order would pass it over.
int ScanSlots(ServerNetwork& server) {
  if (server.count == 0) return kNoEvent;
  std::array<int, kSlotCount> fds{};
  std::array<int, kSlotCount> slotOf{};
  int used = 0;
  for (int i = 0; i < kSlotCount; ++i) {
    if (server.slots[i] == kFreeSlot) continue;
    fds[used] = server.slots[i];
    slotOf[used] = i;
    ++used;
  }
  std::array<bool, kSlotCount> ready{};
  const auto n = static_cast<size_t>(used);
  if (NetReadyForReading(std::span<const int>(fds.data(), n), std::span<bool>(ready.data(), n)) ==
      0) {
    return kNoEvent;
  }
  for (int k = 0; k < used; ++k) {
    if (!ready[k]) continue;
    const int event = PeekSlot(server, slotOf[k]);
    if (event != kNoEvent) return event;
  }
  return kNoEvent;
}

}  // namespace

ConnectionId OpenServer(ServerNetwork& server, uint16_t port) {
  server.eventConnection = 0;
  // A listener left open would leak with its port; the slots stay as they are.
  NetClose(server.listener);
  server.listener = NetOpenListener(port);
  return server.listener;
}

int PollServer(ServerNetwork& server) {
  const ConnectionId accepted = NetAccept(server.listener);
  if (accepted != 0) {
    const int slot = FirstFreeSlot(server);
    if (slot >= 0) {
      server.slots[slot] = accepted;
      ++server.count;
      server.eventConnection = accepted;
      return kNewConnection;
    }
    // The table is full: the newcomer would wait forever for a "DATA?", so it hears EOF now.
    NetClose(accepted);
  }
  server.eventConnection = 0;
  return ScanSlots(server);
}

ConnectionId EventConnection(const ServerNetwork& server) { return server.eventConnection; }

int PollOneConnection(ServerNetwork& server, ConnectionId connection) {
  if (connection <= 0) return kNoEvent;
  const int slot = SlotOf(server, connection);
  if (slot < 0) return kNoEvent;
  return PeekSlot(server, slot);
}

void CloseServer(ServerNetwork& server) {
  for (int i = 0; i < kSlotCount; ++i) {
    if (server.slots[i] != kFreeSlot) NetClose(server.slots[i]);
    server.slots[i] = kFreeSlot;
  }
  server.count = 0;
  server.eventConnection = 0;
  NetClose(server.listener);
  server.listener = 0;
}

int ReceiveBlock(ConnectionId connection, char* block, int size) {
  return NetReceive(connection, block, size);
}

int SendText(ConnectionId connection, std::string_view text) { return NetSend(connection, text); }

void CloseConnection(ConnectionId connection) { NetClose(connection); }

std::string ReceiveMessage(ConnectionId connection, std::vector<char>& block) {
  if (block.size() != static_cast<std::size_t>(kReceiveBlockSize)) {
    block.assign(kReceiveBlockSize, 0);
  }
  const int received = ReceiveBlock(connection, block.data(), kReceiveBlockSize);
  return TextFromBuffer(block.data(), received);
}

}  // namespace chat
