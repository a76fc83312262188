// The login handshake of one newcomer, run to its end inside the pass that accepted it.
#include "host/login.h"

#include <string>

#include "core/chat_log.h"
#include "core/protocol.h"
#include "core/text.h"

namespace chat {
namespace {

constexpr std::string_view kLoginFailedLine = "Anmeldung fehlgeschlagen!1";

enum class WaitResult { kAnswered, kFailed };

// Polls the newcomer alone until it answers, closes, or the poll count passes the limit.
// An answer read in the poll that passes the limit still counts as a failure.
WaitResult AwaitLoginReply(HostState& host, ConnectionId newcomer, LoginReply& reply) {
  const Clock& clock = host.frame.platform.clock;
  for (int polls = 1;; ++polls) {
    clock.sleep(kLoginPollPauseMs);
    const int event = PollOneConnection(host.server, newcomer);
    bool answered = false;
    if (event == kDataPending) {
      reply = ReadLoginReply(ReceiveMessage(newcomer, host.receiveBlock));
      answered = true;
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
    SendText(newcomer.connectionId, ClientNewMessage(other.name, other.address, other.colour));
  }
  const std::string introduction =
      ClientNewMessage(newcomer.name, newcomer.address, newcomer.colour);
  for (const ClientEntry& entry : host.clients) SendText(entry.connectionId, introduction);
  AppendLogLine(window, clock, "Fertig!", newcomer.colour, true);
}

}  // namespace

void HandleNewConnection(HostState& host, ConnectionId connection) {
  Window& window = host.frame.window;
  host.clients.emplace_back().connectionId = connection;
  SendText(connection, kDataRequest);

  LoginReply reply;
  bool admitted = false;
  if (AwaitLoginReply(host, connection, reply) == WaitResult::kFailed) {
    AppendLogLine(window, host.frame.platform.clock, kLoginFailedLine, kPureRed, true);
  } else {
    ClientEntry& entry = host.clients.back();  // the list has not changed meanwhile
    entry.name = reply.name;
    entry.colour = reply.colour;
    entry.address = reply.address;
    if (CountClientsNamed(host.clients, reply.name) > 1) {
      SendText(connection, ClientDoubleMessage(reply.name));
    } else {
      admitted = true;
      Admit(host, entry, reply.hostName);
    }
  }
  // The connection stays open either way; its peer decides when to close it.
  if (!admitted) host.clients.pop_back();
  RefreshClientViews(host.clients, window);
}

}  // namespace chat
