// Fuzzes the host's relay: the input is one message from each of three participants in turn
// (one of them named "Host"), and from a connection that holds none, each on a fresh host.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// Every message the host sent about this line carries the sender's colour and name first.
void CheckWireFrom(const std::string& stream, const Seat& sender) {
  if (stream.empty()) return;
  const std::string prefix = ColorMessage(sender.colour, std::string(sender.name));
  Check(stream.starts_with(prefix), "a relayed line does not name its sender");
  Check(stream.find('\0') == std::string::npos, "a zero byte went out on the wire");
}

// `block` is the host's receive block, handed from run to run to spare a fresh megabyte each.
void RunFrom(int from, std::string_view input, std::vector<char>& block) {
  SeatedHost seated(kSeats, 1);
  seated.host.receiveBlock.swap(block);
  const ConnectionPair& connection = seated.pairs[static_cast<std::size_t>(from)];
  connection.Send(input);
  HandleClientData(seated.host, connection.programEnd);
  seated.host.receiveBlock.swap(block);

  char rest = 0;
  Check(::recv(connection.programEnd, &rest, 1, MSG_PEEK) <= 0, "one receive left bytes behind");
  const std::string message = TextFromBuffer(input.data(), static_cast<int>(input.size()));
  std::vector<std::string> wire;
  for (const ConnectionPair& pair : seated.pairs) wire.push_back(pair.Drain());
  const std::vector<Line> lines = seated.Lines();
  const ClientList& clients = seated.host.clients;

  if (from == kSeatCount) {
    Check(lines.empty(), "a message without a sender was logged");
    for (const std::string& stream : wire) Check(stream.empty(), "a sender-less message went out");
    Check(clients.size() == std::size(kSeats), "a message without a sender changed the list");
    return;
  }
  const Seat& sender = kSeats[from];
  for (const std::string& stream : wire) CheckWireFrom(stream, sender);

  if (IsLeaveOrder(message)) {
    Check(clients.size() == std::size(kSeats) - 1 &&
              FindClientByConnection(clients, connection.programEnd) < 0,
          "a leave order did not remove its sender");
  } else {
    Check(clients.size() == std::size(kSeats), "the list changed without a leave order");
  }
  Check(lines.size() <= 1, "one message gave more than one log line");
  Check(
      lines.empty() || lines[0].colour == (sender.colour & 0xFFFFFF) || lines[0].colour == kRed200,
      "a log line in neither the sender's colour nor red");

  if (SameText(MessageField(message, 1), kMessage)) {
    // The whole of field 2 reaches the log and every participant, the sender included.
    const std::string line = PublicLine(sender.name, MessageField(message, 2));
    Check(lines.size() == 1 && lines[0].text == line, "a public line was not logged whole");
    for (int seat = 0; seat < kSeatCount; ++seat) {
      Check(wire[static_cast<std::size_t>(seat)] == ColorMessage(sender.colour, line),
            "a public line did not reach a participant whole");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input = InputBytes(data, size);
  std::vector<char> block(kReceiveBlockSize);
  for (int from = 0; from <= kSeatCount; ++from) RunFrom(from, input, block);
  return 0;
}
