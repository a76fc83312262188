// Delivery over the host's slot table and the logins' held messages.
#include "host/delivery.h"

#include <string>

#include "core/server_network.h"

namespace chat {
namespace {

// What waits for a newcomer that is being introduced, or null for anybody else.
std::vector<std::string>* HeldFor(HostState& host, ConnectionId connection) {
  for (Login& login : host.logins) {
    if (login.connection == connection) {
      return login.step == LoginStep::kAwaitingReply ? nullptr : &login.held;
    }
  }
  return nullptr;
}

}  // namespace

void SendNow(HostState& host, ConnectionId connection, std::string_view text) {
  Connection* c = ConnectionOf(host.server, connection);
  if (c != nullptr) QueueSend(*c, text);
}

void SendInTurn(HostState& host, ConnectionId connection, std::string_view text) {
  std::vector<std::string>* held = HeldFor(host, connection);
  if (held != nullptr) {
    held->emplace_back(text);
    return;
  }
  SendNow(host, connection, text);
}

void SendInTurnToAll(HostState& host, std::string_view text) {
  for (const ClientEntry& entry : host.clients) SendInTurn(host, entry.connectionId, text);
}

void SendNowToAll(HostState& host, std::string_view text) {
  for (const ClientEntry& entry : host.clients) SendNow(host, entry.connectionId, text);
}

}  // namespace chat
