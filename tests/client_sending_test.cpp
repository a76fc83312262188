// Sending from the input field to a fake host: to all, to the host, to a peer or to nobody
// chosen, with and without Crazy-Speech; the "|" refusal; and Return while not joined, which keeps
// the line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/stepped_client.h"

namespace chat::client {
namespace {

using testing::Line;
using testing::SteppedClient;

// Drives a stepped client from typed text to the bytes a fake host receives. A test sets the
// window's controls, clicks or presses Return, runs one Pass so that the client handles the input,
// then compares what the host got, the input field and the new log lines. The table tests begin
// with JoinWithBob, which puts Bob at index 1 of the recipient list, behind "Host". That nothing
// was sent cannot be waited for, so ExpectNothingSentBefore sends a marker line and checks that it
// arrives first.
constexpr int kNoChoice = -1;

// Joined as Anna with Bob known, Crazy-Speech drawing the second look-alike every time.
void JoinWithBob(SteppedClient& bench) {
  bench.Start();
  ASSERT_TRUE(bench.JoinAs("Anna", 255));
  bench.Deliver("BOOT|CLIENT_NEW|Bob|10.0.0.2|65280");
  // With a varying draw the tables could not name fixed results such as "z0vv@z T00f".
  bench.state.frame.random.scripted = [](int) { return 1; };
}

// Nothing went out before a plain line sent now: it is the first thing the host gets.
void ExpectNothingSentBefore(SteppedClient& bench, const std::string& line, const char* name) {
  // The marker must travel unchanged: with Crazy-Speech on, the d and a of "danach" would be
  // replaced, as "Du da" becomes "Tv t@". The line also overwrites the field, so callers check the
  // kept text first.
  bench.window.SetChecked(kCrazySpeechBox, false);
  bench.window.SetText(kInputField, line);
  bench.window.PressReturn();
  bench.Pass();
  EXPECT_TRUE(bench.host.WaitFor("MESSAGE|" + line)) << name;
  // The comparison is exact, so a message sent earlier would show up in front of the marker and
  // fail here.
  EXPECT_EQ(bench.host.Take(), "MESSAGE|" + line) << name;
}

TEST(ClientSendingTest, TheLineGoesOutAsOneMessageAndTheFieldEmpties) {
  // Two rows need a trace. The euro sign leaves as the single byte 0x80, its Windows-1252 code,
  // not as its three UTF-8 bytes. In Crazy-Speech "sowas" turns into "z0vv@z": s to z, o to 0, w
  // to vv, a to @, s to z.
  static const struct {
    const char* name;
    bool toOne;
    int recipient;  // index in the combo when sent to one
    bool crazy;
    bool byButton;  // the Send button, else Return
    const char* typed;
    const char* sent;
  } kCases[] = {
      {"to all by Return", false, kNoChoice, false, false, "hallo", "MESSAGE|hallo"},
      {"to all by the button", false, kNoChoice, false, true, "hallo", "MESSAGE|hallo"},
      {"letters beyond ASCII, to an old host", false, kNoChoice, false, false, "äöü€ÿ",
       "MESSAGE|\xE4\xF6\xFC\x80\xFF"},
      {"to the host", true, 0, false, false, "hi", "MESSAGE_PERSONAL|Host|hi"},
      {"to a peer", true, 1, false, true, "hi", "MESSAGE_PERSONAL|Bob - 10.0.0.2|hi"},
      {"to nobody chosen", true, kNoChoice, false, false, "hi", "MESSAGE_PERSONAL||hi"},
      {"in Crazy-Speech", false, kNoChoice, true, false, "sowas Doof", "MESSAGE|z0vv@z T00f"},
      {"in Crazy-Speech to a peer", true, 1, true, false, "Du da",
       "MESSAGE_PERSONAL|Bob - 10.0.0.2|Tv t@"},
  };
  for (const auto& c : kCases) {
    SteppedClient bench;
    JoinWithBob(bench);
    if (c.toOne) bench.window.SetChecked(kToOneOption, true);
    // Index -1 leaves no recipient chosen, which the message to one shows as an empty name between
    // two separators: "MESSAGE_PERSONAL||hi".
    bench.window.SelectEntry(kRecipientCombo, c.recipient);
    bench.window.SetChecked(kCrazySpeechBox, c.crazy);
    bench.window.SetText(kInputField, c.typed);
    const std::size_t before = bench.Lines().size();
    ASSERT_TRUE(c.byButton ? bench.window.Click(kSendButton) : bench.window.PressReturn())
        << c.name;
    bench.Pass();
    // The text crosses a socket, so it may arrive after Pass has returned; Take then proves that
    // exactly this one message came.
    EXPECT_TRUE(bench.host.WaitFor(c.sent)) << c.name;
    EXPECT_EQ(bench.host.Take(), c.sent) << c.name;
    EXPECT_EQ(bench.window.Text(kInputField), "") << c.name;
    EXPECT_TRUE(bench.window.Control(kInputField)->focused) << c.name;
    EXPECT_TRUE(bench.LinesFrom(before).empty()) << c.name << ": the own line comes back later";
  }
}

TEST(ClientSendingTest, ABlankLineIsNotSentAndStaysInTheField) {
  static const struct {
    const char* name;
    bool crazy;
    bool byButton;
    const char* typed;
  } kCases[] = {
      {"empty, by Return", false, false, ""},
      {"empty, by the button", false, true, ""},
      {"spaces", false, false, "   "},
      {"tabs and no-break spaces", false, false, "\t\u00A0 "},
      {"spaces in Crazy-Speech", true, false, "  "},
  };
  for (const auto& c : kCases) {
    SteppedClient bench;
    JoinWithBob(bench);
    bench.window.SetChecked(kCrazySpeechBox, c.crazy);
    bench.window.SetText(kInputField, c.typed);
    const std::size_t before = bench.Lines().size();
    ASSERT_TRUE(c.byButton ? bench.window.Click(kSendButton) : bench.window.PressReturn())
        << c.name;
    bench.Pass();
    // Checked before the marker is sent, because the marker replaces the field's text. The blanks
    // must survive as typed, even with Crazy-Speech on.
    EXPECT_EQ(bench.window.Text(kInputField), c.typed) << c.name;
    EXPECT_TRUE(bench.LinesFrom(before).empty()) << c.name;
    ExpectNothingSentBefore(bench, "danach", c.name);
  }
}

TEST(ClientSendingTest, ALineWithTheSeparatorStaysInTheFieldAndIsNotSent) {
  static const struct {
    const char* name;
    bool crazy;
    const char* typed;
    // Differs from the typed text under Crazy-Speech alone: the refused line stays in its
    // rewritten form, "was|los" as "vv@z|l0z", with the separator untouched.
    const char* kept;
  } kCases[] = {
      {"inside", false, "a|b", "a|b"},
      {"at the start", false, "|hallo", "|hallo"},
      {"at the end", false, "hallo|", "hallo|"},
      {"alone", false, "|", "|"},
      {"after Crazy-Speech", true, "was|los", "vv@z|l0z"},
  };
  for (const auto& c : kCases) {
    SteppedClient bench;
    JoinWithBob(bench);
    bench.window.SetChecked(kCrazySpeechBox, c.crazy);
    bench.window.SetText(kInputField, c.typed);
    const std::size_t before = bench.Lines().size();
    bench.window.PressReturn();
    bench.Pass();
    EXPECT_EQ(bench.LinesFrom(before),
              std::vector<Line>({{"Das Zeichen \"|\" ist nicht erlaubt!", 200, false}}))
        << c.name;
    EXPECT_EQ(bench.window.Text(kInputField), c.kept) << c.name;
    ExpectNothingSentBefore(bench, "ok", c.name);
  }
}

// Nothing is thrown away: the line waits in the field, Crazy-Speech not yet applied.
TEST(ClientSendingTest, ReturnWhileNotJoinedKeepsTheText) {
  SteppedClient bench;
  bench.Start();
  bench.window.SetText(kInputField, "niemand hier");
  bench.window.SetChecked(kCrazySpeechBox, true);
  const std::size_t lines = bench.Lines().size();
  bench.window.PressReturn();
  bench.Pass();
  EXPECT_EQ(bench.window.Text(kInputField), "niemand hier");
  EXPECT_EQ(bench.Lines().size(), lines);
  // Return in the input field must not start a join either.
  EXPECT_FALSE(bench.host.HasPendingConnection());
}

TEST(ClientSendingTest, AHostThatStopsReadingIsLeftOnceTheQueueIsFull) {
  SteppedClient bench;
  bench.Start();
  ASSERT_TRUE(bench.JoinAs("Anna", 255));
  // The fake host reads nothing from here on; every line waits in the client's queue.
  const std::string line(kReadTextLimit, 'x');
  int sent = 0;
  // The client has to give up by itself; the bound of 1000 lines ends the test if it never does.
  while (bench.state.connected && sent < 1000) {
    bench.window.SetText(kInputField, line);
    ASSERT_TRUE(bench.window.PressReturn());
    bench.Pass();
    ++sent;
  }
  EXPECT_FALSE(bench.state.connected) << "after " << sent << " lines";
  EXPECT_EQ(bench.Lines().back(),
            (Line{"Die Verbindung zum Server wurde unterbrochen!", kRed200, true}));
  // A full queue counts as a loss, not as a leave, so the tries to rejoin are scheduled.
  EXPECT_TRUE(bench.state.rejoin.pending) << "a lost connection is tried again";
}

}  // namespace
}  // namespace chat::client
