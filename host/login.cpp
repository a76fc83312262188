// The login handshake of one newcomer, run to its end inside the pass that accepted it.
#include "host/login.h"

#include <algorithm>
#include <string>

#include "core/chat_log.h"
#include "core/protocol.h"
#include "core/text.h"

namespace chat {
namespace {

constexpr std::string_view kLoginFailedLine = "Anmeldung fehlgeschlagen!1";

enum class WaitResult { kAnswered, kFailed };

// Polls the newcomer alone until its reply holds its four fields, it closes, or the poll
// count passes the limit. A reply read in the poll that passes the limit still fails.
WaitResult AwaitLoginReply(HostState& host, ConnectionId newcomer, LoginReply& reply) {
  const Clock& clock = host.frame.platform.clock;
  for (int polls = 1;; ++polls) {
    clock.sleep(kLoginPollPauseMs);
    const uint32_t now = clock.tickCount();
    const NetworkEvent event = PollOneConnection(host.server, newcomer, now);
    bool answered = false;
    if (Stream* stream = StreamOf(host.server, newcomer)) {
      if (event == kDataPending) ReadAvailable(newcomer, *stream, now);
      // Looked at in every poll: a reply still arriving may be due without new bytes.
      std::string text;
      if (TakeLoginReply(*stream, now, text)) {
        reply = ReadLoginReply(text);
        answered = true;
      }
    }
    if (event == kConnectionLost || polls > kLoginWaitLimit) return WaitResult::kFailed;
    if (answered) return WaitResult::kAnswered;
  }
}

void Admit(HostState& host, const ClientEntry& newcomer, std::string_view hostName) {
  Window& window = host.frame.window;
  const Clock& clock = host.frame.platform.clock;
  AppendLogLine(window, clock,
                "Neuer Client wird angemeldet: " + newcomer.name + " - " +
                    FormatDecimal(newcomer.connectionId) + " - " + std::string(hostName) + " - " +
                    newcomer.address,
                newcomer.colour, true);
  // The pauses keep the introductions apart on the newcomer's stream.
  for (const ClientEntry& other : host.clients) {
    if (SameText(other.name, newcomer.name)) continue;
    clock.sleep(kIntroductionPauseMs);
    SendTo(host.server, newcomer.connectionId,
           ClientNewMessage(other.name, other.address, other.colour));
  }
  const std::string introduction =
      ClientNewMessage(newcomer.name, newcomer.address, newcomer.colour);
  for (const ClientEntry& entry : host.clients) {
    SendTo(host.server, entry.connectionId, introduction);
  }
  AppendLogLine(window, clock, "Fertig!", newcomer.colour, true);
}

}  // namespace

bool NameIsRefused(const ClientList& clients, std::string_view name) {
  // "Host" in any letter case would pass for the operator, the empty name for nobody.
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  const bool operatorsName = std::ranges::equal(name, kHostName, {}, lower, lower);
  return name.empty() || operatorsName || CountClientsNamed(clients, name) > 1;
}

void HandleNewConnection(HostState& host, ConnectionId connection) {
  Window& window = host.frame.window;
  host.clients.emplace_back().connectionId = connection;
  SendTo(host.server, connection, kDataRequest);

  LoginReply reply;
  bool admitted = false;
  if (AwaitLoginReply(host, connection, reply) == WaitResult::kFailed) {
    AppendLogLine(window, host.frame.platform.clock, kLoginFailedLine, kPureRed, true);
  } else {
    ClientEntry& entry = host.clients.back();  // the list has not changed meanwhile
    entry.name = reply.name;
    entry.colour = reply.colour;
    entry.address = reply.address;
    if (NameIsRefused(host.clients, reply.name)) {
      SendTo(host.server, connection, ClientDoubleMessage(reply.name));
    } else {
      admitted = true;
      Admit(host, entry, reply.hostName);
    }
  }
  if (!admitted) {
    host.clients.pop_back();
    // A newcomer that was turned away cannot stay connected without an entry.
    CloseWhenFlushed(host.server, connection);
  }
  RefreshClientViews(host.clients, window);
}

}  // namespace chat
