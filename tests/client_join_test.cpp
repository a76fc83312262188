// Joining and leaving against a fake host on 127.0.0.1: the boxes, the login reply, the wait
// for "DATA?" and its limit, the outcome lines, the enabled sets of both states, the name
// with "|" and "Close connection".
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/display_colour.h"
#include "support/loopback.h"
#include "support/stepped_client.h"

namespace chat::client {
namespace {

using testing::Delivery;
using testing::Line;
using testing::SteppedClient;

// Red has its 200 in the lowest byte; green is 200 * 256 = 51200, the same strength one byte
// higher.
constexpr ColourNumber kRed = 200;
constexpr ColourNumber kGreen = 51200;

// The enabled state of controls 1, 2, 13, 5, 6, 8, 9, 10, 11, in this order.
std::vector<bool> EnabledSet(HeadlessWindow& window) {
  std::vector<bool> set;
  // The order is part of the contract: the expected sets below are compared position by position,
  // so a control added here needs a value at the same place in each of them.
  for (int id : {kJoinButton, kPortField, kAddressField, kInputField, kSendButton, kCrazySpeechBox,
                 kToAllOption, kToOneOption, kRecipientCombo}) {
    set.push_back(window.IsEnabled(id));
  }
  return set;
}
// The Join button stays enabled because it serves as "Close connection" while joined. Port and
// address are locked, and the controls for writing are open.
const std::vector<bool> kJoinedSet = {true, false, false, true, true, true, true, true, true};
// The input field is usable even before a join, while the Send button and the recipient controls
// are not.
const std::vector<bool> kStartSet = {true, true, true, true, false, false, false, false, false};
// After a leave the input field stays usable, as at start.
const std::vector<bool> kLeftSet = kStartSet;

std::string Joined(uint16_t port) {
  return "Konnte Verbindung zu Server 127.0.0.1 bei Port " + std::to_string(port) + " aufbauen!";
}
// Logged, and drawn, before the connect blocks the window.
Line Trying(std::string_view portText) {
  // Takes the port as text, because the line shows the field as typed, even when it is empty or no
  // valid port.
  return {"Verbinde mit Server 127.0.0.1 bei Port " + std::string(portText) + " ...", kWhite, true};
}
Line Trying(uint16_t port) { return Trying(std::to_string(port)); }
// Differs from Joined only by "keine", so a comparison has to cover the whole line to tell the two
// outcomes apart.
std::string Failed(uint16_t port) {
  return "Konnte keine Verbindung zu Server 127.0.0.1 bei Port " + std::to_string(port) +
         " aufbauen!";
}

TEST(ClientJoinTest, TheLoginReplyCarriesWhatTheBoxesGave) {
  static const struct {
    const char* name;
    std::optional<std::string> typed;  // nullopt: Escape
    std::optional<int32_t> colour;     // nullopt: Cancel
    // The whole reply: name, colour, machine, address and the mark. The name follows the mark once
    // more only if Windows-1252 lost letters: "Jörg Äü" fits and is sent once, while "Łukasz 😀"
    // goes as "Lukasz ?" and then in full behind the mark.
    const char* reply;
  } kCases[] = {
      {"name and colour", "Anna", 255, "Anna|255|clientbox|10.0.0.7|FRAMES-UTF8/1"},
      {"blanks around the name", " Bo ", 65280, " Bo |65280|clientbox|10.0.0.7|FRAMES-UTF8/1"},
      {"colour cancelled", "Bob", std::nullopt, "Bob|-1|clientbox|10.0.0.7|FRAMES-UTF8/1"},
      // The four fields in the old wire's Windows-1252; a name that loses letters there
      // follows the mark as it is.
      {"umlauts in the name", "Jörg Äü", 16777215,
       "J\xF6rg \xC4\xFC|16777215|clientbox|10.0.0.7|FRAMES-UTF8/1"},
      {"letters Windows-1252 lacks", "Łukasz 😀", 255,
       "Lukasz ?|255|clientbox|10.0.0.7|FRAMES-UTF8/1|Łukasz 😀"},
  };
  for (const auto& c : kCases) {
    SteppedClient bench;
    bench.Start();
    // Join returns the number of passes it took. The request arrives in pass 1, so the answer has
    // to go out in that same pass.
    EXPECT_EQ(bench.Join(c.typed, c.colour, {{1, "DATA?"}}), 1) << c.name;
    ASSERT_TRUE(bench.state.connected) << c.name;
    const std::string reply = c.reply;
    EXPECT_TRUE(bench.host.WaitFor(reply)) << c.name;
    // WaitFor comes first because the bytes cross a real socket. Take then compares all that
    // arrived, so a stray byte before or after the reply fails the case.
    EXPECT_EQ(bench.host.Take(), reply) << c.name << ": nothing before or after it";
    // A cancelled colour does not stop the join; it is kept and sent as -1.
    EXPECT_EQ(bench.state.ownColour, c.colour.value_or(-1)) << c.name;
  }
}

TEST(ClientJoinTest, EscapeOrAnEmptyNameCancelsTheJoin) {
  static const struct {
    const char* name;
    std::optional<std::string> typed;  // nullopt: Escape or a closed box
  } kCases[] = {
      {"Escape", std::nullopt},
      {"an empty name", ""},
      {"blanks only", " \t "},
  };
  for (const auto& c : kCases) {
    SteppedClient bench;
    bench.Start();
    // Stands for the name of an earlier join. A cancelled box must leave it alone, or the next box
    // would open on an empty or blank name.
    bench.state.ownName = "Vorige";
    const std::size_t before = bench.Lines().size();
    // The request is on offer in pass 1, but the join ends inside the button handling, so no pass
    // is counted.
    EXPECT_EQ(bench.Join(c.typed, 255, {{1, "DATA?"}}), 0) << c.name << ": no wait";
    // The name box is the only one recorded: the chooser opens only after a usable name.
    EXPECT_EQ(bench.window.Dialogs().size(), 1u) << c.name << ": no colour chooser";
    EXPECT_FALSE(bench.host.HasPendingConnection()) << c.name << ": no connection";
    EXPECT_FALSE(bench.state.connected) << c.name;
    EXPECT_TRUE(bench.LinesFrom(before).empty()) << c.name << ": nothing logged";
    EXPECT_EQ(bench.state.ownName, "Vorige") << c.name << ": the next box offers it again";
    EXPECT_EQ(EnabledSet(bench.window), kStartSet) << c.name;
  }
}

TEST(ClientJoinTest, ABoxOfNameAndAColourChooserOnOneAreAsked) {
  SteppedClient bench;
  bench.Start();
  // Put straight into the state, so that the preset of the name box can be told from the name
  // typed into it.
  bench.state.ownName = "Vorige";
  ASSERT_TRUE(bench.JoinAs("Anna", 255));
  // Recorded in the order they opened: the name first, then the colour.
  const std::vector<HeadlessDialog> dialogs = bench.window.Dialogs();
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[0].kind, HeadlessDialog::Kind::kName);
  EXPECT_EQ(dialogs[0].title, "Join...");
  EXPECT_EQ(dialogs[0].text, "Name eingeben und dann Farbe wählen!");
  EXPECT_EQ(dialogs[0].preset, "Vorige");
  EXPECT_EQ(dialogs[1].kind, HeadlessDialog::Kind::kColour);
  EXPECT_EQ(dialogs[1].initialColour, ColourPreset(bench.state));
}

// The chooser opens on a palette colour, never near one a peer is known to have, and two
// names may start on different ones.
TEST(ClientJoinTest, TheColourPresetIsAFreePaletteColour) {
  SteppedClient bench;
  const auto inPalette = [](ColourNumber c) {
    return std::find(std::begin(kDistinctPalette), std::end(kDistinctPalette), c) !=
           std::end(kDistinctPalette);
  };
  bench.state.ownName = "Anna";
  // No Start is needed: the preset is worked out from the state alone, here from the name and the
  // colours of the peers.
  const ColourNumber anna = ColourPreset(bench.state);
  EXPECT_TRUE(inPalette(anna));
  bench.state.ownName = "Bert";
  // Holds for this pair of names. Two other names may well share a colour, so a changed palette or
  // choice can call for another pair here.
  EXPECT_NE(ColourPreset(bench.state), anna);
  bench.state.ownName = "Anna";
  // The -1 is a peer who cancelled the colour chooser. It is no colour and must not upset the
  // search for a free one.
  bench.state.peerColours = {anna, -1, 255};
  const ColourNumber again = ColourPreset(bench.state);
  EXPECT_TRUE(inPalette(again));
  // Being different is not enough: a colour close to Anna's first one would be hard to tell from
  // it, so the distance is checked.
  EXPECT_GE(ColourDistance(again, anna), kDistinctDistance) << "a peer has Anna's first one";
}

TEST(ClientJoinTest, ASuccessfulJoinSwitchesToTheJoinedSet) {
  SteppedClient bench;
  bench.Start();
  // Taken after Start, so lines logged at start do not count as the join's.
  const std::size_t before = bench.Lines().size();
  ASSERT_TRUE(bench.JoinAs("Anna", 255));
  EXPECT_EQ(bench.window.Text(kJoinButton), "Close connection");
  EXPECT_EQ(EnabledSet(bench.window), kJoinedSet);
  EXPECT_EQ(
      bench.LinesFrom(before),
      std::vector<Line>({Trying(bench.host.port()), {Joined(bench.host.port()), kGreen, true}}));
  EXPECT_EQ(bench.window.State().repaints, 1) << "the connect line was drawn before the connect";
  EXPECT_TRUE(bench.window.Control(kInputField)->focused) << "not the Close connection button";
  // Refreshed, and index 1 names no peer yet.
  EXPECT_EQ(bench.Recipients(), std::vector<std::string>{"Host"});
  // The list holds only "Host" at index 0. The join wants the first peer at index 1, finds none
  // and leaves nothing selected.
  EXPECT_EQ(bench.SelectedRecipient(), -1);
}

TEST(ClientJoinTest, TheWaitTakesOnlyAnExactRequestInTime) {
  static const struct {
    const char* name;
    // Each delivery is the number of the pass it arrives in and the bytes the host sends then.
    std::vector<Delivery> deliveries;
    // Pass 7 is the last that still counts. A join that gets no proper request gives up in pass 8,
    // so a request arriving in that pass is too late.
    int passes;  // the join took
    bool joined;
    // Kept apart from the outcome, to show that a join that failed has not given away the name
    // either.
    bool replySent;
  } kCases[] = {
      {"answered in the first pass", {{1, "DATA?"}}, 1, true, true},
      {"answered in the last pass within 200 ms", {{7, "DATA?"}}, 7, true, true},
      {"answered only after 200 ms", {{8, "DATA?"}}, 8, false, false},
      {"no request at all", {}, 8, false, false},
      {"the request with more behind it", {{1, "DATA?x"}}, 1, true, true},
      {"the request glued to an introduction",
       {{1, "DATA?BOOT|CLIENT_NEW|Bert|10.0.0.2|7"}},
       1,
       true,
       true},
      {"the request in two pieces", {{1, "DAT"}, {2, "A?"}}, 2, true, true},
      {"a short message first, then the request", {{1, "HI"}, {2, "DATA?"}}, 2, true, true},
      {"a longer message first, then the request", {{1, "HELLO!"}, {2, "DATA?"}}, 2, true, true},
      {"the request in lower case", {{1, "data?"}}, 8, false, false},
  };
  for (const auto& c : kCases) {
    SteppedClient bench;
    bench.Start();
    const std::size_t before = bench.Lines().size();
    // The rows show how the request is found: bytes behind it do no harm, pieces are put together
    // over passes ("DAT", then "A?"), an earlier message is passed over, but the letters must
    // match in case.
    EXPECT_EQ(bench.Join("Anna", 255, c.deliveries), c.passes) << c.name;
    EXPECT_EQ(bench.state.connected, c.joined) << c.name;
    // A reply that must come may take up to 5 seconds. To show that none comes, the full time is
    // always spent, so those cases wait only 50 ms.
    EXPECT_EQ(bench.host.WaitFor("Anna|255|", std::chrono::milliseconds(c.replySent ? 5000 : 50)),
              c.replySent)
        << c.name;
    const Line outcome = c.joined ? Line{Joined(bench.host.port()), kGreen, true}
                                  : Line{Failed(bench.host.port()), kRed, true};
    // Exactly two lines: what arrived ahead of the request, such as "HI", is not logged.
    EXPECT_EQ(bench.LinesFrom(before), (std::vector<Line>{Trying(bench.host.port()), outcome}))
        << c.name;
    // A failed join leaves the controls as they were.
    EXPECT_EQ(EnabledSet(bench.window), c.joined ? kJoinedSet : kStartSet) << c.name;
    if (!c.joined) {
      // A failed join must give its connection back: id 0 on the client's side, and the host sees
      // the socket closed.
      EXPECT_EQ(bench.state.connection.id, 0) << c.name;
      EXPECT_TRUE(bench.host.WaitClosed()) << c.name << ": the client closed its side";
    }
  }
}

TEST(ClientJoinTest, AConnectionThatCannotBeMadeFailsAtOnceWithTheFieldsAsTheyStand) {
  static const struct {
    const char* name;
    const char* portText;
    // The number used and the text shown are two things: 65536 wraps to 0 in 16 bits, yet the line
    // says 65536, and an empty field leaves two blanks in a row.
    const char* expected;
  } kCases[] = {
      {"empty port field", "", "Konnte keine Verbindung zu Server 127.0.0.1 bei Port  aufbauen!"},
      {"port 0", "0", "Konnte keine Verbindung zu Server 127.0.0.1 bei Port 0 aufbauen!"},
      {"65536 is port 0", "65536",
       "Konnte keine Verbindung zu Server 127.0.0.1 bei Port 65536 aufbauen!"},
  };
  for (const auto& c : kCases) {
    SteppedClient bench;
    bench.Start();
    // After Start, because starting up fills the field itself and would overwrite this text.
    bench.window.SetText(kPortField, c.portText);
    const std::size_t before = bench.Lines().size();
    // The failure may show in the button handling or in the first pass, so 0 and 1 are both right.
    // The 8 passes of an unanswered wait are not.
    EXPECT_LE(bench.Join("Anna", 255, {}), 1) << c.name << ": no wait without a connection";
    EXPECT_FALSE(bench.state.connected) << c.name;
    EXPECT_EQ(bench.state.connection.id, 0) << c.name;
    EXPECT_EQ(bench.LinesFrom(before),
              std::vector<Line>({Trying(std::string_view(c.portText)), {c.expected, kRed, true}}))
        << c.name;
    EXPECT_EQ(EnabledSet(bench.window), kStartSet) << c.name;
    EXPECT_EQ(bench.window.Text(kJoinButton), "Join") << c.name;
    // A failed join keeps what the boxes gave.
    EXPECT_EQ(bench.state.ownName, "Anna") << c.name;
  }
}

TEST(ClientJoinTest, ARefusedPortLeavesTheAddressAndTheNumberAsTyped) {
  // A listener that is gone again: its port refuses.
  const SocketId probe = chat::testing::ListenLoopback();
  // Asked while the socket is still open, since the number is known only through it.
  const uint16_t port = chat::testing::BoundPort(probe);
  NetClose(probe);
  SteppedClient bench;
  bench.Start();
  bench.window.SetText(kPortField, std::to_string(port));
  const std::size_t before = bench.Lines().size();
  // The count of passes is left unchecked: only the two logged lines matter here.
  bench.Join("Anna", 255, {});
  EXPECT_EQ(bench.LinesFrom(before), std::vector<Line>({Trying(port), {Failed(port), kRed, true}}));
}

TEST(ClientJoinTest, ANameWithTheSeparatorIsRefusedBeforeTheColourBox) {
  SteppedClient bench;
  bench.Start();
  // Put straight into the state, so that the rebuilt list has a peer at index 1 to choose.
  bench.state.peers = {"Bob - 10.0.0.2"};
  const std::size_t before = bench.Lines().size();
  EXPECT_EQ(bench.Join("An|na", 255, {}), 0);
  // No "Verbinde" line comes before it: the name is refused before anything is tried.
  EXPECT_EQ(bench.LinesFrom(before),
            std::vector<Line>({{"Das Zeichen \"|\" ist nicht erlaubt!", kRed, false}}));
  ASSERT_EQ(bench.window.Dialogs().size(), 1u) << "no colour chooser";
  EXPECT_FALSE(bench.host.HasPendingConnection());
  EXPECT_FALSE(bench.state.connected);
  // The button handling goes on: recipients rebuilt, the first peer chosen.
  EXPECT_EQ(bench.Recipients(), std::vector<std::string>({"Host", "Bob - 10.0.0.2"}));
  // The choice falls on the first peer even though the join was refused.
  EXPECT_EQ(bench.SelectedRecipient(), 1);
  // The next box offers the name again, to be mended.
  bench.Join(std::nullopt, std::nullopt, {});
  // Dialogs are recorded across joins: index 0 is the refused name box, index 1 the box of this
  // second try.
  EXPECT_EQ(bench.window.Dialogs()[1].preset, "An|na");
}

TEST(ClientJoinTest, CloseConnectionSaysGoodbyeAndLeaves) {
  SteppedClient bench;
  bench.Start();
  ASSERT_TRUE(bench.JoinAs("Anna", 255));
  // Makes Bob known as a peer, so there is something for the leave to keep.
  bench.Deliver("BOOT|CLIENT_NEW|Bob|10.0.0.2|65280");
  bench.window.SetText(kInputField, "halb getippt");
  const std::size_t before = bench.Lines().size();
  ASSERT_TRUE(bench.window.Click(kJoinButton));
  // The click is only an event; the goodbye and the close happen in this pass.
  bench.Pass();
  EXPECT_TRUE(bench.host.WaitFor("BOOT|CLIENT_CLOSE"));
  EXPECT_TRUE(bench.host.WaitClosed());
  // The goodbye is all that arrives after the login, and it must be sent before the socket is
  // closed or the host would never read it.
  EXPECT_EQ(bench.host.Take(), "BOOT|CLIENT_CLOSE");
  EXPECT_EQ(bench.LinesFrom(before),
            std::vector<Line>({{"Die Verbindung wurde getrennt!", kRed, true}}));
  EXPECT_FALSE(bench.state.connected);
  EXPECT_EQ(bench.state.connection.id, 0);
  EXPECT_EQ(bench.window.Text(kJoinButton), "Join");
  EXPECT_EQ(EnabledSet(bench.window), kLeftSet);
  EXPECT_TRUE(bench.window.Control(kInputField)->focused) << "not the Join button";
  // What the leave keeps.
  EXPECT_EQ(bench.Recipients(), std::vector<std::string>({"Host", "Bob - 10.0.0.2"}));
  EXPECT_EQ(bench.window.Text(kInputField), "halb getippt");
  EXPECT_EQ(bench.state.ownName, "Anna");
  EXPECT_TRUE(bench.window.IsChecked(kToAllOption));
}

TEST(ClientJoinTest, ARejoinOffersTheLastNameAndChoosesTheFirstKnownPeer) {
  SteppedClient bench;
  bench.Start();
  ASSERT_TRUE(bench.JoinAs("Anna", 255));
  bench.Deliver("BOOT|CLIENT_NEW|Bob|10.0.0.2|65280");
  bench.window.Click(kJoinButton);
  bench.Pass();
  // Must hold before going on: while joined, the same button would close the connection instead of
  // opening the name box.
  ASSERT_FALSE(bench.state.connected);
  ASSERT_TRUE(bench.JoinAs("Anna", 255));
  // Each join records two boxes, so 0 and 1 belong to the first join and 2 is the name box of the
  // second.
  EXPECT_EQ(bench.window.Dialogs()[2].preset, "Anna");
  EXPECT_EQ(bench.Recipients(), std::vector<std::string>({"Host", "Bob - 10.0.0.2"}));
  // At the first join index 1 was empty and nothing was chosen. Bob outlived the leave, so this
  // time the same rule finds him.
  EXPECT_EQ(bench.SelectedRecipient(), 1);
  EXPECT_EQ(bench.window.Text(kRecipientCombo), "Bob - 10.0.0.2");
}

}  // namespace
}  // namespace chat::client
