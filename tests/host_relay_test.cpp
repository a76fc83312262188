// The relay of participants' messages inside a running host: lines to all, personal lines,
// orders, departures and lost connections; and the receive of one large message.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "host/relay.h"
#include "support/host_run.h"
#include "support/stepped_host.h"

namespace chat::testing {
namespace {

// Anna and Bert get different colours, so a line logged or relayed in the wrong participant's
// colour fails the comparison even when its text is right.
constexpr ColourNumber kAnnaColour = 255;
constexpr ColourNumber kBertColour = 65280;

// What a participant receives when Mark() has the host send its line. TakeThrough reads up to and
// including it, so whatever stands before it in the result went out since the previous marker.
std::string Marker() { return ColorMessage(kHostColour, "Host: marker"); }
// The log's side of the same line. Mark() itself adds one such line to the log, so the expected
// lists of lines have to end with it.
const LogLine kMarkerLine{"Host: marker", kHostColour, true, "Host"};

// Starts a host and logs in Anna, then Bert. The order matters: Anna is already there when Bert
// joins, so his introduction lands on her stream and SetUp has to take it off again.
class HostRelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // port_ goes in as 0 and comes back holding the port that both logins below connect to. The
    // check must stop the set-up here, because the next lines dereference run_.
    run_ = StartOpenHost(port_);
    ASSERT_NE(run_, nullptr) << "no port could be opened";
    ASSERT_TRUE(LogIn(*run_, anna_, port_));
    ASSERT_TRUE(LogIn(*run_, bert_, port_));
    // Without this, Bert's introduction would stand in front of the first line a test reads from
    // Anna's stream, and the exact comparisons there would fail.
    ASSERT_FALSE(anna_.peer.TakeThrough(bert_.Introduction()).empty());
  }

  // Lets the host handle what was sent, then sends a host line to all: each stream up to it
  // holds exactly what the host sent before.
  void Mark() {
    // The participants' messages come over sockets and the marker through the window, so nothing
    // orders one against the other. Letting the host settle first keeps the marker behind
    // everything already sent.
    run_->Settle();
    // Earlier calls have left markers in the log, so the wait is for one more than now, not for
    // the first. In the third case of a table two are there already and the wait ends at three.
    const int before = run_->CountLines(kMarkerLine.text);
    run_->window.SetText(kInputField, "marker");
    run_->window.PressReturn();
    ASSERT_TRUE(WaitUntil([&] { return run_->CountLines(kMarkerLine.text) > before; }));
  }

  uint16_t port_ = 0;
  std::unique_ptr<HostRun> run_;
  Participant anna_{"Anna", kAnnaColour, "10.0.0.1"};
  Participant bert_{"Bert", kBertColour, "10.0.0.2"};
};

// All cases run one after another on the same host with the same two logins. Each sends one text
// from Anna or Bert and is then checked in three places: the log, Anna's stream and Bert's stream.
TEST_F(HostRelayTest, EachKindOfMessageIsRelayedAndLogged) {
  enum Sender { kAnna, kBert };
  // Messages carry no terminator, so "einsMESSAGE|zwei" is split where the next keyword starts,
  // and "BOOTMESSAGE|x" becomes a BOOT with an empty order followed by the line "x". For a
  // personal line the recipient sees "Anna-Personal: psst", while the writer and the log see
  // "Anna->Bert: psst". Written to the own label, both forms reach the same stream, the
  // recipient's first.
  static const struct {
    const char* name;
    Sender sender;
    const char* message;
    // The log lines the message alone causes; the loop appends the marker's line. An empty list
    // means that nothing may be logged.
    std::vector<LogLine> lines;
    // An empty string here or in toBert means that the participant gets nothing but the marker.
    std::string toAnna;
    std::string toBert;
  } kCases[] = {
      {"public",
       kAnna,
       "MESSAGE|hi",
       {{"Anna: hi", kAnnaColour, true}},
       ColorMessage(kAnnaColour, "Anna: hi"),
       ColorMessage(kAnnaColour, "Anna: hi")},
      {"empty text",
       kAnna,
       "MESSAGE|",
       {{"Anna: ", kAnnaColour, true}},
       ColorMessage(kAnnaColour, "Anna: "),
       ColorMessage(kAnnaColour, "Anna: ")},
      {"three fields",
       kBert,
       "MESSAGE|hi|mehr",
       {{"Bert: hi", kBertColour, true}},
       ColorMessage(kBertColour, "Bert: hi"),
       ColorMessage(kBertColour, "Bert: hi")},
      {"two messages in one receive",
       kAnna,
       "MESSAGE|einsMESSAGE|zwei",
       {{"Anna: eins", kAnnaColour, true}, {"Anna: zwei", kAnnaColour, true}},
       ColorMessage(kAnnaColour, "Anna: eins") + ColorMessage(kAnnaColour, "Anna: zwei"),
       ColorMessage(kAnnaColour, "Anna: eins") + ColorMessage(kAnnaColour, "Anna: zwei")},
      {"personal",
       kAnna,
       "MESSAGE_PERSONAL|Bert - 10.0.0.2|psst",
       {{"Anna->Bert: psst", kAnnaColour, true}},
       ColorMessage(kAnnaColour, "Anna->Bert: psst"),
       ColorMessage(kAnnaColour, "Anna-Personal: psst")},
      {"personal the other way",
       kBert,
       "MESSAGE_PERSONAL|Anna - 10.0.0.1|ja",
       {{"Bert->Anna: ja", kBertColour, true}},
       ColorMessage(kBertColour, "Bert-Personal: ja"),
       ColorMessage(kBertColour, "Bert->Anna: ja")},
      {"personal to the own label",
       kAnna,
       "MESSAGE_PERSONAL|Anna - 10.0.0.1|ich",
       {{"Anna->Anna: ich", kAnnaColour, true}},
       ColorMessage(kAnnaColour, "Anna-Personal: ich") +
           ColorMessage(kAnnaColour, "Anna->Anna: ich"),
       ""},
      {"personal to the host",
       kAnna,
       "MESSAGE_PERSONAL|Host|hallo",
       {{"Anna-Personal: hallo", kAnnaColour, true}},
       ColorMessage(kAnnaColour, "Anna->Host: hallo"),
       ""},
      // Nothing logged; the writer alone learns that the line reached nobody.
      {"personal to an unknown label",
       kAnna,
       "MESSAGE_PERSONAL|Zoe - 10.0.0.9|hi",
       {},
       ColorMessage(200, "Zoe - 10.0.0.9 ist nicht im Chat, die Nachricht kam nicht an!"),
       ""},
      {"personal to a bare name",
       kBert,
       "MESSAGE_PERSONAL|Anna|hi",
       {},
       "",
       ColorMessage(200, "Anna ist nicht im Chat, die Nachricht kam nicht an!")},
      {"personal with no recipient chosen",
       kAnna,
       "MESSAGE_PERSONAL||hi",
       {},
       ColorMessage(200, "Kein Empf\xE4nger ausgew\xE4hlt, die Nachricht kam nicht an!"),
       ""},
      {"boot without order, glued to a line",
       kAnna,
       "BOOTMESSAGE|x",
       {{"BOOT-Order unknown! -> ", kRed200, true}, {"Anna: x", kAnnaColour, true}},
       ColorMessage(kAnnaColour, "Anna: x"),
       ColorMessage(kAnnaColour, "Anna: x")},
      {"unknown boot order",
       kBert,
       "BOOT|DANCE",
       {{"BOOT-Order unknown! -> DANCE", kRed200, true}},
       "",
       ""},
      {"lower-case boot",
       kAnna,
       "boot|CLIENT_CLOSE",
       {{"Error in Message!", kRed200, true}},
       "",
       ""},
      {"unknown kind", kAnna, "HALLO|welt", {{"Error in Message!", kRed200, true}}, "", ""},
      {"login reply outside the wait",
       kBert,
       "Bert|65280|pc|10.0.0.2",
       {{"Error in Message!", kRed200, true}},
       "",
       ""},
  };
  HostRun& run = *run_;
  for (const auto& c : kCases) {
    // Taken before the send, so the comparison below starts at the first line this case can cause.
    const std::size_t before = run.Lines().size();
    (c.sender == kAnna ? anna_ : bert_).peer.Send(c.message);
    Mark();
    std::vector<LogLine> lines = c.lines;
    lines.push_back(kMarkerLine);
    // The whole rest of the log is compared, marker included, so a surplus line fails the case
    // just as a missing one does.
    EXPECT_EQ(run.LinesFrom(before), lines) << c.name;
    // Reading through the marker also empties the stream for the next case, so a failure in one
    // case does not spill over into those after it.
    EXPECT_EQ(anna_.peer.TakeThrough(Marker()), c.toAnna + Marker()) << c.name;
    EXPECT_EQ(bert_.peer.TakeThrough(Marker()), c.toBert + Marker()) << c.name;
  }
  // None of the messages, the unknown and misspelt orders included, may have removed anybody: both
  // labels are still listed, in the order of login.
  const std::vector<std::string> labels = {anna_.Label(), bert_.Label()};
  EXPECT_EQ(run.Entries(kClientListBox), labels);
}

// The lines of one pass reach the log together, after they went out, in the order they went.
TEST_F(HostRelayTest, ThePassesLinesGoInAsOneBatchInTheOrderOfTheWire) {
  const std::string eins = ColorMessage(kAnnaColour, "Anna: eins");
  const std::string zwei = ColorMessage(kAnnaColour, "Anna: zwei");
  const std::string drei = ColorMessage(kAnnaColour, "Anna: drei");
  // One send carries all three messages, so that the host can find them together and handle them
  // in a single pass.
  anna_.peer.Send("MESSAGE|einsMESSAGE|zweiMESSAGE|drei");
  EXPECT_EQ(bert_.peer.TakeThrough(drei), eins + zwei + drei);
  // Bert having the lines does not mean they are logged yet, since the log comes after the wire.
  // The last of the three is awaited because the others stand before it.
  ASSERT_TRUE(WaitUntil([&] { return run_->CountLines("Anna: drei") == 1; }));
  const std::vector<LogLine> lines = run_->Lines();
  // Guards the iterator arithmetic below, which steps back three lines from the end.
  ASSERT_GE(lines.size(), 3u);
  const std::vector<LogLine> last(lines.end() - 3, lines.end());
  EXPECT_EQ(last, (std::vector<LogLine>{{"Anna: eins", kAnnaColour, true},
                                        {"Anna: zwei", kAnnaColour, true},
                                        {"Anna: drei", kAnnaColour, true}}));
  const HeadlessLog log = run_->window.Log(kChatLogId);
  EXPECT_EQ(log.lastBatchRuns, 3) << "one layout for the three lines";
  const std::vector<std::string> journal = run_->window.Journal();
  // The search runs from the back to find the latest batch. In the entry, 4 is the number of the
  // log control and 3 the number of lines put in.
  const auto batch = std::find(journal.rbegin(), journal.rend(), "batch 4 3");
  ASSERT_NE(batch, journal.rend());
  // The iterator runs backwards, so batch + 1 is the entry just before the batch. Read forwards,
  // the journal therefore says three appends, three scrolls, then the batch; a scroll between two
  // appends would break the pattern.
  EXPECT_EQ(std::vector<std::string>(batch + 1, batch + 7),
            (std::vector<std::string>{"scroll 4", "scroll 4", "scroll 4", "append 4", "append 4",
                                      "append 4"}))
      << "the scrolls after all three lines";
}

// Held for the step's flush or not, what went to a participant before it left reaches it.
TEST_F(HostRelayTest, AWritersOwnLineReachesItBeforeItsLeaveClosesIt) {
  // The line and the leave are glued into one send, so the host meets the order to close right
  // behind a line that still has to go back to the same connection.
  anna_.peer.Send("MESSAGE|tschuessBOOT|CLIENT_CLOSE");
  EXPECT_EQ(anna_.peer.TakeThrough(ColorMessage(kAnnaColour, "Anna: tschuess")),
            ColorMessage(kAnnaColour, "Anna: tschuess"));
  EXPECT_TRUE(anna_.peer.WaitClosed());
  // Only the arrival of the notice counts here. Anna's own line precedes it on Bert's stream and
  // is not compared.
  EXPECT_FALSE(bert_.peer.TakeThrough(ColorMessage(200, "Anna hat den Chat verlassen!")).empty());
}

// The operator is alerted for lines meant for the host, which are public ones and personal ones to
// "Host". A personal line between two participants is logged but must stay silent, as must the
// error line for an unknown order.
TEST_F(HostRelayTest, LinesForTheOperatorAskForAttentionAndAreSpoken) {
  static const struct {
    const char* name;
    const char* message;
    const char* spoken;  // nullptr: neither asks for attention nor is spoken
  } kCases[] = {
      {"a line to all", "MESSAGE|hi", "Anna: hi"},
      {"a personal line to the host", "MESSAGE_PERSONAL|Host|hi", "Anna-Personal: hi"},
      {"a personal line between participants", "MESSAGE_PERSONAL|Bert - 10.0.0.2|hi", nullptr},
      {"an unknown order", "BOOT|DANCE", nullptr},
  };
  HostRun& run = *run_;
  for (const auto& c : kCases) {
    const HeadlessWindowState before = run.window.State();
    anna_.peer.Send(c.message);
    // The marker is a line too and falls between the two snapshots. The expected count of 1 or 0
    // therefore also demands that the host's own line neither asks for attention nor is spoken.
    Mark();
    const HeadlessWindowState after = run.window.State();
    EXPECT_EQ(after.attentionRequests - before.attentionRequests, c.spoken != nullptr ? 1 : 0)
        << c.name;
    // The announcements add up over the run, so the expected list is the earlier one plus at most
    // one entry. Comparing whole lists also catches a line spoken twice.
    std::vector<std::string> spoken = before.announcements;
    if (c.spoken != nullptr) spoken.emplace_back(c.spoken);
    EXPECT_EQ(after.announcements, spoken) << c.name;
  }
}

// Each round sends Bert away in a different manner, checks what the log, Anna and both lists show,
// and logs him in again. The next round relies on that login.
TEST_F(HostRelayTest, DepartedParticipantIsForgottenAndMayJoinAgain) {
  static const struct {
    const char* name;
    const char* order;  // nullptr: the connection just ends
    const char* suffix;
    const char* notice;  // what the host tells the others, in red 200
  } kCases[] = {
      {"leave", "BOOT|CLIENT_CLOSE", " disconnected", "Bert hat den Chat verlassen!"},
      {"program ends", "BOOT|CLIENT_EXIT", " closed program", "Bert hat den Chat verlassen!"},
      {"connection lost", nullptr, " lost connection", "Die Verbindung zu Bert ist abgebrochen!"},
  };
  HostRun& run = *run_;
  for (const auto& c : kCases) {
    // Each login is a new connection, and the departure line names its number. It has to be looked
    // up while Bert is still admitted.
    const std::string id = AdmittedConnection(run, "Bert");
    const std::size_t before = run.Lines().size();
    if (c.order != nullptr) {
      bert_.peer.Send(c.order);
    } else {
      bert_.peer.Close();
    }
    const std::string departed = "Client Bert - " + id + c.suffix;
    ASSERT_TRUE(run.WaitForLine(departed)) << c.name;
    // After an order Bert's end is still open, so the close seen here must come from the host. In
    // the lost-connection round Bert closed it himself and there is nothing to observe.
    if (c.order != nullptr) {
      EXPECT_TRUE(bert_.peer.WaitClosed()) << c.name << ": the host is done with it";
    }
    bert_.peer.Close();
    // Marking after Bert's end is closed as well shows that the close adds no second departure:
    // the log may hold one departure line and the marker, and Anna one notice.
    Mark();
    EXPECT_EQ(run.LinesFrom(before),
              (std::vector<LogLine>{{departed, kBertColour, true}, kMarkerLine}))
        << c.name;
    EXPECT_EQ(anna_.peer.TakeThrough(Marker()), ColorMessage(200, c.notice) + Marker()) << c.name;
    EXPECT_EQ(run.Entries(kClientListBox), (std::vector<std::string>{anna_.Label()})) << c.name;
    // The recipient list is checked apart from the client list, because a name left there could
    // still be chosen for a personal line.
    EXPECT_EQ(run.Entries(kRecipientCombo), (std::vector<std::string>{anna_.Label()})) << c.name;

    ASSERT_TRUE(LogIn(*run_, bert_, port_)) << c.name << ": the name is free again";
    // Takes the new introduction off Anna's stream, so the next round again finds just the notice
    // and the marker.
    EXPECT_FALSE(anna_.peer.TakeThrough(bert_.Introduction()).empty()) << c.name;
  }
}

TEST_F(HostRelayTest, ReusedConnectionIsNeverTakenForTheDepartedParticipant) {
  HostRun& run = *run_;
  const std::string bertId = AdmittedConnection(run, "Bert");
  bert_.peer.Close();
  // Carl may join only after the host has dealt with the loss. Before that Bert's descriptor is
  // still in use and could not be handed out again.
  ASSERT_TRUE(run.WaitForLine("Client Bert - " + bertId + " lost connection"));
  // The system hands out the lowest free descriptor, most often the one Bert had.
  Participant carl{"Carl", 7, "10.0.0.3"};
  ASSERT_TRUE(LogIn(*run_, carl, port_));
  carl.peer.Send(PublicMessage("ich"));
  const std::string line = ColorMessage(7, "Carl: ich");
  // The line has to come back under Carl's name and in his colour 7. Anything left over from Bert
  // on a reused connection would show up in the name, in the colour or in front of the line.
  EXPECT_EQ(carl.peer.TakeThrough(line), line);
  ASSERT_TRUE(run.WaitForLine("Carl: ich"));
  EXPECT_EQ(run.Lines().back(), (LogLine{"Carl: ich", 7, true}));
  EXPECT_EQ(run.Entries(kClientListBox), (std::vector<std::string>{anna_.Label(), carl.Label()}));
}

TEST(RelayReceiveTest, ALargeLineIsTakenWholeAndATextEndsAtAZeroByte) {
  SteppedHost direct;
  // A receive buffer that holds the largest message whole before the host reads it.
  constexpr int kLargest = 1000000;
  const int buffer = 4 * kLargest;
  // Set on the listener before the login, because an accepted connection takes its buffer sizes
  // from there.
  SetBuffer(direct.host.server.listener, SocketBuffer::kReceive, buffer, true);
  Participant anna{"Anna", kAnnaColour, "10.0.0.1"};
  const ConnectionId connection = direct.LogIn(anna);
  ASSERT_EQ(direct.host.clients.size(), 1u);

  // "MESSAGE|" has 8 characters, so with 999,992 times "x" the message is exactly 1,000,000 bytes
  // long, and substr(8) gives back the bare text.
  const std::string whole = "MESSAGE|" + std::string(kLargest - 8, 'x');
  static const struct {
    const char* name;
    // A std::string because one message holds a zero byte. Its length is given as 13 (8 for
    // "MESSAGE|", then 2 + 1 + 2), since a plain literal would end at the zero.
    std::string message;
    std::string line;
  } kCases[] = {
      {"a full block without a zero byte", whole, "Anna: " + whole.substr(8)},
      {"a short one after it", "MESSAGE|kurz", "Anna: kurz"},
      {"cut at a zero byte", std::string("MESSAGE|ab\0cd", 13), "Anna: ab"},
  };
  for (const auto& c : kCases) {
    // Sending a million bytes may block until the system has taken them all, so it runs beside the
    // wait for the queue to fill.
    std::thread sender([&] { anna.peer.Send(c.message); });
    // Waiting for the exact size makes sure that HandleData finds the message in one piece, so the
    // case tests its content and not how it was split.
    const bool queued = WaitUntil(
        [&] { return NetPendingBytes(connection) == static_cast<int>(c.message.size()); });
    // The join must come before the skip: GTEST_SKIP leaves the function, and destroying a thread
    // that is still joinable ends the program.
    sender.join();
    if (!queued) GTEST_SKIP() << c.name << ": the system would not queue the message whole";
    direct.HandleData(connection);
    EXPECT_EQ(direct.Lines().back(), (LogLine{c.line, kAnnaColour, true})) << c.name;
    // Nothing may stay queued. In the last case the "cd" behind the zero byte is not logged, yet
    // it has to be taken from the socket all the same.
    EXPECT_EQ(NetPendingBytes(connection), 0) << c.name;
  }
}

}  // namespace
}  // namespace chat::testing
