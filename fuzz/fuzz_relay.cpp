// Fuzzes the host's relay: the input is what each of three participants sends in turn (one
// of them named "Host"), and a connection that holds none, each on a fresh host.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/chat_log.h"
#include "core/connection.h"
#include "core/encoding.h"
#include "core/intake.h"
#include "core/protocol.h"
#include "core/text.h"
#include "fuzz/seated_host.h"
#include "host/login.h"
#include "host/relay.h"

namespace {

using namespace chat;
using namespace chat::fuzz;

constexpr Seat kSeats[] = {
    {"Anna", 255, "10.0.0.1"},
    {"Bert", 65280, "10.0.0.2"},
    {"Host", -1, "10.0.0.3"},  // chose no colour, and took the operator's name
};
constexpr int kSeatCount = static_cast<int>(std::size(kSeats));

bool IsLeaveOrder(std::string_view message) {
  if (!SameText(MessageField(message, 1), kBoot)) return false;
  const std::string order = MessageField(message, 2);
  return SameText(order, kClientClose) || SameText(order, kClientExit);
}

// The host's own notice in red 200: the sender left, or its personal line reached nobody.
bool IsNoticeAbout(std::string_view stream, const Seat& sender) {
  const std::string notice = ColorMessage(kNoticeColour, "");
  if (!stream.starts_with(notice)) return false;
  const std::string_view text = stream.substr(notice.size());
  return text.starts_with(LeftNotice(sender.name)) ||
         text.find(", die Nachricht kam nicht an!") != std::string_view::npos;
}

// Every message the host sent about this line carries the sender's colour and name first,
// or is the host's notice about it.
void CheckWireFrom(const std::string& stream, const Seat& sender) {
  if (stream.empty()) return;
  const std::string prefix = ColorMessage(sender.colour, std::string(sender.name));
  Check(stream.starts_with(prefix) || IsNoticeAbout(stream, sender),
        "a relayed line does not name its sender");
  Check(stream.find('\0') == std::string::npos, "a zero byte went out on the wire");
}

// The messages the host takes from the input, up to and including the first leave order:
// after it the sender is gone and the rest is dropped.
std::vector<std::string> MessagesOf(std::string_view input) {
  Connection stream;
  stream.inbox = std::string(input);
  stream.peerClosed = true;  // so that the last one is taken as it is
  std::vector<std::string> taken = TakeMessages(stream, Direction::kToHost, 0);
  for (std::size_t i = 0; i < taken.size(); ++i) {
    if (IsLeaveOrder(taken[i])) {
      taken.resize(i + 1);
      break;
    }
  }
  return taken;
}

void RunFrom(int from, std::string_view input) {
  SeatedHost seated(kSeats, 1);
  const ConnectionPair& connection = seated.pairs[static_cast<std::size_t>(from)];
  connection.Send(input);
  // What the host's poll does before the relay: one read of the sender's bytes.
  if (Connection* c = ConnectionOf(seated.host.server, connection.programEnd)) {
    ReadAvailable(*c, seated.clock.Ticks());
  }
  HandleClientData(seated.host, connection.programEnd);
  // What is held for the stream to rest is taken once it has.
  seated.clock.Advance(kIncompleteQuietMs);
  HandleClientData(seated.host, connection.programEnd);

  if (ConnectionOf(seated.host.server, connection.programEnd) != nullptr) {
    Check(NetPeek(connection.programEnd, 1).status != IoStatus::kDone,
          "a receive left bytes behind");
  }
  const std::vector<std::string> messages = MessagesOf(input);
  std::vector<std::string> wire;
  for (const ConnectionPair& pair : seated.pairs) wire.push_back(pair.Drain());
  const std::vector<LogLine> lines = seated.Lines();
  const ClientList& clients = seated.host.clients;

  if (from == kSeatCount) {
    Check(lines.empty(), "a message without a sender was logged");
    for (const std::string& stream : wire) Check(stream.empty(), "a sender-less message went out");
    Check(clients.size() == std::size(kSeats), "a message without a sender changed the list");
    return;
  }
  const Seat& sender = kSeats[from];
  for (const std::string& stream : wire) CheckWireFrom(stream, sender);

  const bool leaves = !messages.empty() && IsLeaveOrder(messages.back());
  if (leaves) {
    Check(clients.size() == std::size(kSeats) - 1 &&
              FindClientByConnection(clients, connection.programEnd) < 0,
          "a leave order did not remove its sender");
  } else {
    Check(clients.size() == std::size(kSeats), "the list changed without a leave order");
  }
  Check(lines.size() <= messages.size(), "a message gave more than one log line");
  for (const LogLine& line : lines) {
    Check(line.colour == (sender.colour & 0xFFFFFF) || line.colour == kRed200,
          "a log line in neither the sender's colour nor red");
  }

  // Where every message is a public line, each reaches the log and every participant whole.
  std::string relayed;
  std::vector<std::string> logged;
  for (const std::string& message : messages) {
    if (!SameText(MessageField(message, 1), kMessage)) return;
    const std::string line = PublicLine(sender.name, MessageField(message, 2));
    logged.push_back(WithVisibleMarks(line));
    // The seats speak the old wire: the line goes out in Windows-1252 again.
    relayed += Cp1252FromUtf8(ColorMessage(sender.colour, line));
  }
  Check(lines.size() == logged.size(), "a public line was not logged");
  for (std::size_t i = 0; i < lines.size() && i < logged.size(); ++i) {
    Check(lines[i].text == logged[i], "a public line was not logged whole");
  }
  for (int seat = 0; seat < kSeatCount; ++seat) {
    Check(wire[static_cast<std::size_t>(seat)] == relayed,
          "a public line did not reach a participant whole");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input = InputBytes(data, size);
  for (int from = 0; from <= kSeatCount; ++from) RunFrom(from, input);
  return 0;
}
