// Hostile bytes against the host's relay and login and the client's incoming messages: a
// megabyte without a zero, a zero inside, runs of "|", colours out of range, very long names
// and Windows-1252 bytes in every field; each checked on the log and on the wire.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "client/client_program.h"
#include "core/chat_log.h"
#include "core/encoding.h"
#include "core/protocol.h"
#include "host/delivery.h"
#include "host/login.h"
#include "host/relay.h"
#include "platform/net.h"
#include "support/stepped_client.h"
#include "support/stepped_host.h"

namespace chat::testing {
namespace {

constexpr ColourNumber kAnnaColour = 255;
constexpr ColourNumber kBertColour = 65280;
// What "99999999999" reads as: its value modulo 2^32.
constexpr ColourNumber kWrapped = 1215752191;

// A thousand separators in a row enclose nothing but empty fields, far more than any message here
// has.
const std::string kSeparators(1000, '|');
const std::string kLongName(10000, 'N');

// Every byte from 0x80 to 0xFF, as a field may carry them in Windows-1252.
std::string HighBytes() {
  std::string bytes;
  // The counter is an int because a byte-sized one could never exceed 0xFF, and the loop would not
  // end.
  for (int b = 0x80; b <= 0xFF; ++b) bytes += static_cast<char>(b);
  return bytes;
}
// The constants below are computed from this one, so it has to stay above them: within a file such
// objects are initialised from top to bottom.
const std::string kHigh = HighBytes();
// The same in the programs' text, and as a log line shows it (the five bytes Windows-1252
// leaves unassigned are controls).
const std::string kHighText = Utf8FromCp1252(kHigh);
const std::string kHighShown = WithVisibleMarks(kHighText);

// The colour the log keeps of a ColourNumber: its low 24 bits.
constexpr int kBlock = 1000000;  // the largest message the programs once read in one go

// Keeps the low 24 bits, also of a negative number: -1 becomes 16777215, the lowest 32-bit value
// becomes 0, and kWrapped becomes 7792639.
constexpr int32_t Shown(ColourNumber colour) { return colour & 0xFFFFFF; }

// Socket buffers that take a whole receive block in one go, for the host's listener (its
// connections inherit them) or one connection; false when the system will not give them.
bool HoldMegabytes(SocketId fd) {
  const int size = 4 * kBlock;
  for (SocketBuffer which : {SocketBuffer::kReceive, SocketBuffer::kSend}) {
    // Four blocks are asked for and two are enough, which still leaves room beyond the one block a
    // test sends.
    if (SetBuffer(fd, which, size, true) < 2 * kBlock) return false;
  }
  return true;
}

// Bytes no case sends: the stream up to it is exactly what the host sent before.
constexpr std::string_view kMark = "\x01mark";

// What the host sent the participant since the last look.
std::string SentTo(Participant& p, ConnectionId connection) {
  // The mark goes out behind whatever the host has sent on this connection. Reading through it
  // therefore ends the wait even when the host sent nothing.
  NetSendNow(connection, kMark);
  std::string stream = p.peer.TakeThrough(kMark);
  EXPECT_FALSE(stream.empty()) << p.name << " got no mark";
  // Cuts the five bytes of the mark off again. When no mark came the stream is empty, and the min
  // keeps the unsigned subtraction from wrapping around.
  return stream.substr(0, stream.size() - std::min(stream.size(), kMark.size()));
}

// A host with Anna and Bert logged in, on whose behalf messages are handled one by one.
class HostileRelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    annaConnection_ = direct_.LogIn(anna_);
    bertConnection_ = direct_.LogIn(bert_);
    ASSERT_EQ(direct_.host.clients.size(), 2u);
    // The logins have left introductions on both streams. They are read and dropped, so each case
    // starts from empty ones.
    SentTo(anna_, annaConnection_);
    SentTo(bert_, bertConnection_);
  }

  // Anna sends the message; it is pending whole when the host reads it.
  void FromAnna(const std::string& message) {
    const std::size_t lines = direct_.Lines().size();
    ASSERT_TRUE(anna_.peer.Send(message));
    // The host is made to read only when every byte has arrived, zero bytes included, so the
    // result depends on the content and not on the timing.
    ASSERT_TRUE(WaitUntil(
        [&] { return NetPendingBytes(annaConnection_) == static_cast<int>(message.size()); }));
    direct_.HandleData(annaConnection_);
    const std::vector<LogLine> all = direct_.Lines();
    // Keeps just the lines this message caused, for the test to compare.
    newLines_.assign(all.begin() + static_cast<std::ptrdiff_t>(lines), all.end());
  }

  SteppedHost direct_;
  Participant anna_{"Anna", kAnnaColour, "10.0.0.1"};
  Participant bert_{"Bert", kBertColour, "10.0.0.2"};
  // 0 stands for no connection until SetUp has logged both in.
  ConnectionId annaConnection_ = 0;
  ConnectionId bertConnection_ = 0;
  std::vector<LogLine> newLines_;
};

// Runs hostile messages from Anna through the relay on one host and compares the new log lines and
// both streams. On the wire the Windows-1252 bytes must come out as they went in, while the log
// shows them converted, with the unassigned ones made visible.
TEST_F(HostileRelayTest, LogsAndRelaysWhatTheFieldsHold) {
  const LogLine kError{"Error in Message!", kRed200, true};
  // Strings with a zero byte carry their length, as a literal would stop there: "BOOT|CLIENT_CLOS"
  // is 16 bytes, and the zero and the "E" make 18. What follows the zero is dropped, so the order
  // reads CLIENT_CLOS, matches nothing and is logged as unknown. A field between two separators is
  // empty, which gives "Anna: " for a public line and a notice for a personal one without an
  // addressee.
  const struct {
    const char* name;
    std::string message;
    std::vector<LogLine> lines;
    std::string toAnna;
    std::string toBert;
  } kCases[] = {
      {"zero byte inside",
       std::string("MESSAGE|ab\0cd", 13),
       {{"Anna: ab", kAnnaColour, true}},
       "COLOR|255|Anna: ab",
       "COLOR|255|Anna: ab"},
      {"zero byte cuts a leave order short",
       std::string("BOOT|CLIENT_CLOS\0E", 18),
       {{"BOOT-Order unknown! -> CLIENT_CLOS", kRed200, true}},
       "",
       ""},
      {"1,000 separators", kSeparators, {kError}, "", ""},
      {"MESSAGE and 1,000 separators",
       "MESSAGE" + kSeparators,
       {{"Anna: ", kAnnaColour, true}},
       "COLOR|255|Anna: ",
       "COLOR|255|Anna: "},
      {"BOOT and 1,000 separators",
       "BOOT" + kSeparators,
       {{"BOOT-Order unknown! -> ", kRed200, true}},
       "",
       ""},
      {"personal to an empty addressee",
       "MESSAGE_PERSONAL" + kSeparators,
       {},
       "COLOR|200|Kein Empf\xE4nger ausgew\xE4hlt, die Nachricht kam nicht an!",
       ""},
      {"Windows-1252 text to all",
       "MESSAGE|" + kHigh,
       {{"Anna: " + kHighShown, kAnnaColour, true}},
       "COLOR|255|Anna: " + kHigh,
       "COLOR|255|Anna: " + kHigh},
      {"Windows-1252 text to one",
       "MESSAGE_PERSONAL|Bert - 10.0.0.2|" + kHigh,
       {{"Anna->Bert: " + kHighShown, kAnnaColour, true}},
       "COLOR|255|Anna->Bert: " + kHigh,
       "COLOR|255|Anna-Personal: " + kHigh},
      {"Windows-1252 addressee",
       "MESSAGE_PERSONAL|" + kHigh + "|" + kHigh,
       {},
       "COLOR|200|" + kHigh + " ist nicht im Chat, die Nachricht kam nicht an!",
       ""},
      {"Windows-1252 order",
       "BOOT|" + kHigh + "|" + kHigh,
       {{"BOOT-Order unknown! -> " + kHighShown, kRed200, true}},
       "",
       ""},
      {"Windows-1252 kind", kHigh + "|" + kHigh + "|" + kHigh, {kError}, "", ""},
      {"a long text to one",
       "MESSAGE_PERSONAL|Host|" + kLongName,
       {{"Anna-Personal: " + kLongName, kAnnaColour, true}},
       "COLOR|255|Anna->Host: " + kLongName,
       ""},
  };
  for (const auto& c : kCases) {
    FromAnna(c.message);
    EXPECT_EQ(newLines_, c.lines) << c.name;
    EXPECT_EQ(SentTo(anna_, annaConnection_), c.toAnna) << c.name;
    EXPECT_EQ(SentTo(bert_, bertConnection_), c.toBert) << c.name;
    // No message may cost anybody the login, least of all the leave order that the zero byte cut
    // short.
    EXPECT_EQ(direct_.host.clients.size(), 2u) << c.name;
  }
}

// Feeds odd login replies to a host where Anna is already in, and checks the stored entry, the log
// and what both participants are sent.
TEST(HostileLoginTest, AdmitsWhatTheReplyHoldsAndTellsEverybody) {
  // A reply is read as name, colour, host name and address; what is missing stays empty, and a
  // colour that is missing or not a number is 0. A zero byte behind the name thus loses everything
  // after it, and one behind the address loses only the junk. The colour 99999999999 less 23 times
  // 4294967296 leaves 1215752191.
  const struct {
    const char* name;
    std::string reply;
    // The second value, the connection, is 0 throughout and is not compared, since the system
    // picks the number.
    ClientEntry entry;  // the newcomer's, without its connection
    std::string hostName;
    std::string introduction;
  } kCases[] = {
      {"zero byte inside the name",
       std::string("Zoe\0|255|pc|1.2.3.4", 19),
       {"Zoe", 0, 0, ""},
       "",
       "BOOT|CLIENT_NEW|Zoe||0"},
      {"zero byte after the address",
       std::string("Zoe|255|pc|1.2.3.4\0|junk", 24),
       {"Zoe", 0, 255, "1.2.3.4"},
       "pc",
       "BOOT|CLIENT_NEW|Zoe|1.2.3.4|255"},
      {"1,000 separators", "Zoe" + kSeparators, {"Zoe", 0, 0, ""}, "", "BOOT|CLIENT_NEW|Zoe||0"},
      {"lowest colour",
       "Zoe|-2147483648|pc|1.2.3.4",
       {"Zoe", 0, INT32_MIN, "1.2.3.4"},
       "pc",
       "BOOT|CLIENT_NEW|Zoe|1.2.3.4|-2147483648"},
      {"colour past 32 bits",
       "Zoe|99999999999|pc|1.2.3.4",
       {"Zoe", 0, kWrapped, "1.2.3.4"},
       "pc",
       "BOOT|CLIENT_NEW|Zoe|1.2.3.4|1215752191"},
      {"colour of letters",
       "Zoe|abc|pc|1.2.3.4",
       {"Zoe", 0, 0, "1.2.3.4"},
       "pc",
       "BOOT|CLIENT_NEW|Zoe|1.2.3.4|0"},
      {"name of 10,000 characters",
       kLongName + "|255|pc|1.2.3.4",
       {kLongName, 0, 255, "1.2.3.4"},
       "pc",
       "BOOT|CLIENT_NEW|" + kLongName + "|1.2.3.4|255"},
      {"Windows-1252 in every field",
       kHigh + "|" + kHigh + "|" + kHigh + "|" + kHigh,
       {kHighText, 0, 0, kHighText},
       kHighText,
       "BOOT|CLIENT_NEW|" + kHigh + "|" + kHigh + "|0"},
  };
  // Each case gets a host of its own, because most replies bring the same name, which would be
  // refused while an earlier Zoe is still in.
  for (const auto& c : kCases) {
    SteppedHost direct;
    Participant anna{"Anna", kAnnaColour, "10.0.0.1"};
    const ConnectionId annaConnection = direct.LogIn(anna);
    SentTo(anna, annaConnection);
    // Provides just the connection; name, colour and address come from the reply of the case.
    Participant zoe{"Zoe", 0, ""};
    const ConnectionId connection = direct.Accept(zoe.peer);
    ASSERT_NE(connection, 0) << c.name;
    const std::size_t before = direct.Lines().size();
    direct.Handshake(zoe.peer, connection, c.reply, 1);

    // Has to hold before back() is taken for the newcomer; with one client it would be Anna.
    ASSERT_EQ(direct.host.clients.size(), 2u) << c.name;
    const ClientEntry& entry = direct.host.clients.back();
    EXPECT_EQ(entry.name, c.entry.name) << c.name;
    EXPECT_EQ(entry.colour, c.entry.colour) << c.name;
    EXPECT_EQ(entry.address, c.entry.address) << c.name;
    const std::vector<LogLine> lines = direct.Lines();
    // The log gets the name with its control bytes made visible and just the low 24 bits of the
    // colour, while the entry keeps both in full.
    const std::vector<LogLine> expected = {
        {WithVisibleMarks("Neuer Client wird angemeldet: " + c.entry.name + " - " +
                          FormatDecimal(connection) + " - " + c.hostName + " - " + c.entry.address),
         Shown(c.entry.colour), true},
        {"Fertig!", Shown(c.entry.colour), true}};
    EXPECT_EQ(
        std::vector<LogLine>(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()),
        expected)
        << c.name;
    EXPECT_EQ(SentTo(anna, annaConnection), c.introduction) << c.name;
    // The newcomer's stream in order: the question for the data, the introduction of Anna who was
    // there before, then the newcomer's own, which is the same text Anna gets.
    EXPECT_EQ(SentTo(zoe, connection), "DATA?" + anna.Introduction() + c.introduction) << c.name;
  }
}

// Two participants bring the same name of 10,000 characters. The second must be refused with the
// name sent back uncut, and neither the log nor the first participant may notice anything.
TEST(HostileLoginTest, RefusesALongNameThatIsTakenWithTheWholeName) {
  SteppedHost direct;
  Participant first{kLongName, kAnnaColour, "10.0.0.1"};
  const ConnectionId firstConnection = direct.LogIn(first);
  SentTo(first, firstConnection);
  Participant second{kLongName, kBertColour, "10.0.0.2"};
  const ConnectionId connection = direct.Accept(second.peer);
  const std::size_t before = direct.Lines().size();
  direct.Handshake(second.peer, connection, second.Reply(), 1);

  EXPECT_EQ(direct.host.clients.size(), 1u);
  EXPECT_EQ(direct.Lines().size(), before);
  // The refused newcomer hears why, and then the host closes its connection.
  ASSERT_TRUE(second.peer.WaitClosed());
  // Received is compared as a whole, so there may be nothing after the refusal and no introduction
  // of the first participant.
  EXPECT_EQ(second.peer.Received(), "DATA?BOOT|CLIENT_DOUBLE|" + kLongName);
  EXPECT_EQ(SentTo(first, firstConnection), "");
}

// A message of exactly one receive block without a zero byte is taken whole, and what the
// host sends for it goes out whole.
TEST_F(HostileRelayTest, ALineTooLongToHoldReachesNobodyAndItsWriterHearsSo) {
  Connection& stream = *ConnectionOf(direct_.host.server, annaConnection_);
  // Put straight into the inbox rather than sent. The long line is ended solely by the keyword of
  // the next message, so the host has to find that boundary behind three million bytes.
  stream.inbox = "MESSAGE|" + std::string(3000000, 'x') + "MESSAGE|kurz";
  // Bytes placed by hand have no arrival time of their own. The quiet time that the second call
  // depends on is counted from here.
  stream.lastArrival = direct_.clock.Ticks();
  HandleClientData(direct_.host, annaConnection_);
  // The short line came glued behind: it is taken once the stream has rested.
  direct_.clock.Advance(OpenEndQuietMs(stream));
  // The first call left the short line waiting, because with nothing behind it more text could
  // still have come. Now that the stream has been quiet long enough, it counts as complete.
  HandleClientData(direct_.host, annaConnection_);
  // Compared with == inside EXPECT_TRUE, since EXPECT_EQ would print both lines on a failure and
  // the last one might be the text of three million characters.
  EXPECT_TRUE(direct_.Lines().back() == (LogLine{"Anna: kurz", kAnnaColour, true}));
  const std::string shortLine = ColorMessage(kAnnaColour, "Anna: kurz");
  // The writer gets the notice in place of the long line and before the short one, in the order
  // the messages were written. Bert sees no trace of the long line.
  EXPECT_EQ(SentTo(anna_, annaConnection_),
            ColorMessage(kNoticeColour, TooLongNotice()) + shortLine);
  EXPECT_EQ(SentTo(bert_, bertConnection_), shortLine);
}

TEST_F(HostileRelayTest, PastTheCapOfAllQueuesTheLargestGoesFirst) {
  Connection& anna = *ConnectionOf(direct_.host.server, annaConnection_);
  Connection& bert = *ConnectionOf(direct_.host.server, bertConnection_);
  // With an even limit the two queues together lie one byte above it, and Anna's is the larger by
  // that byte. For a limit of 10 they would be 6 and 5.
  anna.outbox.assign(kAllQueuesLimit / 2 + 1, 'a');
  bert.outbox.assign(kAllQueuesLimit / 2, 'b');
  BoundAllQueues(direct_.host);
  EXPECT_TRUE(anna.broken);
  // Compared with a fresh string because clear() alone would empty the queue and still keep its
  // memory.
  EXPECT_EQ(anna.outbox.capacity(), std::string().capacity()) << "its memory goes back";
  // Dropping Anna's queue brings the sum back under the limit, so Bert must be left alone.
  EXPECT_FALSE(bert.broken);
  // Takes the filler out again, so it is not still waiting to go to Bert when the fixture is torn
  // down.
  bert.outbox.clear();
}

TEST(HostileMegabyteTest, HostTakesAWholeBlock) {
  SteppedHost direct;
  // Has to come before the logins, as the connections inherit their buffers from the listener.
  // Without buffers of this size a block could not lie queued whole, so the test is skipped and
  // not failed.
  if (!HoldMegabytes(direct.host.server.listener)) {
    GTEST_SKIP() << "the system will not give socket buffers of megabytes";
  }
  Participant anna{"Anna", kAnnaColour, "10.0.0.1"};
  const ConnectionId annaConnection = direct.LogIn(anna);
  SentTo(anna, annaConnection);

  // A login reply whose last field lies at the end of the block.
  const std::string tail = "|1.2.3.4";
  // "Zoe|255|" and the tail have 8 characters each, so the host name fills the other 999,984 bytes
  // of the block.
  const std::string hostName(kBlock - 8 - tail.size(), 'h');
  const std::string reply = "Zoe|255|" + hostName + tail;
  ASSERT_EQ(reply.size(), static_cast<std::size_t>(kBlock));
  Participant zoe{"Zoe", 255, "1.2.3.4"};
  const ConnectionId connection = direct.Accept(zoe.peer);
  direct.Handshake(zoe.peer, connection, reply, 1);
  ASSERT_EQ(direct.host.clients.size(), 2u);
  // The address stands at the very end of the reply, so finding it complete shows that the block
  // was read to its last byte.
  EXPECT_EQ(direct.host.clients.back().address, "1.2.3.4");
  const std::vector<LogLine> lines = direct.Lines();
  ASSERT_GE(lines.size(), 2u);
  // The line before the last, because "Fertig!" follows the announcement.
  EXPECT_TRUE(lines[lines.size() - 2].text == "Neuer Client wird angemeldet: Zoe - " +
                                                  FormatDecimal(connection) + " - " + hostName +
                                                  " - 1.2.3.4");
  EXPECT_EQ(SentTo(anna, annaConnection), zoe.Introduction());
  EXPECT_EQ(SentTo(zoe, connection), "DATA?" + anna.Introduction() + zoe.Introduction());

  // A line to all of a whole block, relayed whole to both.
  const std::string text(kBlock - 8, 'x');
  const std::string message = "MESSAGE|" + text;
  ASSERT_TRUE(anna.peer.Send(message));
  ASSERT_TRUE(WaitUntil(
      [&] { return NetPendingBytes(annaConnection) == static_cast<int>(message.size()); }));
  direct.HandleData(annaConnection);
  EXPECT_TRUE(direct.Lines().back() == (LogLine{"Anna: " + text, kAnnaColour, true}));
  // The relayed line is longer than the block it came from: "COLOR|255|Anna: " takes 16 bytes
  // where "MESSAGE|" took 8, which makes 1,000,008. Sending must therefore cope with more than one
  // block.
  const std::string relayed = ColorMessage(kAnnaColour, "Anna: " + text);
  EXPECT_TRUE(SentTo(anna, annaConnection) == relayed);
  EXPECT_TRUE(SentTo(zoe, connection) == relayed);
}

}  // namespace
}  // namespace chat::testing

namespace chat::client::testing {
namespace {

using chat::testing::HoldMegabytes;
using chat::testing::kHigh;
using chat::testing::kHighShown;
using chat::testing::kHighText;
using chat::testing::kLongName;
using chat::testing::kSeparators;
using chat::testing::kWrapped;
using chat::testing::Shown;

// Anna, joined, takes one message from the host; what she logs and does after it.
TEST(HostileIncomingTest, LogsWhatTheFieldsHold) {
  const Line kError{"Error in Message!", kRed200, true};
  // peers is the whole list after the message and leaves tells whether the client ends the
  // connection. A notice of nothing but separators still adds a participant, with empty name and
  // address, hence the entry " - ". The log shows colours cut to 24 bits and control bytes made
  // visible, while the list of peers keeps the plain converted text.
  const struct {
    const char* name;
    std::string message;
    std::vector<Line> lines;
    PeerList peers;
    bool leaves;
  } kCases[] = {
      {"zero byte inside", std::string("COLOR|255|ab\0cd", 15), {{"ab", 255, true}}, {}, false},
      {"zero byte cuts a closing order short",
       std::string("BOOT|SERVER_CLOS\0E", 18),
       {{"BOOT-Order unknown! -> SERVER_CLOS", kRed200, true}},
       {},
       false},
      {"1,000 separators", kSeparators, {kError}, {}, false},
      {"COLOR and 1,000 separators", "COLOR" + kSeparators, {{"", 0, true}}, {}, false},
      {"BOOT and 1,000 separators",
       "BOOT" + kSeparators,
       {{"BOOT-Order unknown! -> ", kRed200, true}},
       {},
       false},
      {"a notice of 1,000 separators",
       "BOOT|CLIENT_NEW" + kSeparators,
       {{" -  ist beigetreten!", 0, true}},
       {" - "},
       false},
      {"lowest colour", "COLOR|-2147483648|x", {{"x", Shown(INT32_MIN), true}}, {}, false},
      {"colour past 32 bits", "COLOR|99999999999|x", {{"x", Shown(kWrapped), true}}, {}, false},
      {"colour of letters", "COLOR|abc|x", {{"x", 0, true}}, {}, false},
      {"notice with a colour past 32 bits",
       "BOOT|CLIENT_NEW|Zoe|1.2.3.4|99999999999",
       {{"Zoe - 1.2.3.4 ist beigetreten!", Shown(kWrapped), true}},
       {"Zoe - 1.2.3.4"},
       false},
      {"notice of a name of 10,000 characters",
       "BOOT|CLIENT_NEW|" + kLongName + "|1.2.3.4|-1",
       {{kLongName + " - 1.2.3.4 ist beigetreten!", Shown(-1), true}},
       {kLongName + " - 1.2.3.4"},
       false},
      {"refusal of a name of 10,000 characters",
       "BOOT|CLIENT_DOUBLE|" + kLongName,
       {{"Der Name " + kLongName + " existiert schon! Anmeldung fehlgeschlagen!", kRed200, true}},
       {},
       true},
      {"Windows-1252 chat line",
       "COLOR|" + kHigh + "|" + kHigh,
       {{kHighShown, 0, true}},
       {},
       false},
      {"Windows-1252 notice",
       "BOOT|CLIENT_NEW|" + kHigh + "|" + kHigh + "|" + kHigh,
       {{kHighShown + " - " + kHighShown + " ist beigetreten!", 0, true}},
       {kHighText + " - " + kHighText},
       false},
      {"Windows-1252 order",
       "BOOT|" + kHigh + "|" + kHigh,
       {{"BOOT-Order unknown! -> " + kHighShown, kRed200, true}},
       {},
       false},
      {"Windows-1252 kind", kHigh + "|" + kHigh, {kError}, {}, false},
  };
  for (const auto& c : kCases) {
    // A new client for each message, because a notice stays in the list of peers and a refusal
    // ends the connection.
    SteppedClient bench;
    bench.Start();
    ASSERT_TRUE(bench.JoinAs("Anna", 255)) << c.name;
    const std::size_t before = bench.Lines().size();
    bench.Deliver(c.message);
    EXPECT_EQ(bench.LinesFrom(before), c.lines) << c.name;
    EXPECT_EQ(bench.state.peers, c.peers) << c.name;
    EXPECT_EQ(bench.state.connected, !c.leaves) << c.name;
    // A refusal also takes the name back, so the client stands as it did before joining.
    EXPECT_EQ(bench.state.ownName, c.leaves ? "" : "Anna") << c.name;
    // The client answers none of it; it only closes on a closing order.
    if (c.leaves) {
      EXPECT_TRUE(bench.host.WaitClosed()) << c.name;
    }
    // Whatever the message holds, the client may not send a single byte in reply.
    EXPECT_EQ(bench.host.Take(), "") << c.name;
  }
}

TEST(HostileMegabyteTest, ClientTakesAWholeBlock) {
  SteppedClient bench;
  bench.Start();
  ASSERT_TRUE(bench.JoinAs("Anna", 255));
  // Done after joining, because the client's connection does not exist before that.
  if (!HoldMegabytes(bench.state.connection.id)) {
    GTEST_SKIP() << "the system will not give socket buffers of megabytes";
  }
  // "COLOR|255|" has 10 characters, so with 999,990 times "x" the message is exactly one block.
  const std::string text(chat::testing::kBlock - 10, 'x');
  bench.Deliver("COLOR|255|" + text);
  EXPECT_TRUE(bench.Lines().back() == (Line{text, 255, true}));
  // A block of full size must not be taken for a broken stream: the client logs it and stays in
  // the chat.
  EXPECT_TRUE(bench.state.connected);
}

}  // namespace
}  // namespace chat::client::testing
