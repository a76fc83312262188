// The login of each newcomer as a record that the network step advances: awaiting the
// reply, introducing, releasing what was held; the host serves everybody else meanwhile.
#include "host/login.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "core/chat_log.h"
#include "core/dialect.h"
#include "core/encoding.h"
#include "core/intake.h"
#include "core/protocol.h"
#include "core/text.h"
#include "host/delivery.h"
#include "host/login_reply.h"
#include "platform/display_colour.h"

namespace chat {
namespace {

constexpr std::string_view kLoginFailedLine = "Anmeldung fehlgeschlagen!1";

using StepFunction = bool (*)(HostState& host, Login& login, uint32_t now);  // true: over

void Log(HostState& host, std::string_view text, ColourNumber colour) {
  AppendLogLine(host.frame.window, host.frame.platform.clock, text, colour, true);
}

uint32_t PauseLeft(const HostState& host, const Login& login, uint32_t now) {
  const uint32_t pause = login.framed ? 0 : host.introductionPauseMs;
  const uint32_t since = now - login.lastSentAt;
  return pause == 0 || since >= pause + kPauseMarginMs ? 0 : pause + kPauseMarginMs - since;
}

bool PauseOver(const HostState& host, const Login& login, uint32_t now) {
  return PauseLeft(host, login, now) == 0;
}

bool Fail(HostState& host, Login& login) {
  Log(host, kLoginFailedLine, kPureRed);
  // A newcomer without an entry cannot stay connected.
  CloseWhenFlushed(host.server, login.connection);
  RefreshClientViews(host.clients, host.frame.window);
  return true;
}

// Skips those who left since the admission; true while somebody is still to be introduced.
bool NextPresent(const HostState& host, Login& login) {
  while (login.introduced < login.present.size()) {
    const ClientEntry& other = login.present[login.introduced];
    const int at = FindClientByConnection(host.clients, other.connectionId);
    if (at >= 0 && host.clients[static_cast<std::size_t>(at)].name == other.name) return true;
    ++login.introduced;
  }
  return false;
}

// What was held follows one message a pause, as the introductions did: an existing client
// keeps messages apart only by such pauses.
bool Release(HostState& host, Login& login, uint32_t now) {
  if (!PauseOver(host, login, now)) return false;
  std::string& next = login.held[login.released++];
  SendNow(host, login.connection, next);
  login.heldBytes -= next.size();
  std::string().swap(next);  // out: its memory goes back at once
  login.lastSentAt = now;
  return login.released == login.held.size();
}

bool Introduce(HostState& host, Login& login, uint32_t now) {
  // One a pass, as the pause allows; all at once without a pause.
  while (NextPresent(host, login)) {
    if (!PauseOver(host, login, now)) return false;
    const ClientEntry& other = login.present[login.introduced++];
    SendNow(host, login.connection, ClientNewMessage(other.name, other.address, other.colour));
    login.lastSentAt = now;
  }
  // Its own introduction comes last, right behind the others'.
  const int at = FindClientByConnection(host.clients, login.connection);
  const ClientEntry& self = host.clients[static_cast<std::size_t>(at)];
  SendNow(host, login.connection, ClientNewMessage(self.name, self.address, self.colour));
  Log(host, "Fertig!", self.colour);
  login.step = LoginStep::kReleasing;
  return login.held.empty();
}

bool Admit(HostState& host, Login& login, Connection& connection, const LoginReply& reply,
           uint32_t now) {
  // What came behind the reply is the participant's first say: the relay takes it from here.
  connection.ownerTakes = false;
  if (reply.dialect) {
    OfferDialect(connection);
    login.framed = true;
  }
  // Relayed as the host gives it, so that old clients draw nobody in a notice's look too.
  const ColourNumber colour = ApartFromNoticeLook(reply.colour);
  host.clients.push_back({reply.name, login.connection, colour, reply.address});
  if (NameIsRefused(host.clients, reply.name)) {
    host.clients.pop_back();
    SendNow(host, login.connection, ClientDoubleMessage(reply.name));
    CloseWhenFlushed(host.server, login.connection);
    RefreshClientViews(host.clients, host.frame.window);
    return true;
  }
  const ClientEntry& self = host.clients.back();
  Log(host,
      "Neuer Client wird angemeldet: " + self.name + " - " + FormatDecimal(self.connectionId) +
          " - " + reply.hostName + " - " + self.address,
      self.colour);
  if (colour != reply.colour) {
    Log(host,
        "Farbe von " + self.name + ": " + FormatDecimal(colour) + " statt " +
            FormatDecimal(reply.colour) + " (zu nah an einer Farbe des Programms)",
        colour);
  }
  const std::string introduction = ClientNewMessage(self.name, self.address, self.colour);
  for (std::size_t i = 0; i + 1 < host.clients.size(); ++i) {
    const ClientEntry& other = host.clients[i];
    SendInTurn(host, other.connectionId, introduction);
    if (!SameText(other.name, self.name)) login.present.push_back(other);
  }
  login.step = LoginStep::kIntroducing;
  login.lastSentAt = now;
  RefreshClientViews(host.clients, host.frame.window);
  return Introduce(host, login, now);
}

bool AwaitReply(HostState& host, Login& login, uint32_t now) {
  Connection& connection = *ConnectionOf(host.server, login.connection);
  ReadIfSaid(host.server, login.connection, now);
  std::string text;
  const bool taken = TakeLoginReply(connection, now, text);
  const bool late = now - login.startedAt >= kLoginWaitMs;
  if (taken && !late) return Admit(host, login, connection, ReadLoginReply(text), now);
  // Gone before its reply was whole: nothing more can come.
  return (taken || late || LoginReplyCutShort(connection)) && Fail(host, login);
}

constexpr struct {
  LoginStep step;
  StepFunction advance;
} kLoginSteps[] = {
    {LoginStep::kAwaitingReply, AwaitReply},
    {LoginStep::kIntroducing, Introduce},
    {LoginStep::kReleasing, Release},
};

bool Advance(HostState& host, Login& login, uint32_t now) {
  for (const auto& row : kLoginSteps) {
    if (row.step == login.step) return row.advance(host, login, now);
  }
  return true;
}

// The newcomer's slot is gone or broken, or, once admitted, its entry.
bool NewcomerGone(HostState& host, const Login& login) {
  const Connection* c = ConnectionOf(host.server, login.connection);
  if (c == nullptr || c->broken) return true;
  return login.step != LoginStep::kAwaitingReply &&
         FindClientByConnection(host.clients, login.connection) < 0;
}

Login* LoginOf(HostState& host, ConnectionId connection) {
  for (Login& login : host.logins) {
    if (login.connection == connection) return &login;
  }
  return nullptr;
}

void EndLogin(HostState& host, const Login& login) {
  host.logins.erase(host.logins.begin() + (&login - host.logins.data()));
}

}  // namespace

bool NameIsRefused(const ClientList& clients, std::string_view name) {
  return name.empty() || ReadsAsOperator(name) || CountClientsNamed(clients, name) > 1;
}

bool ReadsAsOperator(std::string_view name) {
  // Read as an old peer sees it, the nearest letters in place of look-alikes.
  const std::string shown = Cp1252FromUtf8(name);
  // The log's own separators would let a name end where the reader expects the text.
  if (shown.find(": ") != std::string::npos || shown.find("->") != std::string::npos) {
    return true;
  }
  // What shows nothing (control bytes, the soft hyphen, blanks) hides nothing either.
  std::string seen;
  for (const char c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || byte == 0xAD || byte == 0xA0 || byte == ' ') continue;
    seen += byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + 32) : c;
  }
  if (!seen.starts_with("host")) return false;
  // "Host" itself, or "Host" ahead of a mark ("Host-Personal", "Host:"); a longer word
  // ("Hostetler", "Host2") is a name of its own.
  if (seen.size() == kHostName.size()) return true;
  const auto next = static_cast<unsigned char>(seen[kHostName.size()]);
  return !std::isalnum(next) && next < 0xC0;
}

void HandleNewConnection(HostState& host, ConnectionId connection) {
  const uint32_t now = host.frame.platform.clock.tickCount();
  Login& login = host.logins.emplace_back();
  login.connection = connection;
  login.startedAt = now;
  if (Connection* c = ConnectionOf(host.server, connection)) c->ownerTakes = true;
  SendNow(host, connection, kDataRequest);
}

void AdvanceLogins(HostState& host) {
  // By index: a step may hold messages for other logins, but adds or removes none. One that
  // is over lets go of its connection at once, so that nothing more is held for it. The
  // clock is read for each: an admission before it may have taken a while.
  for (std::size_t i = 0; i < host.logins.size(); ++i) {
    Login& login = host.logins[i];
    const uint32_t now = host.frame.platform.clock.tickCount();
    if (NewcomerGone(host, login) || Advance(host, login, now)) login.connection = 0;
  }
  std::erase_if(host.logins, [](const Login& login) { return login.connection == 0; });
}

bool HandleLoginData(HostState& host, ConnectionId connection) {
  Login* login = LoginOf(host, connection);
  if (login == nullptr || login->step != LoginStep::kAwaitingReply) return false;
  if (AwaitReply(host, *login, host.frame.platform.clock.tickCount())) EndLogin(host, *login);
  return true;
}

void HandleLoginLost(HostState& host, ConnectionId connection) {
  Login* login = LoginOf(host, connection);
  if (login == nullptr) return;
  if (login->step == LoginStep::kAwaitingReply) Fail(host, *login);
  EndLogin(host, *login);
}

uint32_t NextLoginDueIn(const HostState& host, uint32_t now) {
  uint32_t due = kNeverDue;
  for (const Login& login : host.logins) {
    if (login.step == LoginStep::kAwaitingReply) {
      const uint32_t waited = now - login.startedAt;
      const Connection* c = ConnectionOf(host.server, login.connection);
      const uint32_t reply = c == nullptr ? 0 : LoginReplyDueIn(*c, now);
      due = std::min({due, waited >= kLoginWaitMs ? 0 : kLoginWaitMs - waited, reply});
    } else {
      due = std::min(due, PauseLeft(host, login, now));
    }
  }
  return due;
}

}  // namespace chat
