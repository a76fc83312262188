// The operator's actions on a running host: opening and closing the server, host lines,
// kicking, the goodbye and a failed opening.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/console.h"
#include "support/host_run.h"
#include "support/test_socket.h"

namespace chat::testing {
namespace {

// Both texts are compared in full with what the host logs, so a change of wording there has to be
// made here too.
const std::string kRefusal = "Das Zeichen \"|\" ist nicht erlaubt!";
const std::string kNoRecipient = "Kein Empfänger ausgewählt!";

// The eight chat controls in the order the server actions switch them.
const std::vector<int> kChatControls = {kInputField,  kSendButton,     kClientListBox,
                                        kKickButton,  kRecipientCombo, kToAllOption,
                                        kToOneOption, kCrazySpeechBox};

// The journal's enable lines for the chat controls, in order.
std::vector<std::string> ChatEnables(const std::vector<std::string>& journal, bool enabled) {
  // The lines keep the journal's order, not that of kChatControls, so a caller can check the order
  // in which the host switched the controls. An entry looks like "enable 5 1": the id, then 1 for
  // enabled or 0 for disabled.
  std::vector<std::string> lines;
  for (const std::string& line : journal) {
    for (int id : kChatControls) {
      if (line == "enable " + std::to_string(id) + (enabled ? " 1" : " 0")) lines.push_back(line);
    }
  }
  return lines;
}

// What a participant receives for the line SendMarker types. The two must keep the same text, or
// TakeThrough would look for something that is not sent.
std::string Marker() { return ColorMessage(kHostColour, "Host: marker"); }

// Each test gets its own host with the server already open. The tests act through the headless
// window as the operator and read the participants' sockets and the log to see the effect.
class HostConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { Open(); }

  // A test may call this again to replace the running host by one prepared differently. The
  // optional function receives the host's state, for instance to script its random draws.
  void Open(const std::function<void(HostState&)>& prepare = nullptr) {
    run_ = StartOpenHost(port_, prepare);
    // A failed ASSERT leaves just this function. When it happens under SetUp, the test body is not
    // run, so the tests may use run_ without a check.
    ASSERT_NE(run_, nullptr) << "no port could be opened";
  }

  // Logs in Anna and then Bert; their streams are taken up to Bert's introduction.
  void LogInTwo() {
    // The order matters: Anna becomes entry 0 and Bert entry 1 in the client list and the
    // recipient list, and the tests select by these numbers.
    ASSERT_TRUE(LogIn(*run_, anna_, port_));
    ASSERT_TRUE(LogIn(*run_, bert_, port_));
    ASSERT_FALSE(anna_.peer.TakeThrough(bert_.Introduction()).empty());
  }

  // A host line to all: a participant's stream up to it shows what the host sent before.
  void SendMarker() {
    // Switches back to "to all" and overwrites the input field, so a test must read the field and
    // finish with its own option before calling this. As a stream keeps its order, a participant
    // whose next bytes are the marker was sent nothing before it.
    run_->window.Click(kToAllOption);
    run_->window.SetText(kInputField, "marker");
    run_->window.PressReturn();
  }

  // 0 until StartOpenHost has found a port; from then on the number the participants connect to.
  uint16_t port_ = 0;
  std::unique_ptr<HostRun> run_;
  Participant anna_{"Anna", 255, "10.0.0.1"};
  Participant bert_{"Bert", 65280, "10.0.0.2"};
};

TEST_F(HostConsoleTest, OpeningSwitchesToTheOpenSetAndLogsInGreen) {
  HostRun& run = *run_;
  EXPECT_EQ(run.window.Text(kServerButton), "Close Server");
  EXPECT_FALSE(run.window.IsEnabled(kPortField));
  for (int id : kChatControls) EXPECT_TRUE(run.window.IsEnabled(id)) << id;
  // Compares the order as well as the set: the ids must appear in the sequence of kChatControls.
  EXPECT_EQ(ChatEnables(run.window.Journal(), true),
            (std::vector<std::string>{"enable 5 1", "enable 6 1", "enable 8 1", "enable 9 1",
                                      "enable 14 1", "enable 12 1", "enable 13 1", "enable 11 1"}));
  EXPECT_EQ(run.Lines().back(),
            (LogLine{"Server Port-" + std::to_string(port_) + " opened", kGreen200, true}));
}

TEST_F(HostConsoleTest, ClosingTellsEveryoneAndReopensAtOnceOnTheSamePort) {
  LogInTwo();
  HostRun& run = *run_;
  // The same button opens and closes the server; its caption tells which of the two comes next.
  run.window.Click(kServerButton);
  const std::string closed = "Server Port-" + std::to_string(port_) + " closed";
  ASSERT_TRUE(run.WaitForLine(closed));
  for (Participant* p : {&anna_, &bert_}) {
    EXPECT_TRUE(p->peer.WaitClosed()) << p->name;
    // The whole remaining stream is compared, so a participant gets the close order and nothing
    // else before the connection ends.
    EXPECT_EQ(p->peer.Received(), kServerCloseOrder) << p->name;
  }
  EXPECT_EQ(run.Lines().back(), (LogLine{closed, kRed200, true}));
  EXPECT_TRUE(run.Entries(kClientListBox).empty());
  EXPECT_TRUE(run.Entries(kRecipientCombo).empty());
  EXPECT_EQ(run.window.Text(kServerButton), "Host");
  EXPECT_TRUE(run.window.IsEnabled(kPortField));
  for (int id : kChatControls) EXPECT_FALSE(run.window.IsEnabled(id)) << id;
  // Eight controls switched off twice make 16 lines: the first eight come from the start, before
  // the server was opened.
  EXPECT_EQ(ChatEnables(run.window.Journal(), false).size(), 2 * kChatControls.size())
      << "disabled once at start and once on closing";

  ASSERT_TRUE(run.OpenServerOn(port_)) << "the port was not free again at once";
  Participant carl{"Carl", 7, "10.0.0.3"};
  ASSERT_TRUE(LogIn(*run_, carl, port_));
  // Carl alone in the list shows that nothing of Anna and Bert survived the closing.
  EXPECT_EQ(run.Entries(kClientListBox), (std::vector<std::string>{carl.Label()}));
}

TEST_F(HostConsoleTest, HostLineToAllGoesToEveryParticipantAndTheLog) {
  LogInTwo();
  HostRun& run = *run_;
  run.window.SetText(kInputField, "hallo");
  run.window.Click(kSendButton);
  const std::string sent = ColorMessage(kHostColour, "Host: hallo");
  // Messages carry no end mark, so the test takes exactly as many bytes as it expects.
  EXPECT_EQ(anna_.peer.Take(sent.size()), sent);
  EXPECT_EQ(bert_.peer.Take(sent.size()), sent);
  ASSERT_TRUE(run.WaitForLine("Host: hallo"));
  EXPECT_EQ(run.Lines().back(), (LogLine{"Host: hallo", kHostColour, true, "Host"}));
  // Polled, because the host runs on its own and may empty the field after the log line has
  // appeared.
  EXPECT_TRUE(WaitUntil([&] { return run.window.Text(kInputField).empty(); }));
  EXPECT_TRUE(run.window.Control(kInputField)->focused);
}

TEST_F(HostConsoleTest, HostLineToOneGoesToTheChosenRecipientOnly) {
  LogInTwo();
  HostRun& run = *run_;
  run.window.Click(kToOneOption);
  // Entry 1 is Bert, who logged in second.
  run.window.SelectEntry(kRecipientCombo, 1);
  run.window.SetText(kInputField, "psst");
  run.window.PressReturn();
  ASSERT_TRUE(run.WaitForLine("Host->Bert: psst"));
  EXPECT_EQ(run.Lines().back(), (LogLine{"Host->Bert: psst", kHostColour, true, "Host"}));
  SendMarker();
  // The recipient sees "Host-Personal:" where the host's own log says "Host->Bert:". Anna's stream
  // holds just the marker, so the line did not reach her.
  EXPECT_EQ(bert_.peer.TakeThrough(Marker()),
            ColorMessage(kHostColour, "Host-Personal: psst") + Marker());
  EXPECT_EQ(anna_.peer.TakeThrough(Marker()), Marker());
}

// The bar separates the fields of a message, so a line holding one is not sent, wherever it
// stands. The operator gets one red line and keeps the text to correct it.
TEST_F(HostConsoleTest, LinesHoldingTheSeparatorAreRefusedAndKept) {
  static const struct {
    const char* name;
    int option;
    const char* text;
  } kCases[] = {
      {"to all", kToAllOption, "a|b"},
      {"to one", kToOneOption, "|"},
      {"at the end", kToAllOption, "ende|"},
  };
  LogInTwo();
  HostRun& run = *run_;
  for (const auto& c : kCases) {
    const std::size_t before = run.Lines().size();
    run.window.Click(c.option);
    run.window.SetText(kInputField, c.text);
    run.window.PressReturn();
    ASSERT_TRUE(WaitUntil([&] { return run.Lines().size() > before; })) << c.name;
    EXPECT_EQ(run.LinesFrom(before), (std::vector<LogLine>{{kRefusal, kRed200, false}})) << c.name;
    EXPECT_EQ(run.window.Text(kInputField), c.text) << c.name;
  }
  // One marker after the loop is enough: had one of the three lines gone out, it would stand
  // before the marker in a stream.
  SendMarker();
  EXPECT_EQ(anna_.peer.TakeThrough(Marker()), Marker());
  EXPECT_EQ(bert_.peer.TakeThrough(Marker()), Marker());
}

TEST_F(HostConsoleTest, BlankLinesAreNotSentAndStayInTheField) {
  static const struct {
    const char* name;
    int option;
    bool crazy;
    const char* text;
  } kCases[] = {
      {"empty to all", kToAllOption, false, ""},
      {"spaces to one", kToOneOption, false, "   "},
      {"a tab in Crazy-Speech", kToAllOption, true, "\t"},
  };
  LogInTwo();
  HostRun& run = *run_;
  for (const auto& c : kCases) {
    const std::size_t before = run.Lines().size();
    run.window.Click(c.option);
    run.window.SetChecked(kCrazySpeechBox, c.crazy);
    run.window.SetText(kInputField, c.text);
    run.window.PressReturn();
    // A blank line leaves no trace to wait for, so the host is given time to handle Return before
    // the field is checked.
    run.Settle();
    EXPECT_EQ(run.window.Text(kInputField), c.text) << c.name;
    // Crazy-Speech would rewrite the marker too, and the comparison below would fail.
    run.window.SetChecked(kCrazySpeechBox, false);
    SendMarker();
    ASSERT_TRUE(WaitUntil([&] { return run.Lines().size() > before; })) << c.name;
    EXPECT_EQ(run.LinesFrom(before),
              (std::vector<LogLine>{{"Host: marker", kHostColour, true, "Host"}}))
        << c.name << ": nothing logged";
    EXPECT_EQ(anna_.peer.TakeThrough(Marker()), Marker()) << c.name << ": nothing sent";
    EXPECT_EQ(bert_.peer.TakeThrough(Marker()), Marker()) << c.name;
  }
}

// Nobody has logged in, so the recipient list is empty and has no selection. The text stays in the
// field, as it does for a refused line.
TEST_F(HostConsoleTest, LineToOneWithNobodyChosenIsNotSent) {
  HostRun& run = *run_;
  const std::size_t before = run.Lines().size();
  run.window.Click(kToOneOption);
  run.window.SetText(kInputField, "psst");
  run.window.PressReturn();
  ASSERT_TRUE(WaitUntil([&] { return run.Lines().size() > before; }));
  EXPECT_EQ(run.LinesFrom(before), (std::vector<LogLine>{{kNoRecipient, kRed200, false}}));
  EXPECT_EQ(run.window.Text(kInputField), "psst");
}

TEST_F(HostConsoleTest, CrazySpeechRewritesTheFieldBeforeSending) {
  // Every draw takes the last alternative of its rule.
  Open([](HostState& host) { host.frame.random.scripted = [](int n) { return n; }; });
  // Opening again replaced the host from SetUp, so Anna logs in to the new one, whose random draws
  // are fixed. "Passwort" then becomes "p@zzvvOrt": a turns into @, each s into z, w into vv and o
  // into O.
  ASSERT_TRUE(LogIn(*run_, anna_, port_));
  HostRun& run = *run_;
  run.window.Click(kCrazySpeechBox);
  run.window.SetText(kInputField, "Passwort");
  run.window.PressReturn();
  const std::string sent = ColorMessage(kHostColour, "Host: p@zzvvOrt");
  EXPECT_EQ(anna_.peer.Take(sent.size()), sent);
  ASSERT_TRUE(run.WaitForLine("Host: p@zzvvOrt"));

  run.window.SetText(kInputField, "o|a");
  run.window.PressReturn();
  ASSERT_TRUE(run.WaitForLine(kRefusal));
  // The field holds the rewritten text although the line was refused, so the rewriting comes
  // before the check for the bar. The box is still ticked from the first line.
  EXPECT_EQ(run.window.Text(kInputField), "O|@");
}

TEST_F(HostConsoleTest, KickSendsTheOrderAndForgetsTheParticipant) {
  LogInTwo();
  HostRun& run = *run_;
  // Read before the kick, because the log line names this id and the host forgets the participant
  // afterwards.
  const std::string bertId = AdmittedConnection(run, "Bert");
  run.window.Click(kKickButton);  // nothing selected: nothing happens
  run.window.SelectEntry(kClientListBox, 1);
  run.window.Click(kKickButton);
  EXPECT_EQ(bert_.peer.Take(kKickOrder.size()), kKickOrder);
  EXPECT_TRUE(bert_.peer.WaitClosed()) << "a kicked participant cannot stay";
  const std::string kicked = "Client Bert - " + bertId + " kicked";
  ASSERT_TRUE(run.WaitForLine(kicked));
  // The line is in 65280, Bert's own colour, not in the red used for the host's notices.
  EXPECT_EQ(run.Lines().back(), (LogLine{kicked, 65280, false}));
  EXPECT_EQ(run.Entries(kClientListBox), (std::vector<std::string>{anna_.Label()}));
  EXPECT_EQ(run.Entries(kRecipientCombo), (std::vector<std::string>{anna_.Label()}));

  // The others are told, in red 200; what the kicked participant still sends finds no
  // sender and is dropped.
  const std::size_t before = run.Lines().size();
  bert_.peer.Send(PublicMessage("noch da"));
  // Gives Bert's late line time to arrive before the marker. Otherwise the marker could be logged
  // first, and the check would prove nothing.
  run.Settle();
  SendMarker();
  EXPECT_EQ(anna_.peer.TakeThrough(Marker()),
            ColorMessage(200, "Bert wurde vom Host aus dem Chat geworfen!") + Marker());
  ASSERT_TRUE(run.WaitForLine("Host: marker"));
  EXPECT_EQ(run.LinesFrom(before),
            (std::vector<LogLine>{{"Host: marker", kHostColour, true, "Host"}}));
}

TEST_F(HostConsoleTest, GoodbyeTellsEveryoneAndEndsAfterAPause) {
  LogInTwo();
  HostRun& run = *run_;
  run.window.RequestClose();
  // Join waits for the host to end, so the log, the streams and the sleeps below are final and
  // need no polling.
  EXPECT_EQ(run.Join(), 0);
  EXPECT_EQ(run.Lines().back(), (LogLine{"Verabschieden...", kGreen200, true}));
  for (Participant* p : {&anna_, &bert_}) {
    EXPECT_EQ(p->peer.Take(kServerExitOrder.size()), kServerExitOrder) << p->name;
  }
  const std::vector<uint32_t> sleeps = run.sleeps.Sleeps();
  ASSERT_FALSE(sleeps.empty());
  // The pause must be the last sleep, so the host waits after its goodbye and then ends without
  // sleeping again.
  EXPECT_EQ(sleeps.back(), kGoodbyePauseMs);
  EXPECT_TRUE(run.window.State().closed);
}

// The server is not opened here. A line to all is still logged and empties the field though nobody
// receives it; a line to one is refused for want of a recipient and stays.
TEST(HostClosedServerTest, ReturnLogsTheLineAndClosingSaysNoGoodbye) {
  static const struct {
    const char* name;
    int option;
    LogLine line;
    const char* fieldAfter;
  } kCases[] = {
      {"to all", kToAllOption, {"Host: x", kHostColour, true, "Host"}, ""},
      {"to one", kToOneOption, {kNoRecipient, kRed200, false}, "x"},
  };
  HostRun run;
  run.Start();
  for (const auto& c : kCases) {
    const std::size_t before = run.Lines().size();
    // Set directly, because the options are disabled while the server is closed and a click on a
    // disabled control does nothing.
    run.window.SetChecked(c.option, true);
    run.window.SetText(kInputField, "x");
    run.window.PressReturn();
    ASSERT_TRUE(WaitUntil([&] { return run.Lines().size() > before; })) << c.name;
    EXPECT_EQ(run.LinesFrom(before), (std::vector<LogLine>{c.line})) << c.name;
    EXPECT_TRUE(WaitUntil([&] { return run.window.Text(kInputField) == c.fieldAfter; })) << c.name;
  }
  run.window.RequestClose();
  EXPECT_EQ(run.Join(), 0);
  EXPECT_FALSE(run.HasLine("Verabschieden..."));
  // With no server open there is nobody to take leave of, so no sleep may be as long as the
  // goodbye pause.
  for (uint32_t ms : run.sleeps.Sleeps()) EXPECT_LT(ms, kGoodbyePauseMs);
}

// The typed number is cut to 16 bits: with 50000 free, the field holds 115536, and 115536 - 65536
// is 50000 again. The log repeats the text as typed, so a connection to the free port is what
// proves the cut.
TEST(HostPortFieldTest, OnlyTheLow16BitsOfTheNumberAreThePort) {
  static const struct {
    const char* name;
    int offset;  // added to a free port for the field's text; -1: the field is empty
  } kCases[] = {
      {"beyond 16 bits", 65536},
      {"empty field: the system picks a port", -1},
  };
  for (const auto& c : kCases) {
    const uint16_t port = FreePort();
    const std::string text = c.offset < 0 ? "" : std::to_string(port + c.offset);
    HostRun run;
    run.Start();
    run.window.SetText(kPortField, text);
    run.window.Click(kServerButton);
    ASSERT_TRUE(run.WaitForLine("Server Port-" + text + " opened")) << c.name;
    // The system chose the port, and the test does not know its number, so it stops at the log
    // line.
    if (c.offset < 0) continue;
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(port)) << c.name;
    // The host speaks first: a new connection is asked for its data before it has sent anything.
    EXPECT_EQ(peer.Take(5), "DATA?") << c.name;
  }
}

TEST(HostFailedOpeningTest, PortInUseShowsTheBoxAndEndsWithZero) {
  // Another program listens on the port.
  const SocketId other = ListenPlain(1, true);
  ASSERT_GE(other, 0);
  const std::string port = std::to_string(BoundPort(other));

  HostRun run;
  run.Start();
  run.window.SetText(kPortField, port);
  run.window.Click(kServerButton);
  EXPECT_EQ(run.Join(), 0);
  // Closed after the host has ended, so the port stays taken for the whole attempt to open it.
  NetClose(other);
  const std::vector<HeadlessDialog> dialogs = run.window.Dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].title, "Error");
  EXPECT_EQ(dialogs[0].text,
            "Ein fehler ist aufgetreten, Daten folgen, es wird wahrscheinlich abgebrochen!\r"
            "Server - " +
                port + " - 0");
  EXPECT_FALSE(run.HasLine("Server Port-" + port + " opened"));
  // The caption is still that of a closed server, so the switch to the open set did not happen
  // before the failure.
  EXPECT_EQ(run.window.Text(kServerButton), "Host");
  EXPECT_TRUE(run.window.State().closed);
}

}  // namespace
}  // namespace chat::testing
