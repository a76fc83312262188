// Fuzzes the client's handling of what the host sends: the input is one received message for
// a joined client named "Anna" that knows one peer; log, peers, name and connection are checked.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "client/client_program.h"
#include "client/client_state.h"
#include "client/client_window.h"
#include "client/incoming.h"
#include "core/chat_log.h"
#include "core/protocol.h"
#include "core/text.h"
#include "fuzz/fuzz_support.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/fake_net_stack.h"
#include "platform/headless/headless_window.h"

namespace {

using namespace chat;
using namespace chat::fuzz;

constexpr std::string_view kOwnName = "Anna";
constexpr std::string_view kKnownPeer = "Bert - 10.0.0.2";

// Orders that must end the connection. The comparison is byte for byte, so an order in another
// letter case is expected to leave the client connected.
bool IsLeaveOrder(std::string_view order) {
  for (std::string_view leave : {kServerClose, kClientKick, kServerExit, kClientDouble}) {
    if (SameText(order, leave)) return true;
  }
  return false;
}

// True when the peer's end reads end of file: the client closed its connection.
bool SeesClose(SocketId peerEnd) { return NetPeek(peerEnd, 1).status == IoStatus::kClosed; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input = InputBytes(data, size);
  // Cut at the first zero byte, as received blocks are: the bytes "AB", zero, "C" give "AB". Empty
  // input or a leading zero gives an empty message, which is still handled and checked.
  const std::string message = TextFromBuffer(input.data(), static_cast<int>(input.size()));

  HeadlessWindow window;
  FakeClock clock;
  FakeNetStack net;
  ConnectionPair connection;
  client::ClientState state(window, Platform{clock.AsClock(), net.AsNetStack()});
  client::OpenClientWindow(window);
  state.connected = true;
  // The state and the pair now hold the same socket number, so the pair has to give its copy up
  // once the client has closed it.
  state.connection.id = connection.programEnd;
  state.ownName = kOwnName;
  state.peers = {std::string(kKnownPeer)};

  client::HandleIncoming(state, message);

  const std::vector<LogLine> lines = StampedLines(window, clock.Time());
  const bool boot = SameText(MessageField(message, 1), kBoot);
  // Field 2 is read whatever the kind of message, so it counts as an order only together with
  // `boot`.
  const std::string order = MessageField(message, 2);
  const bool leaves = boot && IsLeaveOrder(order);
  // The host announcing "Anna" to Anna herself: the one case that is to leave no log line and no
  // new peer.
  const bool aboutOneself =
      boot && SameText(order, kClientNew) && SameText(MessageField(message, 3), kOwnName);

  // Unknown and empty messages must be logged too. The read of `lines[0]` at the end relies on
  // this count.
  Check(lines.size() == (aboutOneself ? 0u : 1u), "not exactly one log line for a message");
  if (leaves) {
    Check(!state.connected && state.connection.id == 0, "a closing order did not leave");
    Check(SeesClose(connection.peerEnd), "a closing order left the connection open");
    connection.programEnd = -1;  // closed by the leave
  } else {
    Check(state.connected && state.connection.id == connection.programEnd,
          "the client left without a closing order");
    Check(!SeesClose(connection.peerEnd), "the client closed without a closing order");
  }
  // Holds for a leave as well: the client closes without sending a last word.
  Check(connection.Drain().empty(), "the client answered a message of the host");
  // Of the four closing orders only kClientDouble empties the name; the other three keep "Anna".
  Check(state.ownName == (leaves && SameText(order, kClientDouble) ? "" : kOwnName),
        "the own name changed without a refusal");

  const bool joined = boot && SameText(order, kClientNew) && !aboutOneself;
  const std::string label = PeerLabel(MessageField(message, 3), MessageField(message, 4));
  // The newcomer goes last and duplicates are not merged: a label equal to the known peer's is
  // expected twice. A leave keeps the list as it was.
  const client::PeerList expected = joined ? client::PeerList{std::string(kKnownPeer), label}
                                           : client::PeerList{std::string(kKnownPeer)};
  Check(state.peers == expected, "the peers are not the known one and the announced one");
  if (joined) {
    const auto combo = window.Control(client::kRecipientCombo);
    Check(combo && combo->entries == client::PeerList{"Host", std::string(kKnownPeer), label} &&
              combo->selection == -1,
          "the recipients are not \"Host\" and every peer, with none chosen");
  }

  if (SameText(MessageField(message, 1), kColor)) {
    // Field 3 reaches the log whole, in field 2's colour as far as the log holds colours.
    const ColorLine line = ReadColorLine(message);
    // The mask keeps the three colour bytes: 16777471 (0x10000FF) is expected as 255, pure red.
    Check(lines[0].text == WithVisibleMarks(line.displayText) &&
              lines[0].colour == (line.colour & 0xFFFFFF),
          "a chat line was not logged whole in its colour");
  }
  return 0;
}
