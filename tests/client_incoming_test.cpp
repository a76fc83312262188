// What the client does with each message a host can send once joined, hostile ones
// included: the line it logs, whether it leaves, its own name and its peers afterwards; and
// a host that goes away without a word.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "client/client_window.h"
#include "client/incoming.h"
#include "support/stepped_client.h"

namespace chat::client {
namespace {

using namespace std::string_literals;
using testing::Line;
using testing::SteppedClient;
using testing::WaitUntil;

// The colour of the lines the client words itself: broken messages, unknown orders and the reasons
// for leaving. It differs from the 255 that most cases send, so a notice logged in the sender's
// colour fails.
constexpr ColourNumber kRed = 200;

// Every case gets a fresh client joined as Anna and a single message, so neither a leave nor a new
// peer carries over into the next case. The message goes through the socket, and the log, the
// connection, the name and the peers are compared afterwards.
TEST(ClientIncomingTest, EveryKindOfMessage) {
  const std::string longName(10000, 'N');
  // Colour numbers keep their low 24 bits. 99999999999 wraps at 32 bits to 1215752191, which is
  // 0x4876E7FF, and shows as 0x76E7FF = 7792639. -2147483648 is 0x80000000 and shows as 0, while
  // -1 has all 24 bits set and shows as 16777215.
  const struct {
    const char* name;
    // A std::string and not a char pointer, because one message holds a zero byte: the s suffix on
    // its literal keeps the bytes after it, so the client really receives them and cuts the text
    // to "ab" itself.
    std::string message;
    std::optional<Line> logged;  // nullopt: nothing logged
    bool leaves;
    // Empty for the refused name alone; the other departures keep the name.
    std::string ownNameAfter;
    std::vector<std::string> peersAfter;
  } kCases[] = {
      {"a chat line", "COLOR|255|Bob: hi", Line{"Bob: hi", 255, true}, false, "Anna", {}},
      {"a chat line of two fields", "COLOR|65280", Line{"", 65280, true}, false, "Anna", {}},
      {"fields after the third", "COLOR|65280|a|b|c", Line{"a", 65280, true}, false, "Anna", {}},
      {"a colour that is no number", "COLOR|abc|x", Line{"x", 0, true}, false, "Anna", {}},
      {"the lowest colour number", "COLOR|-2147483648|x", Line{"x", 0, true}, false, "Anna", {}},
      {"a colour past 32 bits", "COLOR|99999999999|x", Line{"x", 7792639, true}, false, "Anna", {}},
      {"no colour chosen", "COLOR|-1|x", Line{"x", 16777215, true}, false, "Anna", {}},
      // The old wire's Windows-1252; its unassigned bytes are controls, shown as such.
      {"bytes 0x80 to 0xFF",
       "COLOR|255|\x80\x81\x9D\xE4\xFF",
       Line{"€··äÿ", 255, true},
       false,
       "Anna",
       {}},
      {"a zero byte inside", "COLOR|255|ab\0cd"s, Line{"ab", 255, true}, false, "Anna", {}},
      {"a thousand separators",
       std::string(1000, '|'),
       Line{"Error in Message!", kRed, true},
       false,
       "Anna",
       {}},
      {"a chat line of separators",
       "COLOR|255|" + std::string(1000, '|'),
       Line{"", 255, true},
       false,
       "Anna",
       {}},
      {"a kind in lower case",
       "color|255|x",
       Line{"Error in Message!", kRed, true},
       false,
       "Anna",
       {}},
      {"the request outside the join",
       "DATA?",
       Line{"Error in Message!", kRed, true},
       false,
       "Anna",
       {}},
      {"a participant's message",
       "MESSAGE|hi",
       Line{"Error in Message!", kRed, true},
       false,
       "Anna",
       {}},
      {"an order without its name",
       "BOOT",
       Line{"BOOT-Order unknown! -> ", kRed, true},
       false,
       "Anna",
       {}},
      {"an order of separators",
       "BOOT" + std::string(1000, '|'),
       Line{"BOOT-Order unknown! -> ", kRed, true},
       false,
       "Anna",
       {}},
      {"an unknown order",
       "BOOT|NONSENSE|x",
       Line{"BOOT-Order unknown! -> NONSENSE", kRed, true},
       false,
       "Anna",
       {}},
      {"a departure on the old wire, which only our dialect tells",
       "BOOT|CLIENT_LEFT|Bert",
       Line{"BOOT-Order unknown! -> CLIENT_LEFT", kRed, true},
       false,
       "Anna",
       {}},
      {"an order in lower case",
       "BOOT|server_close",
       Line{"BOOT-Order unknown! -> server_close", kRed, true},
       false,
       "Anna",
       {}},
      {"the server closes",
       "BOOT|SERVER_CLOSE",
       Line{"Der Server wurde geschlossen, die Verbindung getrennt!", kRed, true},
       true,
       "Anna",
       {}},
      {"an order with a field more",
       "BOOT|SERVER_CLOSE|x",
       Line{"Der Server wurde geschlossen, die Verbindung getrennt!", kRed, true},
       true,
       "Anna",
       {}},
      {"a kick",
       "BOOT|CLIENT_KICK",
       Line{"Du wurdest vom Host gekickt! Bestimmt nich ohne Grund...", kRed, true},
       true,
       "Anna",
       {}},
      {"the host ends",
       "BOOT|SERVER_EXIT",
       Line{"Der Host hat das Programm und damit den Server beendet!", kRed, true},
       true,
       "Anna",
       {}},
      {"the name is taken",
       "BOOT|CLIENT_DOUBLE|Anna",
       Line{"Der Name Anna existiert schon! Anmeldung fehlgeschlagen!", kRed, true},
       true,
       "",
       {}},
      {"the notice about oneself",
       "BOOT|CLIENT_NEW|Anna|10.0.0.7|255",
       std::nullopt,
       false,
       "Anna",
       {}},
      {"a peer joined",
       "BOOT|CLIENT_NEW|Bob|10.0.0.2|65280",
       Line{"Bob - 10.0.0.2 ist beigetreten!", 65280, true},
       false,
       "Anna",
       {"Bob - 10.0.0.2"}},
      {"a name that differs in case only",
       "BOOT|CLIENT_NEW|anna|10.0.0.7|255",
       Line{"anna - 10.0.0.7 ist beigetreten!", 255, true},
       false,
       "Anna",
       {"anna - 10.0.0.7"}},
      {"a name of 10,000 characters",
       "BOOT|CLIENT_NEW|" + longName + "|10.0.0.3|255",
       Line{longName + " - 10.0.0.3 ist beigetreten!", 255, true},
       false,
       "Anna",
       {longName + " - 10.0.0.3"}},
  };
  for (const auto& c : kCases) {
    SteppedClient bench;
    bench.Start();
    ASSERT_TRUE(bench.JoinAs("Anna", 255)) << c.name;
    // Starting and joining may log lines of their own; counting from here leaves them out of the
    // comparison.
    const std::size_t before = bench.Lines().size();
    bench.Deliver(c.message);
    std::vector<Line> expected;
    // Without a logged line the expectation stays an empty vector, so a line too many fails just
    // as a missing one does.
    if (c.logged) expected.push_back(*c.logged);
    EXPECT_EQ(bench.LinesFrom(before), expected) << c.name;
    EXPECT_EQ(bench.state.connected, !c.leaves) << c.name;
    if (c.leaves) {
      // An id of 0 stands for no connection, so the closed socket's number is not kept for later
      // calls.
      EXPECT_EQ(bench.state.connection.id, 0) << c.name;
      // Only a host that ends may come back; a kick, a closed server or a taken name is meant.
      const bool comesBack = c.message == "BOOT|SERVER_EXIT";
      // The expectation hangs on the whole message text. A further SERVER_EXIT case, for example
      // with an extra field, would count as one that does not come back until the comparison above
      // covers it.
      EXPECT_EQ(bench.state.rejoin.pending, comesBack) << c.name;
      // While a return is pending the same button calls it off, hence its other label.
      EXPECT_EQ(bench.window.Text(kJoinButton), comesBack ? "Close connection" : "Join") << c.name;
      // Waiting for the end of the stream first makes the next check final: after the close no
      // more bytes can arrive, so an empty Take means that nothing was sent.
      EXPECT_TRUE(bench.host.WaitClosed()) << c.name;
      EXPECT_EQ(bench.host.Take(), "") << c.name << ": nothing is sent back";
    }
    EXPECT_EQ(bench.state.ownName, c.ownNameAfter) << c.name;
    EXPECT_EQ(bench.state.peers, c.peersAfter) << c.name;
  }
}

// The client tells its own lines by the name together with what follows it, as in "Anna:",
// "Anna->" and "Anna-Personal:". Comparing the bare name would also silence Annabell. Join notices
// and error lines are logged but stay quiet.
TEST(ClientIncomingTest, ALineOfSomebodyElseAsksForAttentionAndIsSpoken) {
  static const struct {
    const char* name;
    const char* message;
    const char* spoken;  // nullptr: neither asks for attention nor is spoken
  } kCases[] = {
      {"a chat line of a peer", "COLOR|255|Bob: hi", "Bob: hi"},
      {"a personal line of a peer", "COLOR|255|Bob-Personal: hi", "Bob-Personal: hi"},
      {"a line of the host", "COLOR|1362160|Host: hi", "Host: hi"},
      {"a peer whose name begins like the own", "COLOR|255|Annabell: hi", "Annabell: hi"},
      {"the host's notice of a leave", "COLOR|200|Bob hat den Chat verlassen!",
       "Bob hat den Chat verlassen!"},
      {"the own line coming back", "COLOR|255|Anna: hi", nullptr},
      {"the own personal line coming back", "COLOR|255|Anna->Bob: hi", nullptr},
      {"a personal line to the own label", "COLOR|255|Anna-Personal: hi", nullptr},
      {"a join notice", "BOOT|CLIENT_NEW|Bob|10.0.0.2|65280", nullptr},
      {"a broken message", "HALLO", nullptr},
  };
  for (const auto& c : kCases) {
    SteppedClient bench;
    bench.Start();
    ASSERT_TRUE(bench.JoinAs("Anna", 255)) << c.name;
    bench.Deliver(c.message);
    const HeadlessWindowState window = bench.window.State();
    // The window is new in each case and the count covers the join too, so a 0 also shows that
    // joining asks for no attention.
    EXPECT_EQ(window.attentionRequests, c.spoken != nullptr ? 1 : 0) << c.name;
    // Comparing the whole list, and not just looking for the text, also catches a line spoken
    // twice.
    const std::vector<std::string> spoken =
        c.spoken != nullptr ? std::vector<std::string>{c.spoken} : std::vector<std::string>{};
    EXPECT_EQ(window.announcements, spoken) << c.name;
  }
}

TEST(ClientIncomingTest, VorlesenUntickedKeepsTheReaderQuietButStillAsksForAttention) {
  SteppedClient bench;
  bench.Start();
  ASSERT_TRUE(bench.JoinAs("Anna", 255));
  // Without this check a box that starts unticked would let the test pass without the change below
  // having any effect.
  ASSERT_TRUE(bench.window.IsChecked(kReadAloudBox)) << "ticked from the start";
  bench.window.SetChecked(kReadAloudBox, false);
  bench.Deliver("COLOR|255|Bob: hi");
  EXPECT_EQ(bench.window.State().attentionRequests, 1);
  EXPECT_TRUE(bench.window.State().announcements.empty());
}

TEST(ClientIncomingTest, MessagesThatArriveTogetherAreEachHandledInOrder) {
  SteppedClient bench;
  bench.Start();
  ASSERT_TRUE(bench.JoinAs("Anna", 255));
  const std::size_t before = bench.Lines().size();
  // Six messages run together with nothing between them. A new one begins where a kind is followed
  // by its separator, even straight after a digit as in "255BOOT|". In "COLORCOLOR|7|" the first
  // COLOR has no separator behind it and stays part of the text, giving "a: COLOR".
  bench.Deliver(
      "BOOT|CLIENT_NEW|a|1.2.3.4|255BOOT|CLIENT_NEW|b|5.6.7.8|65280COLOR|7|a: COLOR"
      "COLOR|7|a: hiBOOT|CLIENT_KICKCOLOR|7|nach dem Kick");
  EXPECT_EQ(
      bench.LinesFrom(before),
      (std::vector<Line>{{"a - 1.2.3.4 ist beigetreten!", 255, true},
                         {"b - 5.6.7.8 ist beigetreten!", 65280, true},
                         {"a: COLOR", 7, true},
                         {"a: hi", 7, true},
                         {"Du wurdest vom Host gekickt! Bestimmt nich ohne Grund...", 200, true}}))
      << "what follows the kick is not read: the connection is closed";
  // The kick ends the connection but leaves the peers learned before it in place.
  EXPECT_EQ(bench.state.peers, (PeerList{"a - 1.2.3.4", "b - 5.6.7.8"}));
  // Colours run parallel to the peers: the entry at an index belongs to the peer at the same
  // index, so both lists must grow together.
  EXPECT_EQ(bench.state.peerColours, (std::vector<ColourNumber>{255, 65280}));
  EXPECT_FALSE(bench.state.connected);
}

TEST(ClientIncomingTest, AnEmptyTextIsAnErrorInTheMessage) {
  SteppedClient bench;
  bench.Start();
  const std::size_t before = bench.Lines().size();
  // Called directly, since an empty text cannot come over a stream: sending no bytes delivers
  // nothing. No join is needed for it either.
  HandleIncoming(bench.state, "");
  EXPECT_EQ(bench.LinesFrom(before), std::vector<Line>({{"Error in Message!", kRed, true}}));
}

// Peers are not matched against earlier ones. The same notice twice gives two entries, and the
// recipients are the peers with "Host" put in front, so that list is always one longer here.
TEST(ClientIncomingTest, ThePeerListOnlyGrowsAndEveryNoticeRebuildsTheRecipients) {
  SteppedClient bench;
  bench.Start();
  ASSERT_TRUE(bench.JoinAs("Anna", 255));
  bench.Deliver("BOOT|CLIENT_NEW|Bob|10.0.0.2|65280");
  // Index 0 is the host, so this picks Bob; the second notice then has a choice to clear.
  bench.window.SelectEntry(kRecipientCombo, 1);
  bench.Deliver("BOOT|CLIENT_NEW|Bob|10.0.0.2|65280");
  EXPECT_EQ(bench.Recipients(),
            std::vector<std::string>({"Host", "Bob - 10.0.0.2", "Bob - 10.0.0.2"}));
  EXPECT_EQ(bench.SelectedRecipient(), -1) << "a notice clears the chosen addressee";

  // Neither a leave nor a rejoin forgets anybody.
  bench.Deliver("BOOT|SERVER_CLOSE");
  ASSERT_FALSE(bench.state.connected);
  EXPECT_EQ(bench.Recipients().size(), 3u);
  ASSERT_TRUE(bench.JoinAs("Anna", 255));
  bench.Deliver("BOOT|CLIENT_NEW|Cleo|10.0.0.3|16711680");
  EXPECT_EQ(bench.state.peers,
            std::vector<std::string>({"Bob - 10.0.0.2", "Bob - 10.0.0.2", "Cleo - 10.0.0.3"}));
  EXPECT_EQ(bench.Recipients(), std::vector<std::string>({"Host", "Bob - 10.0.0.2",
                                                          "Bob - 10.0.0.2", "Cleo - 10.0.0.3"}));
}

TEST(ClientIncomingTest, ARefusedNameMakesTheNextNameBoxOpenEmpty) {
  SteppedClient bench;
  bench.Start();
  ASSERT_TRUE(bench.JoinAs("Anna", 255));
  bench.Deliver("BOOT|CLIENT_DOUBLE|Anna");
  ASSERT_TRUE(bench.JoinAs("Berta", 255));
  // A join opens two boxes, so 0 and 1 belong to Anna's and 2 is the first one of the second join.
  EXPECT_EQ(bench.window.Dialogs()[2].preset, "");
}

TEST(ClientIncomingTest, AMessageOfAMillionBytesIsTakenWhole) {
  SteppedClient bench;
  bench.Start();
  ASSERT_TRUE(bench.JoinAs("Anna", 255));
  const std::string prefix = "COLOR|255|";
  // The prefix has 10 bytes, so 999,990 letters follow and the message is exactly 1,000,000 bytes
  // long, the figure the wait below looks for.
  const std::string message = prefix + std::string(1000000 - prefix.size(), 'x');
  // Room for all of it at the client, so that one receive can take it whole.
  const int room = 4 * 1024 * 1024;
  // Set before the first byte is sent. The system may grant less than asked for, which is why the
  // test can still end in a skip.
  chat::testing::SetBuffer(bench.state.connection.id, chat::testing::SocketBuffer::kReceive, room);
  // The sender may block until the client reads, so it gets a thread of its own.
  std::thread sender([&] { bench.host.Send(message); });
  // No pass runs during this wait, so the client takes nothing and the pending count can only
  // grow.
  const bool whole =
      WaitUntil([&] { return NetPendingBytes(bench.state.connection.id) >= 1000000; },
                std::chrono::seconds(3));
  if (!whole) {
    // The kernel would not hold it all: drain the stream so the sender can finish.
    while (bench.state.connected && NetPendingBytes(bench.state.connection.id) > 0) bench.Pass();
    // The skip below returns from the test, and destroying a thread that was not joined would end
    // the whole program.
    sender.join();
    GTEST_SKIP() << "the loopback buffers cannot hold a million bytes here";
  }
  sender.join();
  const std::size_t before = bench.Lines().size();
  // This pass takes the bytes but logs nothing: a chat line has no end mark, so more of its text
  // could still follow.
  bench.Pass();
  EXPECT_TRUE(bench.LinesFrom(before).empty()) << "a long line waits for its stream to rest";
  // The quiet time is asked of the connection and not written as a number, and the fake clock
  // makes it pass without real waiting.
  bench.clock.Advance(OpenEndQuietMs(bench.state.connection));
  bench.Pass();
  const std::vector<Line> lines = bench.LinesFrom(before);
  // Asserted, not just expected, because the next checks index the first line.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text.size(), message.size() - prefix.size());
  EXPECT_EQ(lines[0].colour, 255);
  // The client goes on as before.
  bench.Deliver("COLOR|65280|danach");
  EXPECT_EQ(bench.Lines().back(), (Line{"danach", 65280, true}));
}

TEST(ClientIncomingTest, AHostThatGoesAwayIsNoticedAfterWhatItSentLast) {
  static const struct {
    const char* name;
    bool reset;
    const char* last;  // sent before the end; "" for none
  } kCases[] = {
      {"closed after a last line", false, "COLOR|255|zuletzt"},
      {"closed without a word", false, ""},
      {"reset", true, ""},
  };
  for (const auto& c : kCases) {
    SteppedClient bench;
    bench.Start();
    ASSERT_TRUE(bench.JoinAs("Anna", 255)) << c.name;
    bench.Deliver("BOOT|CLIENT_NEW|Bob|10.0.0.2|65280");
    const std::size_t before = bench.Lines().size();
    // Looks at the first character: the empty text has only its terminating zero there, so nothing
    // is delivered.
    if (*c.last) bench.Deliver(c.last);
    const ConnectionId connection = bench.state.connection.id;
    c.reset ? bench.host.Reset() : bench.host.Close();
    // Peeking takes nothing from the stream. Once it reports the close, the end has reached the
    // client's socket, and the single pass below has to notice it.
    ASSERT_TRUE(WaitUntil([&] { return NetPeek(connection, 1).status == IoStatus::kClosed; }))
        << c.name;
    bench.Pass();

    std::vector<Line> expected;
    if (*c.last) expected.push_back({"zuletzt", 255, true});
    // Comes after the last line, which must not be lost or overtaken by the notice.
    expected.push_back({"Die Verbindung zum Server wurde unterbrochen!", kRed, true});
    EXPECT_EQ(bench.LinesFrom(before), expected) << c.name;
    EXPECT_FALSE(bench.state.connected) << c.name;
    EXPECT_EQ(bench.state.connection.id, 0) << c.name;
    // The client will try again: the button stops it, the host's address stays as it was.
    EXPECT_TRUE(bench.state.rejoin.pending) << c.name;
    EXPECT_EQ(bench.window.Text(kJoinButton), "Close connection") << c.name;
    EXPECT_FALSE(bench.window.IsEnabled(kPortField)) << c.name;
    EXPECT_FALSE(bench.window.IsEnabled(kSendButton)) << c.name;
    // The host and Bob: losing the connection does not empty the list.
    EXPECT_EQ(bench.Recipients().size(), 2u) << c.name;

    // Lines are no longer typed into the dead connection: Return keeps them in the field.
    bench.window.SetText(kInputField, "noch da?");
    bench.window.PressReturn();
    bench.Pass();
    bench.Pass();
    EXPECT_EQ(bench.window.Text(kInputField), "noch da?") << c.name;
    // Compared a second time, since the refused Return must not add a line to the log either.
    EXPECT_EQ(bench.LinesFrom(before), expected) << c.name;
  }
}

}  // namespace
}  // namespace chat::client
