// Delivery over the host's slot table and the logins' held messages.
#include "host/delivery.h"

#include <algorithm>
#include <string>

#include "core/dialect.h"
#include "core/server_network.h"

namespace chat {
namespace {

// The login of a newcomer that is being introduced, or null for anybody else.
Login* HoldingLogin(HostState& host, ConnectionId connection) {
  for (Login& login : host.logins) {
    if (login.connection == connection) {
      return login.step == LoginStep::kAwaitingReply ? nullptr : &login;
    }
  }
  return nullptr;
}

// What is kept for the connection: its queue and what its login holds.
std::size_t KeptFor(HostState& host, const Connection& c) {
  const Login* login = HoldingLogin(host, c.id);
  return BacklogBytes(c) + (login == nullptr ? 0 : login->heldBytes);
}

// Breaks the connection, which is then reported lost, and lets go of all kept for it.
void Overflow(HostState& host, Connection& c) {
  c.broken = true;
  std::string().swap(c.outbox);
  c.outboxSent = 0;
  if (Login* login = HoldingLogin(host, c.id)) {
    std::vector<std::string>().swap(login->held);
    login->released = 0;
    login->heldBytes = 0;
  }
}

}  // namespace

void SendNow(HostState& host, ConnectionId connection, std::string_view text) {
  Connection* c = ConnectionOf(host.server, connection);
  if (c != nullptr) SendMessage(*c, text);
}

bool SpeaksDialect(const HostState& host, ConnectionId connection) {
  const Connection* c = ConnectionOf(host.server, connection);
  return c != nullptr && c->framedOut;
}

void SendInTurnToAllBy(HostState& host, std::string_view oldWire, std::string_view dialect) {
  for (const ClientEntry& entry : host.clients) {
    const std::string_view text = SpeaksDialect(host, entry.connectionId) ? dialect : oldWire;
    if (!text.empty()) SendInTurn(host, entry.connectionId, text);
  }
}

void SendInTurn(HostState& host, ConnectionId connection, std::string_view text) {
  Login* login = HoldingLogin(host, connection);
  Connection* c = ConnectionOf(host.server, connection);
  if (login == nullptr || c == nullptr) {
    SendNow(host, connection, text);
    return;
  }
  if (c->broken) return;
  // Held lines count toward the same bound as the queue: a newcomer that stops reading
  // during its introductions costs no more than anybody else.
  if (KeptFor(host, *c) + text.size() > kSendQueueLimit) {
    Overflow(host, *c);
    return;
  }
  login->held.emplace_back(text);
  login->heldBytes += text.size();
}

void BoundAllQueues(HostState& host) {
  const auto kept = [&host](const Connection& c) {
    return c.id == kFreeSlot || c.broken ? 0 : KeptFor(host, c);
  };
  std::size_t total = 0;
  for (const Connection& c : host.server.slots) total += kept(c);
  while (total > kAllQueuesLimit) {
    Connection& largest = *std::ranges::max_element(
        host.server.slots,
        [&kept](const Connection& a, const Connection& b) { return kept(a) < kept(b); });
    total -= kept(largest);
    Overflow(host, largest);
  }
}

void SendInTurnToAll(HostState& host, std::string_view text) {
  for (const ClientEntry& entry : host.clients) SendInTurn(host, entry.connectionId, text);
}

void SendNowToAll(HostState& host, std::string_view text) {
  for (const ClientEntry& entry : host.clients) SendNow(host, entry.connectionId, text);
}

}  // namespace chat
