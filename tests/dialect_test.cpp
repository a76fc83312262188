// The framed dialect between our programs, on real sockets: the switch at the login, lines
// whole whatever their size and pauses, the host's events, and a room where old peers sit
// beside ours and see only the old wire.
#include "core/dialect.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/encoding.h"
#include "core/protocol.h"
#include "host/host_window.h"
#include "support/client_run.h"
#include "support/fake_host.h"
#include "support/host_run.h"
#include "support/open_host_test.h"

namespace chat {
namespace {

using chat::testing::FakeHost;
using chat::testing::HostRun;
using chat::testing::Participant;
using chat::testing::WaitUntil;
using client::testing::ClientRun;

// The messages framed in a stream, in order; what follows the last whole one is left.
std::vector<std::string> Unframe(std::string_view stream) {
  std::vector<std::string> messages;
  while (stream.size() >= kFrameHeaderBytes) {
    std::size_t length = 0;
    for (std::size_t i = 0; i < kFrameHeaderBytes; ++i) {
      length = (length << 8) | static_cast<unsigned char>(stream[i]);
    }
    if (stream.size() - kFrameHeaderBytes < length) break;
    messages.emplace_back(stream.substr(kFrameHeaderBytes, length));
    stream.remove_prefix(kFrameHeaderBytes + length);
  }
  return messages;
}

int Count(const std::vector<std::string>& messages, std::string_view wanted) {
  return static_cast<int>(std::count(messages.begin(), messages.end(), wanted));
}

// A raw participant that speaks the dialect byte by byte as our client does.
struct DialectPeer : Participant {
  using Participant::Participant;

  // Connects, asks for the dialect and answers the offer; true when the offer came right
  // behind "DATA?" and the own introduction followed in a frame.
  bool LogIn(uint16_t port) {
    if (!peer.Connect(port) || peer.TakeThrough(kDataRequest) != kDataRequest) return false;
    peer.Send(DialectLoginReplyMessage(name, colour, hostName, address));
    const std::string got = peer.Take(kDialectOffer.size());
    if (!got.starts_with(kDialectOffer)) return false;
    seen = got.substr(kDialectOffer.size());
    peer.Send(kDialectOffer);
    return WaitUntil([&] { return Count(Frames(), Introduction()) == 1; });
  }
  void Say(std::string_view message) { peer.Send(FramedMessage(message)); }
  // Every frame received since the offer, in order.
  std::vector<std::string> Frames() {
    seen += peer.Take();
    return Unframe(seen);
  }
  bool WaitForFrame(std::string_view wanted) {
    return WaitUntil([&] { return Count(Frames(), wanted) > 0; });
  }
  std::string seen;
};

class DialectTest : public chat::testing::OpenHostTest {
 protected:
  bool LogInOld(Participant& p) { return chat::testing::LogIn(*host, p, port); }
  bool LogInNew(DialectPeer& p) {
    const int before = host->CountLines("Fertig!");
    return p.LogIn(port) && WaitUntil([&] { return host->CountLines("Fertig!") > before; });
  }
  void HostSays(const std::string& text) {
    host->window.SetChecked(kToAllOption, true);
    host->window.SetText(kInputField, text);
    host->window.PressReturn();
  }
  // Waits until the client's loop has taken the line from its field.
  static void Says(ClientRun& run, const std::string& text) {
    run.Say(text);
    EXPECT_TRUE(WaitUntil([&] { return run.window.Text(client::kInputField).empty(); }));
  }
  bool Lists(ClientRun& run, const std::string& label) {
    const std::vector<std::string> entries = run.Recipients();
    return std::find(entries.begin(), entries.end(), label) != entries.end();
  }
};

TEST_F(DialectTest, OnlyTheAskerIsOfferedAndTheOldPeerSeesTheOldBytes) {
  Participant olga("Olga", 65280, "10.0.0.9");
  ASSERT_TRUE(LogInOld(olga));
  DialectPeer dora("Dora", 255, "10.0.0.4");
  ASSERT_TRUE(LogInNew(dora));
  // Olga hears of Dora in the old bytes; Dora of Olga in a frame, without the old pause.
  EXPECT_TRUE(olga.peer.WaitFor(dora.Introduction()));
  EXPECT_EQ(Count(dora.Frames(), olga.Introduction()), 1);

  // A "|" in a line between our programs stays; to the old peer it is a broken bar.
  dora.Say("MESSAGE|a|b");
  EXPECT_TRUE(dora.WaitForFrame("COLOR|255|Dora: a|b"));
  EXPECT_TRUE(
      olga.peer.WaitFor("COLOR|255|Dora: a\xA6"
                        "b"));
  // Dora hears once, not per line, that some see her text changed.
  dora.Say("MESSAGE|c|d");
  EXPECT_TRUE(
      olga.peer.WaitFor("COLOR|255|Dora: c\xA6"
                        "d"));
  olga.peer.Send("MESSAGE|hallo");
  EXPECT_TRUE(dora.WaitForFrame("COLOR|65280|Olga: hallo"));
  EXPECT_EQ(Count(dora.Frames(), ColorMessage(kGreyNote, ChangedTextNote())), 1);
  EXPECT_EQ(olga.peer.Received().find(Cp1252FromUtf8(ChangedTextNote())), std::string::npos);
  EXPECT_TRUE(olga.peer.WaitFor("COLOR|65280|Olga: hallo"));
  const std::string old = olga.peer.Received();
  EXPECT_EQ(old.find(kDialectMark), std::string::npos) << old;
  EXPECT_EQ(old.find('\0'), std::string::npos) << "no frame header reached the old peer";
}

TEST_F(DialectTest, MixedRoomEveryLineWholeInOrderOnceInEveryPair) {
  ClientRun& anna = Joined("Anna", 255, 1);
  ClientRun& bob = Joined("Bob", 65280, 2);
  Participant olga("Olga", 16711680, "10.0.0.9");
  ASSERT_TRUE(LogInOld(olga));
  DialectPeer dora("Dora", 8388736, "10.0.0.4");
  ASSERT_TRUE(LogInNew(dora));
  ASSERT_TRUE(WaitUntil([&] { return anna.Recipients().size() == 4; }));
  ASSERT_TRUE(WaitUntil([&] { return bob.Recipients().size() == 4; }));

  const struct {
    std::string name;
    ColourNumber colour;
  } kWriters[] = {{"Anna", 255}, {"Bob", 65280}, {"Olga", 16711680}, {"Dora", 8388736}};
  constexpr int kLines = 5;
  for (int i = 0; i < kLines; ++i) {
    const std::string n = std::to_string(i);
    Says(anna, "a" + n + std::string(600, 'a'));
    Says(bob, "b" + n);
    olga.peer.Send("MESSAGE|o" + n);
    dora.Say("MESSAGE|d" + n + std::string(3000, 'd'));
  }
  // Every reader, in what it got, finds each writer's lines once each, in the order written.
  const auto line = [&](std::size_t writer, int i) {
    const std::string n = std::to_string(i);
    const std::string texts[] = {"a" + n + std::string(600, 'a'), "b" + n, "o" + n,
                                 "d" + n + std::string(3000, 'd')};
    return kWriters[writer].name + ": " + texts[writer];
  };
  // The writers are not in step with each other: each one's last line is waited for.
  for (std::size_t w = 0; w < std::size(kWriters); ++w) {
    const std::string last = line(w, kLines - 1);
    ASSERT_TRUE(WaitUntil([&] { return anna.CountLines(last) == 1; })) << last.substr(0, 12);
    ASSERT_TRUE(WaitUntil([&] { return bob.CountLines(last) == 1; })) << last.substr(0, 12);
    ASSERT_TRUE(dora.WaitForFrame(ColorMessage(kWriters[w].colour, last)));
    ASSERT_TRUE(olga.peer.WaitFor(ColorMessage(kWriters[w].colour, last)));
  }
  const std::vector<std::string> doraGot = dora.Frames();
  const std::string olgaGot = olga.peer.Received();
  for (std::size_t w = 0; w < std::size(kWriters); ++w) {
    for (ClientRun* run : {&anna, &bob}) {
      std::size_t previous = 0;
      const std::vector<client::testing::Line> lines = run->Lines();
      for (int i = 0; i < kLines; ++i) {
        EXPECT_EQ(run->CountLines(line(w, i)), 1) << line(w, i).substr(0, 12);
        std::size_t at = 0;
        while (at < lines.size() && lines[at].text != line(w, i)) ++at;
        EXPECT_GT(at + 1, previous) << "in order: " << line(w, i).substr(0, 12);
        previous = at + 1;
      }
    }
    std::size_t oldAt = 0;
    std::size_t framedAt = 0;
    for (int i = 0; i < kLines; ++i) {
      const std::string message = ColorMessage(kWriters[w].colour, line(w, i));
      EXPECT_EQ(Count(doraGot, message), 1) << message.substr(0, 20);
      const auto found = std::find(doraGot.begin() + static_cast<std::ptrdiff_t>(framedAt),
                                   doraGot.end(), message);
      EXPECT_NE(found, doraGot.end()) << "in order: " << message.substr(0, 20);
      framedAt = static_cast<std::size_t>(found - doraGot.begin());
      const std::size_t next = olgaGot.find(message, oldAt);
      ASSERT_NE(next, std::string::npos) << "in order: " << message.substr(0, 20);
      EXPECT_EQ(olgaGot.find(message, next + message.size()), std::string::npos) << "once";
      oldAt = next + message.size();
    }
  }
}

TEST_F(DialectTest, LongLinesArriveWholeWhateverThePauses) {
  ClientRun& anna = Joined("Anna", 255, 1);
  DialectPeer dora("Dora", 8388736, "10.0.0.4");
  ASSERT_TRUE(LogInNew(dora));
  DialectPeer eve("Eve", 100, "10.0.0.5");
  ASSERT_TRUE(LogInNew(eve));

  // 10 KB written in two parts 300 ms apart: far beyond any quiet time of the old wire.
  const std::string tenK = std::string(10 * 1024, 'x');
  const std::string frame = FramedMessage("MESSAGE|" + tenK);
  dora.peer.Send(std::string_view(frame).substr(0, 1448));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  dora.peer.Send(std::string_view(frame).substr(1448));
  EXPECT_TRUE(anna.WaitForLine({"Dora: " + tenK, 8388736, true}));
  EXPECT_EQ(anna.CountLines("Dora: " + tenK.substr(0, 1448 - 14)), 0) << "nothing cut";

  // 300 KB to a reader that does not read for a while (a typed line is at most 32 KB).
  const std::string big = std::string(300 * 1000, 'y');
  dora.Say("MESSAGE|" + big);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(eve.WaitForFrame(ColorMessage(8388736, "Dora: " + big)));
  EXPECT_TRUE(anna.WaitForLine({"Dora: " + big, 8388736, true}));
}

TEST_F(DialectTest, DeparturesAndTheOperatorReachOurClientsAsEvents) {
  ClientRun& anna = Joined("Anna", 255, 1);
  ClientRun& bob = Joined("Bob", 65280, 2);
  DialectPeer dora("Dora", 8388736, "10.0.0.4");
  ASSERT_TRUE(LogInNew(dora));
  Participant olga("Olga", 16711680, "10.0.0.9");
  ASSERT_TRUE(LogInOld(olga));
  ASSERT_TRUE(
      WaitUntil([&] { return Lists(anna, "Dora - 10.0.0.4") && Lists(anna, "Bob - 10.0.0.2"); }));

  // Left.
  bob.window.Click(client::kJoinButton);
  EXPECT_TRUE(dora.WaitForFrame(LeftEvent("Bob")));
  EXPECT_TRUE(WaitUntil([&] { return !Lists(anna, "Bob - 10.0.0.2"); }));
  // Lost.
  dora.peer.Reset();
  EXPECT_TRUE(WaitUntil([&] { return !Lists(anna, "Dora - 10.0.0.4"); }));
  // Kicked: Olga, the old peer, goes; Anna hears of it as an event.
  const std::vector<std::string> listed = host->Entries(kClientListBox);
  const auto olgaAt = std::find(listed.begin(), listed.end(), olga.Label());
  ASSERT_NE(olgaAt, listed.end());
  host->window.SelectEntry(kClientListBox, static_cast<int>(olgaAt - listed.begin()));
  host->window.Click(kKickButton);
  EXPECT_TRUE(WaitUntil([&] { return !Lists(anna, olga.Label()); }));
  EXPECT_TRUE(anna.WaitForLine({KickedNotice("Olga"), kNoticeColour, true}));

  // The operator's line carries its mark on the dialect; the old wire keeps its colour.
  Participant otto("Otto", 1, "10.0.0.8");
  ASSERT_TRUE(LogInOld(otto));
  DialectPeer dana("Dana", 2, "10.0.0.6");
  ASSERT_TRUE(LogInNew(dana));
  HostSays("Hallo");
  EXPECT_TRUE(dana.WaitForFrame(OperatorMessage("Host: Hallo")));
  EXPECT_TRUE(otto.peer.WaitFor(ColorMessage(kHostColour, "Host: Hallo")));
  EXPECT_TRUE(anna.WaitForLine({"Host: Hallo", kHostColour, true, "Host"}));
}

TEST_F(DialectTest, AnOldPeerGetsTheNearestLettersOfUnicodeText) {
  Participant olga("Olga", 65280, "10.0.0.9");
  ASSERT_TRUE(LogInOld(olga));
  DialectPeer dora("Dora", 255, "10.0.0.4");
  ASSERT_TRUE(LogInNew(dora));
  dora.Say(
      "MESSAGE|\xC5\x81\xC3\xB3"
      "d\xC5\xBA \xF0\x9F\x98\x80 \xE4\xBD\xA0\xE5\xA5\xBD \xE2\x80\x93 "
      "\xE2\x80\x9Eja\xE2\x80\x9C");  // Łódź 😀 你好 – „ja“
  EXPECT_TRUE(
      olga.peer.WaitFor("COLOR|255|Dora: L\xF3"
                        "dz ? ?? \x96 \x84ja\x93"));
}

// Two of our clients through our host: names and lines in any script arrive as they were
// written; the old peer beside them gets the nearest letters and can still address them.
TEST_F(DialectTest, UnicodeStaysWholeBetweenOurProgramsAndAnOldPeerKnowsItsNearestLetters) {
  const std::string text = "Łódź 😀 你好 – „ja“";
  Participant olga("Olga", 16711680, "10.0.0.9");
  ASSERT_TRUE(LogInOld(olga));
  ClientRun& lukasz = Joined("Łukasz", 255, 1);
  ClientRun& mei = Joined("美玲", 65280, 2);
  EXPECT_TRUE(olga.peer.WaitFor("BOOT|CLIENT_NEW|Lukasz|10.0.0.1|255"));
  EXPECT_TRUE(olga.peer.WaitFor("BOOT|CLIENT_NEW|??|10.0.0.2|65280"));
  EXPECT_TRUE(WaitUntil([&] { return Lists(mei, "Łukasz - 10.0.0.1"); }));

  Says(lukasz, text);
  const std::string line = "Łukasz: " + text;
  EXPECT_TRUE(mei.WaitForLine({line, 255, true}));
  EXPECT_TRUE(lukasz.WaitForLine({line, 255, true}));
  EXPECT_TRUE(host->WaitForLine(line));
  EXPECT_TRUE(
      olga.peer.WaitFor("COLOR|255|Lukasz: L\xF3"
                        "dz ? ?? \x96 \x84ja\x93"));
  // The writer hears once that the old peer sees it changed; a second line adds nothing.
  Says(lukasz, "你好");
  EXPECT_TRUE(mei.WaitForLine({"Łukasz: 你好", 255, true}));
  EXPECT_EQ(lukasz.CountLines(ChangedTextNote()), 1);

  // The old peer writes to the names as its wire showed them.
  olga.peer.Send("MESSAGE_PERSONAL|Lukasz - 10.0.0.1|gr\xFC\xDF dich");
  EXPECT_TRUE(lukasz.WaitForLine({"Olga-Personal: grüß dich", 16711680, true}));
  olga.peer.Send("MESSAGE_PERSONAL|?? - 10.0.0.2|hi");
  EXPECT_TRUE(mei.WaitForLine({"Olga-Personal: hi", 16711680, true}));
  // A name that an old peer could not tell from one present is taken.
  Participant twin("Lukasz", 1, "10.0.0.7");
  ASSERT_TRUE(twin.peer.Connect(port));
  ASSERT_EQ(twin.peer.TakeThrough(kDataRequest), kDataRequest);
  twin.peer.Send(twin.Reply());
  EXPECT_TRUE(twin.peer.WaitFor(ClientDoubleMessage("Lukasz")));
}

// Presses Join on the client with `name` and colour 255 and asks for the login; true once
// the fake host has read the login reply `reply`.
bool JoinFake(FakeHost& fake, ClientRun& run, const std::string& name, const std::string& reply) {
  run.Start();
  run.window.SetText(client::kPortField, std::to_string(fake.port()));
  run.window.QueueName(name);
  run.window.QueueColour(255);
  run.window.Click(client::kJoinButton);
  if (!fake.Accept()) return false;
  fake.Send(kDataRequest);
  return fake.TakeThrough(reply) == reply;
}

// Our client facing a host of either kind.
TEST(DialectClientTest, AnOldHostHearsTheOldWireAndOursGetsFrames) {
  for (const bool offers : {false, true}) {
    FakeHost fake;
    ClientRun anna(1);
    ASSERT_TRUE(JoinFake(fake, anna, "Anna", "Anna|255|pc1|10.0.0.1|" + std::string(kDialectMark)))
        << offers;
    if (offers) {
      fake.Send(std::string(kDialectOffer) + FramedMessage("COLOR|255|Bob: x|y") +
                FramedMessage("OPERATOR|Host: hi"));
      EXPECT_TRUE(anna.WaitForLine({"Bob: x|y", 255, true}));
      EXPECT_TRUE(anna.WaitForLine({"Host: hi", kHostColour, true, "Host"}));
      EXPECT_EQ(fake.TakeThrough(kDialectOffer), kDialectOffer) << "answered";
    } else {
      fake.Send("COLOR|255|Bob: x");
      EXPECT_TRUE(anna.WaitForLine({"Bob: x", 255, true}));
    }
    anna.Say(offers ? "a|b" : "ab");
    if (offers) {
      EXPECT_TRUE(fake.WaitFor(FramedMessage("MESSAGE|a|b")));
    } else {
      EXPECT_TRUE(fake.WaitFor("MESSAGE|ab"));
      EXPECT_EQ(fake.Take(), "MESSAGE|ab") << "the old bytes, nothing around them";
    }
    anna.Stop();
  }
}

// Facing an old host our client speaks its Windows-1252 both ways, and its user hears once
// that some characters go out changed.
TEST(DialectClientTest, AnOldHostGetsTheNearestLettersAndTheUserIsToldOnce) {
  FakeHost fake;
  ClientRun lukasz(1);
  ASSERT_TRUE(JoinFake(fake, lukasz, "Łukasz",
                       "Lukasz|255|pc1|10.0.0.1|" + std::string(kDialectMark) + "|Łukasz"));
  // The old host knows the name as its wire carries it: that is this client itself.
  fake.Send("BOOT|CLIENT_NEW|Lukasz|10.0.0.1|255");
  fake.Send("COLOR|65280|J\xF6rg: gr\xFC\xDF \x80");
  EXPECT_TRUE(lukasz.WaitForLine({"Jörg: grüß €", 65280, true}));
  const std::vector<std::string> recipients = lukasz.Recipients();
  EXPECT_EQ(std::count(recipients.begin(), recipients.end(), "Lukasz - 10.0.0.1"), 0)
      << "not its own addressee";
  EXPECT_EQ(lukasz.CountLines("Lukasz - 10.0.0.1 ist beigetreten!"), 0);

  lukasz.Say("Łódź 😀");
  EXPECT_TRUE(
      fake.WaitFor("MESSAGE|L\xF3"
                   "dz ?"));
  lukasz.Say("ż");
  EXPECT_TRUE(fake.WaitFor("MESSAGE|z"));
  EXPECT_EQ(lukasz.CountLines(ChangedTextNote()), 1);
  EXPECT_TRUE(lukasz.HasLine({ChangedTextNote(), kGreyNote, true}));
  lukasz.Stop();
}

}  // namespace
}  // namespace chat
