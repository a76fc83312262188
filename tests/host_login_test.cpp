// The login handshake: the wait's limit on a fake clock, duplicates, the reading of the
// reply and the introductions; then the handshake inside a running host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/delivery.h"
#include "host/login.h"
#include "host/login_reply.h"
#include "platform/net.h"
#include "support/host_run.h"
#include "support/stepped_host.h"

namespace chat::testing {
namespace {

// The one log line for a login that fails by time or by a lost newcomer; the stepped tests and the
// tests on a running host both compare against it. A refused name doesn't produce it.
const LogLine kLoginFailed{"Anmeldung fehlgeschlagen!1", kPureRed, true};

// Each case runs one whole handshake, and Handshake returns the millisecond at which the login
// ended, which must equal endsAt. The limit itself is already too late: a reply at kWait - 1 is
// admitted at kWait - 1, a reply at kWait fails at kWait.
TEST(LoginWaitTest, TimesItsWaitAndFailsPastTheLimit) {
  constexpr int kWait = static_cast<int>(kLoginWaitMs);
  static const struct {
    const char* name;
    // Zero means that no reply is sent at all, as in the last two cases.
    int replyAt;  // ms after "DATA?"
    // Zero means that the newcomer keeps its connection open.
    int closeAt;
    bool admitted;
    int endsAt;
  } kCases[] = {
      {"answer after 1 ms", 1, 0, true, 1},
      {"answer 1 s late, as after a retransmission", 1000, 0, true, 1000},
      {"answer in the last millisecond that counts", kWait - 1, 0, true, kWait - 1},
      {"answer at the limit comes too late", kWait, 0, false, kWait},
      {"no answer", 0, 0, false, kWait},
      {"newcomer closes", 0, 5, false, 5},
  };
  for (const auto& c : kCases) {
    SteppedHost direct;
    Participant anna{"Anna", 255, "10.0.0.1"};
    const ConnectionId connection = direct.Accept(anna.peer);
    ASSERT_NE(connection, 0) << c.name;
    EXPECT_EQ(direct.Handshake(anna.peer, connection, anna.Reply(), c.replyAt, c.closeAt), c.endsAt)
        << c.name;
    EXPECT_EQ(direct.host.clients.size(), c.admitted ? 1u : 0u) << c.name;
    const std::vector<LogLine> lines = direct.Lines();
    ASSERT_FALSE(lines.empty()) << c.name;
    if (c.admitted) {
      EXPECT_EQ(lines.back(), (LogLine{"Fertig!", 255, true})) << c.name;
      // The 5 is the length of "DATA?". Alone in the room, the newcomer hears only its own
      // introduction after the question.
      EXPECT_EQ(anna.peer.Take(5 + anna.Introduction().size()), "DATA?" + anna.Introduction())
          << c.name;
    } else {
      EXPECT_EQ(lines.back(), kLoginFailed) << c.name;
      EXPECT_TRUE(direct.window.Control(kClientListBox)->entries.empty()) << c.name;
      // A newcomer that closed its own end has nothing left to read from, so the question is
      // checked only for one that stayed.
      if (c.closeAt == 0) {
        EXPECT_EQ(anna.peer.Take(5), "DATA?") << c.name;
      }
    }
  }
}

// The reply is name, colour, computer and address, split at the bars. Name and address make up the
// label, while the computer shows only in the log line. A RawPeer sends the text as it stands, so
// that a case can hold fields that are empty, malformed or one too many. A colour that isn't a
// number becomes 0, and a fifth field is dropped.
TEST(LoginWaitTest, ReadsTheReplyFieldsIntoTheEntry) {
  static const struct {
    const char* name;
    const char* reply;
    const char* label;
    ColourNumber colour;
    const char* admission;  // the text after the connection number
  } kCases[] = {
      {"four fields", "Anna|255|pc-anna|10.0.0.1", "Anna - 10.0.0.1", 255, " - pc-anna - 10.0.0.1"},
      {"empty fields", "Leer|||", "Leer - ", 0, " -  - "},
      {"colour not a number", "Rot|rot|pc|1.2.3.4", "Rot - 1.2.3.4", 0, " - pc - 1.2.3.4"},
      {"no colour chosen", "Grau|-1|pc|1.2.3.4", "Grau - 1.2.3.4", -1, " - pc - 1.2.3.4"},
      {"more fields", "Viel|7|pc|1.2.3.4|zu viel", "Viel - 1.2.3.4", 7, " - pc - 1.2.3.4"},
  };
  for (const auto& c : kCases) {
    SteppedHost direct;
    RawPeer peer;
    const ConnectionId connection = direct.Accept(peer);
    direct.Handshake(peer, connection, c.reply, 1);
    ASSERT_EQ(direct.host.clients.size(), 1u) << c.name;
    const ClientEntry& entry = direct.host.clients[0];
    EXPECT_EQ(PeerLabelOf(entry), c.label) << c.name;
    EXPECT_EQ(entry.colour, c.colour) << c.name;
    const std::vector<LogLine> lines = direct.Lines();
    ASSERT_GE(lines.size(), 2u) << c.name;
    // The admission is the line before the closing "Fertig!". The entry keeps the colour as sent,
    // but the log gets only its low 24 bits: -1 stays -1 in the entry and is logged as 16777215.
    EXPECT_EQ(lines[lines.size() - 2], (LogLine{"Neuer Client wird angemeldet: " + entry.name +
                                                    " - " + FormatDecimal(connection) + c.admission,
                                                c.colour & 0xFFFFFF, true}))
        << c.name;
    const std::string own = ClientNewMessage(entry.name, entry.address, entry.colour);
    EXPECT_EQ(peer.Take(5 + own.size()), "DATA?" + own) << c.name;
  }
}

// The limit counts from the question and isn't extended by bytes that trickle in. At 1 ms a byte
// the reply is complete after as many milliseconds as it has bytes. At 40 ms a byte, only about
// kLoginWaitMs / 40 bytes have been sent when the limit comes, so the third field is still
// arriving and there is no address yet.
TEST(LoginWaitTest, ReadsAReplyThatArrivesInPiecesOnWithinTheLimit) {
  static const struct {
    const char* name;
    int msPerByte;
    bool admitted;
  } kCases[] = {
      {"a byte every millisecond", 1, true},
      {"a byte every 40 ms, done after the limit", 40, false},
  };
  // Long enough to take past the limit at 40 ms a byte, a pause shorter than the address's.
  const std::string reply = "s|7|" + std::string(kLoginWaitMs / 40, 'p') + "|10.0.0.5";
  for (const auto& c : kCases) {
    SteppedHost direct;
    RawPeer peer;
    const ConnectionId connection = direct.Accept(peer);
    direct.RunLogin(connection, [&](int ms) {
      if (ms % c.msPerByte != 0) return;
      // Byte n goes out at (n + 1) * msPerByte: at 40 ms a byte, ms 40 sends byte 0 and ms 80
      // sends byte 1. Should ms be 0, the subtraction wraps to the largest size_t and the check
      // below returns.
      const std::size_t at = static_cast<std::size_t>(ms / c.msPerByte) - 1;
      if (at >= reply.size()) return;
      peer.Send(reply.substr(at, 1));
      // The byte travels in real time while the login's clock is fake. Without this wait the
      // host's step could run before the byte is there, and the case would no longer measure its
      // own pace.
      WaitUntil([&] { return NetPendingBytes(connection) >= 1; });
    });
    if (!c.admitted) {
      EXPECT_TRUE(direct.host.clients.empty()) << c.name;
      EXPECT_EQ(direct.Lines().back(), kLoginFailed) << c.name;
      continue;
    }
    ASSERT_EQ(direct.host.clients.size(), 1u) << c.name;
    EXPECT_EQ(PeerLabelOf(direct.host.clients[0]), "s - 10.0.0.5") << c.name;
    EXPECT_EQ(direct.host.clients[0].colour, 7) << c.name;
  }
}

// A newcomer's name beside one present, and whether the host turns it away.
struct NameCase {
  const char* name;
  const char* present;
  const char* newcomer;
  bool refused;
};

// Two rules meet here. Beside a participant, letter case and a trailing blank make a different
// name, so "anna" and "Anna " may join Anna. The operator's name is matched more loosely: case,
// blanks, control bytes and soft hyphens don't count, so "\xA0 Ho st " is still Host. It must be
// the whole name, though, which lets Hostess in. Names that would imitate a log line or a personal
// line are refused whoever is present.
TEST(LoginWaitTest, RefusesANameThatIsTaken) {
  // Each hex escape ends only because the character after it is no hex digit. A letter from a to f
  // directly behind one would be read as part of the escape, so split the literal there.
  static const NameCase kCases[] = {
      {"same name", "Anna", "Anna", true},
      {"empty name", "Anna", "", true},
      {"the operator's name", "Anna", "Host", true},
      {"the operator's name in other letters", "Anna", "hOsT", true},
      {"a longer name with it", "Anna", "Hostess", false},
      {"a surname that starts like it", "Anna", "Hostetler", false},
      {"a soft hyphen inside it", "Anna", "H\xADost", true},
      {"no-break spaces and blanks around it", "Anna", "\xA0 Ho st ", true},
      {"control bytes inside it", "Anna", "H\x01o\x1Fs\x7Ft", true},
      {"the operator's personal line", "Anna", "Host-Personal", true},
      {"the log's separator", "Anna", "Bob: hi", true},
      {"the personal line's arrow", "Anna", "Bob->Anna", true},
      {"a dash elsewhere", "Anna", "Anne-Marie", false},
      {"letter case differs", "Anna", "anna", false},
      {"trailing blank", "Anna", "Anna ", false},
  };
  for (const auto& c : kCases) {
    SteppedHost direct;
    Participant present{c.present, 255, "10.0.0.1"};
    direct.LogIn(present);
    // Empties the present one's stream of its own login, so that anything found in it later comes
    // from the newcomer.
    present.peer.Take(5 + present.Introduction().size());
    const std::size_t linesBefore = direct.Lines().size();

    Participant newcomer{c.newcomer, 7, "10.0.0.2"};
    const ConnectionId connection = direct.Accept(newcomer.peer);
    direct.Handshake(newcomer.peer, connection, newcomer.Reply(), 1);
    // What both lists must show at the end, in order of arrival. The newcomer's label joins only
    // when it is admitted, and the number of entries must match too, so a refused newcomer may
    // leave no trace in any of the three.
    std::vector<std::string> labels = {present.Label()};
    if (c.refused) {
      const std::string refusal = ClientDoubleMessage(c.newcomer);
      EXPECT_EQ(newcomer.peer.Take(5 + refusal.size()), "DATA?" + refusal) << c.name;
      EXPECT_EQ(direct.Lines().size(), linesBefore) << c.name << ": a refusal logs nothing";
      EXPECT_TRUE(present.peer.Received().empty()) << c.name;
      EXPECT_TRUE(newcomer.peer.WaitClosed()) << c.name << ": a refused newcomer cannot stay";
    } else {
      labels.push_back(newcomer.Label());
      EXPECT_EQ(present.peer.Take(newcomer.Introduction().size()), newcomer.Introduction())
          << c.name;
    }
    EXPECT_EQ(direct.window.Control(kClientListBox)->entries, labels) << c.name;
    EXPECT_EQ(direct.window.Control(kRecipientCombo)->entries, labels) << c.name;
    EXPECT_EQ(direct.host.clients.size(), labels.size()) << c.name;
  }
}

// Names in the programs' UTF-8 (our clients send them so): one that an old peer would read
// as one present, or as the operator's, is refused.
TEST(LoginWaitTest, RefusesWhatAnOldPeerCouldNotTellApart) {
  // The likeness works in both directions: Łukasz is refused beside Lukasz and Lukasz beside
  // Łukasz. Characters without a nearest letter must be compared as themselves. If they all fell
  // back to one filler, the two different names 美玲 and 王芳 would count as the same.
  static const NameCase kCases[] = {
      {"the nearest letters of one present", "Lukasz", "Łukasz", true},
      {"one present by its nearest letters", "Łukasz", "Lukasz", true},
      {"umlauts are letters of their own", "Jörg", "Jorg", false},
      {"names without a nearest letter are themselves", "美玲", "王芳", false},
      {"the same such name", "美玲", "美玲", true},
      {"the operator's name in full-width letters", "Anna", "Ｈｏｓｔ", true},
      {"a long s", "Anna", "Hoſt", true},
      {"a zero-width space inside it", "Anna", "Ho\u200Bst", true},
      {"a direction mark before it", "Anna", "\u202EHost", true},
      {"a full-width colon", "Anna", "Bob： hi", true},
      {"another script alone", "Anna", "Хост", false},
  };
  for (const auto& c : kCases) {
    // The rule is called directly, with no handshake. The newcomer already stands in the list
    // beside the present one, so its own entry must not count as a clash: Хост occurs once and
    // passes, 美玲 occurs twice and is refused.
    const ClientList clients = {{c.present, 1, 255, "10.0.0.1"}, {c.newcomer, 2, 7, "10.0.0.2"}};
    EXPECT_EQ(NameIsRefused(clients, c.newcomer), c.refused) << c.name;
  }
}

// Lines sent to a newcomer that is still being introduced are held in its login, and they must not
// escape the limit on what may wait for one connection. Each line is a little over 1 MiB; three
// stay within the bound and five exceed it. If the bound changes, these counts have to change with
// it.
TEST(LoginWaitTest, LinesHeldForANewcomerCountTowardItsQueueBound) {
  SteppedHost direct;
  Participant anna{"Anna", 255, "10.0.0.1"};
  direct.LogIn(anna);
  Participant bert{"Bert", 7, "10.0.0.2"};
  const ConnectionId connection = direct.Accept(bert.peer);
  const std::string line = ColorMessage(255, "Anna: " + std::string(1024 * 1024, 'x'));
  std::size_t heldBefore = 0;
  // Both flags start with the opposite of the expected value, so the test fails if the login ends
  // before ms 5 and the sends never happen.
  bool brokenBefore = true;
  bool brokenAfter = false;
  const int ended = direct.RunLogin(connection, [&](int ms) {
    if (ms == 1) {
      bert.peer.Send(bert.Reply());
      WaitUntil(
          [&] { return NetPendingBytes(connection) >= static_cast<int>(bert.Reply().size()); });
    }
    if (ms != 5) return;  // admitted, Anna's introduction still to come
    for (int i = 0; i < 3; ++i) SendInTurn(direct.host, connection, line);
    heldBefore = direct.host.logins.at(0).heldBytes;
    brokenBefore = ConnectionOf(direct.host.server, connection)->broken;
    for (int i = 0; i < 2; ++i) SendInTurn(direct.host, connection, line);
    brokenAfter = ConnectionOf(direct.host.server, connection)->broken;
  });
  EXPECT_EQ(heldBefore, 3 * line.size());
  EXPECT_FALSE(brokenBefore);
  EXPECT_TRUE(brokenAfter) << "past the bound the newcomer is lost";
  // The sends happen in the callback for ms 5, ahead of the host's step for that same millisecond,
  // so the step finds the connection broken and ends the login at 5 and not later.
  EXPECT_EQ(ended, 5) << "its login ends at its next step";
  EXPECT_EQ(PollNow(direct.host.server, 0), kConnectionLost);
}

TEST(LoginWaitTest, IntroducesThePresentInOrderThenTheNewcomerToAll) {
  SteppedHost direct;
  Participant present[] = {
      {"Anna", 255, "10.0.0.1"}, {"Bert", 65280, "10.0.0.2"}, {"Carl", 16711680, "10.0.0.3"}};
  for (Participant& p : present) direct.LogIn(p);
  // Selects the second entry so that there is a selection for the refresh to clear; otherwise the
  // check for -1 below would prove nothing.
  direct.window.SelectEntry(kClientListBox, 1);

  Participant dora{"Dora", 12345, "10.0.0.4", "pc-dora"};
  const ConnectionId connection = direct.Accept(dora.peer);
  direct.Handshake(dora.peer, connection, dora.Reply(), 1);

  // Each stream holds every introduction in order of arrival: the newcomer hears of the
  // present ones first and of itself last, the present ones hear of it once.
  std::string expected = "DATA?";
  for (const Participant& p : present) expected += p.Introduction();
  expected += dora.Introduction();
  EXPECT_EQ(dora.peer.Take(expected.size()), expected);
  // One string fits all four because they logged in one after another. Bert, for example, got the
  // question, Anna and himself at his own login, then Carl and Dora as each was admitted.
  for (Participant& p : present) EXPECT_EQ(p.peer.Take(expected.size()), expected) << p.name;

  const std::vector<LogLine> lines = direct.Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2],
            (LogLine{"Neuer Client wird angemeldet: Dora - " + FormatDecimal(connection) +
                         " - pc-dora - 10.0.0.4",
                     12345, true}));
  EXPECT_EQ(lines.back(), (LogLine{"Fertig!", 12345, true}));
  const HeadlessControl list = *direct.window.Control(kClientListBox);
  EXPECT_EQ(list.entries, (std::vector<std::string>{present[0].Label(), present[1].Label(),
                                                    present[2].Label(), dora.Label()}));
  EXPECT_EQ(list.selection, -1) << "the refresh clears the list box's selection";
  EXPECT_EQ(direct.window.Control(kRecipientCombo)->selection, 0);
}

// Runs a host of its own for each test, so each begins with an empty room. Nothing is stepped
// here: the tests wait for bytes, log lines or list entries to appear. A failed ASSERT in SetUp
// keeps the test body from running, which is why the bodies may use *run_ unchecked.
class HostLoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run_ = StartOpenHost(port_);
    ASSERT_NE(run_, nullptr) << "no port could be opened";
  }

  uint16_t port_ = 0;
  std::unique_ptr<HostRun> run_;
};

TEST_F(HostLoginTest, FirstParticipantIsAskedForItsDataAndAdmitted) {
  HostRun& run = *run_;
  const std::size_t before = run.Lines().size();
  Participant anna{"Anna", 255, "10.0.0.1", "pc-anna"};
  ASSERT_TRUE(anna.peer.Connect(port_));
  EXPECT_EQ(anna.peer.Take(5), "DATA?");
  anna.peer.Send(anna.Reply());
  EXPECT_EQ(anna.peer.Take(anna.Introduction().size()), anna.Introduction());
  ASSERT_TRUE(run.WaitForLine("Fertig!"));
  // The host assigns the connection number, so the test has to look it up before it can build the
  // expected line.
  const std::string id = AdmittedConnection(run, "Anna");
  EXPECT_EQ(run.LinesFrom(before),
            (std::vector<LogLine>{
                {"Neuer Client wird angemeldet: Anna - " + id + " - pc-anna - 10.0.0.1", 255, true},
                {"Fertig!", 255, true}}));
  const std::vector<std::string> labels = {anna.Label()};
  // The log line alone doesn't show that the lists are filled, so the combo box is polled. The
  // list box is then read once, which relies on its being filled no later than the combo box.
  EXPECT_TRUE(WaitUntil([&] { return run.Entries(kRecipientCombo) == labels; }));
  EXPECT_EQ(run.Entries(kClientListBox), labels);
  EXPECT_EQ(run.window.Text(kRecipientCombo), anna.Label());
}

TEST_F(HostLoginTest, NewcomerThatDoesNotAnswerIsNotAdmitted) {
  static const struct {
    const char* name;
    bool closes;
  } kCases[] = {
      {"silent", false},
      {"closes", true},
  };
  HostRun& run = *run_;
  for (const auto& c : kCases) {
    // Both cases share one host, so each looks only at the lines logged since its own start.
    const std::size_t before = run.Lines().size();
    Participant late{"Spaet", 255, "10.0.0.9"};
    ASSERT_TRUE(late.peer.Connect(port_)) << c.name;
    EXPECT_EQ(late.peer.Take(5), "DATA?") << c.name;
    if (c.closes) late.peer.Close();
    ASSERT_TRUE(WaitUntil([&] { return run.Lines().size() > before; })) << c.name;
    EXPECT_EQ(run.LinesFrom(before), (std::vector<LogLine>{kLoginFailed})) << c.name;
    EXPECT_TRUE(run.Entries(kClientListBox).empty()) << c.name;
    if (c.closes) continue;
    // A newcomer without an entry cannot stay: the host closes its connection.
    EXPECT_TRUE(late.peer.WaitClosed()) << c.name;
    // The question was taken above, so an empty stream means that the host closed without a word.
    // A refused name, by contrast, is told why.
    EXPECT_TRUE(late.peer.Received().empty()) << c.name;
  }
}

TEST_F(HostLoginTest, LineDuringAWaitIsRelayedAtOnceAndTheReplyStillCounts) {
  HostRun& run = *run_;
  Participant anna{"Anna", 255, "10.0.0.1"};
  ASSERT_TRUE(LogIn(*run_, anna, port_));
  Participant bert{"Bert", 65280, "10.0.0.2"};
  ASSERT_TRUE(bert.peer.Connect(port_));
  ASSERT_EQ(bert.peer.Take(5), "DATA?");
  // Bert's login waits for its reply; the room goes on meanwhile.
  anna.peer.Send(PublicMessage("frueh"));
  const std::string line = ColorMessage(255, "Anna: frueh");
  // Anna receives her own line back, and waiting for it fixes the order: the line has been relayed
  // before Bert's reply is sent. Without the wait, Bert could be admitted first and receive the
  // line as well.
  EXPECT_EQ(anna.peer.TakeThrough(line), line);
  bert.peer.Send(bert.Reply());
  EXPECT_EQ(bert.peer.TakeThrough(bert.Introduction()), anna.Introduction() + bert.Introduction());
  EXPECT_EQ(anna.peer.TakeThrough(bert.Introduction()), bert.Introduction());
  ASSERT_TRUE(run.WaitForLine("Fertig!"));
  const std::vector<LogLine> lines = run.Lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], (LogLine{"Anna: frueh", 255, true}));
  EXPECT_TRUE(lines[lines.size() - 2].text.starts_with("Neuer Client wird angemeldet: Bert"));
  EXPECT_EQ(lines.back(), (LogLine{"Fertig!", 65280, true}));
  EXPECT_TRUE(bert.peer.Received().empty()) << "the line went out before Bert was admitted";
}

TEST_F(HostLoginTest, SecondNewcomerDuringAWaitIsAskedAtOnce) {
  HostRun& run = *run_;
  Participant bert{"Bert", 65280, "10.0.0.2"};
  Participant carl{"Carl", 7, "10.0.0.3"};
  ASSERT_TRUE(bert.peer.Connect(port_));
  ASSERT_EQ(bert.peer.Take(5), "DATA?");
  ASSERT_TRUE(carl.peer.Connect(port_));
  EXPECT_EQ(carl.peer.Take(5), "DATA?") << "asked while Bert's login still waits";
  bert.peer.Send(bert.Reply());
  // Bert's introduction is awaited before Carl replies, so Bert is surely admitted first. That
  // makes Carl's stream predictable, Bert and then Carl, and likewise the order of the entries.
  EXPECT_EQ(bert.peer.Take(bert.Introduction().size()), bert.Introduction());
  carl.peer.Send(carl.Reply());
  EXPECT_EQ(carl.peer.Take(bert.Introduction().size() + carl.Introduction().size()),
            bert.Introduction() + carl.Introduction());
  EXPECT_EQ(bert.peer.Take(carl.Introduction().size()), carl.Introduction());
  EXPECT_FALSE(run.HasLine(kLoginFailed.text));
  EXPECT_TRUE(WaitUntil([&] {
    return run.Entries(kClientListBox) == std::vector<std::string>{bert.Label(), carl.Label()};
  }));
}

// Works on a hand-made stream, without host or network. A reply needs its fourth field. A complete
// address is taken at once, and so is a partial one with a further message behind it, since
// nothing can be added to it any more. Any other address might still be growing, so it is taken
// only when no byte has come for kLoginReplyQuietMs.
TEST(HeldMessageTest, TheLoginReplyWaitsForAWholeAddress) {
  static const struct {
    const char* name;
    const char* inbox;
    uint32_t quietFor;
    bool taken;
  } kCases[] = {
      {"whole", "Anna|255|pc|10.0.0.1", 0, true},
      {"three fields only", "Anna|255|pc", 1000, false},
      {"an address still arriving", "Anna|255|pc|10.0.", kLoginReplyQuietMs - 1, false},
      {"an odd address once the stream rested", "Anna|255|pc|", kLoginReplyQuietMs, true},
      {"a line behind it", "Anna|255|pc|10.0MESSAGE|x", 0, true},
  };
  for (const auto& c : kCases) {
    Connection stream;
    stream.inbox = c.inbox;
    // The last byte came at tick 100 and the look happens at 100 + quietFor, so what counts is the
    // time between the two. The address still arriving is one millisecond short of the pause.
    stream.lastArrival = 100;
    std::string reply;
    EXPECT_EQ(TakeLoginReply(stream, 100 + c.quietFor, reply), c.taken) << c.name;
  }
}

}  // namespace
}  // namespace chat::testing
