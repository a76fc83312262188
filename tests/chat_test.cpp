// The chat between both programs: a real host and several real clients, each running its
// own loop in its own thread on a headless window, over loopback TCP, driven by their users'
// clicks, keys and dialog answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/host_window.h"
#include "support/client_run.h"
#include "support/host_run.h"
#include "support/open_host_test.h"

namespace chat {
namespace {

using chat::testing::HostRun;
using chat::testing::WaitUntil;
using client::testing::ClientRun;
using client::testing::Line;

constexpr ColourNumber kRed = 255;
constexpr ColourNumber kGreen = 65280;
constexpr ColourNumber kBlue = 16711680;
constexpr ColourNumber kNotice = 200;

class ChatTest : public chat::testing::OpenHostTest {
 protected:
  // Anna, Bob and Cleo, each listing the two others, their logins ended on the host too: a
  // newcomer hears its introduction a moment before the host writes "Fertig!".
  void JoinThree() {
    Joined("Anna", kRed, 1);
    Joined("Bob", kGreen, 2);
    Joined("Cleo", kBlue, 3);
    for (auto& run : clients) {
      ASSERT_TRUE(WaitUntil([&] { return run->Recipients().size() == 3; }));
    }
    ASSERT_TRUE(WaitUntil([&] { return host->CountLines("Fertig!") == 3; }));
  }
  ClientRun& Anna() { return *clients[0]; }
  ClientRun& Bob() { return *clients[1]; }
  ClientRun& Cleo() { return *clients[2]; }

  // The host operator's line from its input field, to all or to the participant at `index`
  // of its recipients.
  void HostSays(const std::string& text, int index = -1) {
    host->window.SetChecked(index < 0 ? kToAllOption : kToOneOption, true);
    if (index >= 0) host->window.SelectEntry(kRecipientCombo, index);
    host->window.SetText(kInputField, text);
    host->window.PressReturn();
  }

  // Every log's lines from now on, as the positions to read them from: the host's first.
  std::vector<std::size_t> LogEnds() {
    std::vector<std::size_t> ends = {host->Lines().size()};
    for (auto& run : clients) ends.push_back(run->Lines().size());
    return ends;
  }
  std::vector<Line> LinesOfLog(std::size_t log, std::size_t from) {
    std::vector<Line> lines = log == 0 ? host->Lines() : clients[log - 1]->Lines();
    lines.erase(lines.begin(),
                lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())));
    // Whether the operator's name is marked depends on the wire; the room tests check it.
    for (Line& line : lines) line.operatorName.clear();
    return lines;
  }

  // Waits until every log holds as many new lines as `expected` has, then asserts that each
  // new line is exactly one of them: none joined to another, none cut, none missing or twice,
  // and every writer's lines in the order written.
  void ExpectEveryLineOnceInEveryLog(const std::vector<std::size_t>& from,
                                     const std::vector<Line>& expected) {
    WaitUntil([&] {
      for (std::size_t log = 0; log < from.size(); ++log) {
        if (LinesOfLog(log, from[log]).size() < expected.size()) return false;
      }
      return true;
    });
    host->Settle();
    for (auto& run : clients) run->Settle();
    for (std::size_t log = 0; log < from.size(); ++log) {
      const std::vector<Line> got = LinesOfLog(log, from[log]);
      const std::string who = log == 0 ? "the host's log" : "client " + std::to_string(log);
      std::map<std::string, int> seen;
      for (const Line& line : got) {
        EXPECT_TRUE(std::find(expected.begin(), expected.end(), line) != expected.end())
            << who << " shows a line nobody wrote: " << ::testing::PrintToString(line);
        ++seen[line.text];
      }
      for (const Line& line : expected) {
        EXPECT_EQ(seen[line.text], 1) << who << ": " << line.text;
      }
      EXPECT_EQ(got.size(), expected.size()) << who;
      // A writer's lines keep their order: each text ends in its round number.
      std::map<ColourNumber, std::vector<std::string>> byWriter, wantedByWriter;
      for (const Line& line : got) byWriter[line.colour].push_back(line.text);
      for (const Line& line : expected) wantedByWriter[line.colour].push_back(line.text);
      EXPECT_EQ(byWriter, wantedByWriter) << who;
    }
  }
};

TEST_F(ChatTest, EveryNewcomerIsIntroducedToEverybody) {
  JoinThree();
  EXPECT_EQ(Anna().Recipients(),
            std::vector<std::string>({"Host", "Bob - 10.0.0.2", "Cleo - 10.0.0.3"}));
  EXPECT_EQ(Bob().Recipients(),
            std::vector<std::string>({"Host", "Anna - 10.0.0.1", "Cleo - 10.0.0.3"}));
  EXPECT_EQ(Cleo().Recipients(),
            std::vector<std::string>({"Host", "Anna - 10.0.0.1", "Bob - 10.0.0.2"}));
  EXPECT_TRUE(Anna().HasLine({"Bob - 10.0.0.2 ist beigetreten!", kGreen, true}));
  EXPECT_TRUE(Anna().HasLine({"Cleo - 10.0.0.3 ist beigetreten!", kBlue, true}));
  EXPECT_TRUE(Cleo().HasLine({"Anna - 10.0.0.1 ist beigetreten!", kRed, true}));
  EXPECT_EQ(Anna().CountLines("Anna - 10.0.0.1 ist beigetreten!"), 0) << "not about oneself";
  // The host lists the newcomer once its handshake has ended, which may be a moment after
  // the newcomer has its introductions.
  const std::vector<std::string> listed = {"Anna - 10.0.0.1", "Bob - 10.0.0.2", "Cleo - 10.0.0.3"};
  WaitUntil([&] { return host->Entries(kClientListBox) == listed; });
  EXPECT_EQ(host->Entries(kClientListBox), listed);
}

TEST_F(ChatTest, PublicLinesReachEverybodyInTheWritersColour) {
  JoinThree();
  Bob().Say("hallo zusammen");
  for (auto& run : clients) {
    EXPECT_TRUE(run->WaitForLine({"Bob: hallo zusammen", kGreen, true}));
  }
  EXPECT_TRUE(host->WaitForLine("Bob: hallo zusammen"));
  EXPECT_EQ(Bob().window.Text(client::kInputField), "");

  HostSays("Willkommen");
  // Between our programs the operator's line carries the mark.
  for (auto& run : clients) {
    EXPECT_TRUE(run->WaitForLine({"Host: Willkommen", kHostColour, true, "Host"}));
  }
}

TEST_F(ChatTest, PersonalLinesReachTheAddresseeAlone) {
  JoinThree();
  ASSERT_TRUE(Anna().SayTo("Bob - 10.0.0.2", "psst"));
  EXPECT_TRUE(Bob().WaitForLine({"Anna-Personal: psst", kRed, true}));
  EXPECT_TRUE(Anna().WaitForLine({"Anna->Bob: psst", kRed, true}));

  ASSERT_TRUE(Cleo().SayTo("Host", "chef?"));
  EXPECT_TRUE(Cleo().WaitForLine({"Cleo->Host: chef?", kBlue, true}));

  HostSays("nur du", 0);  // Anna, first in the host's list
  EXPECT_TRUE(Anna().WaitForLine({"Host-Personal: nur du", kHostColour, true, "Host"}));

  // A public line sent last has reached everybody after all of the above.
  Anna().Say("ende");
  for (auto& run : clients) ASSERT_TRUE(run->WaitForLine({"Anna: ende", kRed, true}));
  for (const char* line :
       {"Anna-Personal: psst", "Anna->Bob: psst", "Cleo->Host: chef?", "Host-Personal: nur du"}) {
    int seen = 0;
    for (auto& run : clients) seen += run->CountLines(line);
    EXPECT_EQ(seen, 1) << line;
  }
}

TEST_F(ChatTest, ATakenNameIsRefusedAndForgotten) {
  Joined("Anna", kRed, 1);
  ClientRun& second = Joined("Anna", kGreen, 2);  // the join itself succeeds first
  EXPECT_TRUE(second.WaitForLine(
      {"Der Name Anna existiert schon! Anmeldung fehlgeschlagen!", kNotice, true}));
  EXPECT_TRUE(WaitUntil([&] { return !second.ShowsJoined(); }));
  EXPECT_EQ(host->Entries(kClientListBox), std::vector<std::string>({"Anna - 10.0.0.1"}));

  // The next box opens empty, and another name gets in.
  EXPECT_TRUE(second.Join(port, "Anna2", kGreen));
  const std::vector<HeadlessDialog> dialogs = second.window.Dialogs();
  ASSERT_EQ(dialogs.size(), 4u);
  EXPECT_EQ(dialogs[2].preset, "");
  EXPECT_TRUE(Anna().WaitForLine({"Anna2 - 10.0.0.2 ist beigetreten!", kGreen, true}));
}

TEST_F(ChatTest, AKickedParticipantLeavesAndTheOthersChatOn) {
  JoinThree();
  host->window.SelectEntry(kClientListBox, 1);  // Bob
  ASSERT_TRUE(host->window.Click(kKickButton));
  EXPECT_TRUE(Bob().WaitForLine(
      {"Du wurdest vom Host gekickt! Bestimmt nich ohne Grund...", kNotice, true}));
  EXPECT_TRUE(WaitUntil([&] { return !Bob().ShowsJoined(); }));

  Anna().Say("weiter");
  EXPECT_TRUE(Cleo().WaitForLine({"Anna: weiter", kRed, true}));
  Bob().Settle();
  EXPECT_EQ(Bob().CountLines("Anna: weiter"), 0);
}

TEST_F(ChatTest, ClosingTheServerSendsEverybodyHome) {
  JoinThree();
  ASSERT_TRUE(host->window.Click(kServerButton));
  for (auto& run : clients) {
    EXPECT_TRUE(run->WaitForLine(
        {"Der Server wurde geschlossen, die Verbindung getrennt!", kNotice, true}));
    EXPECT_TRUE(WaitUntil([&] { return !run->ShowsJoined(); }));
  }
  // The server opens again and takes a participant back.
  ASSERT_TRUE(host->OpenServerOn(port));
  EXPECT_TRUE(Anna().Join(port, "Anna", kRed));
}

TEST_F(ChatTest, ClosingTheHostWindowEndsTheChatForAll) {
  JoinThree();
  host->window.RequestClose();
  EXPECT_EQ(host->Join(), 0);
  for (auto& run : clients) {
    EXPECT_TRUE(run->WaitForLine(
        {"Der Host hat das Programm und damit den Server beendet!", kNotice, true}));
    // Left, and trying to come back: the button stops that.
    EXPECT_TRUE(WaitUntil([&] { return !run->window.IsEnabled(client::kSendButton); }));
  }
}

TEST_F(ChatTest, ClosingAClientWindowTellsTheHost) {
  JoinThree();
  Anna().window.RequestClose();
  EXPECT_EQ(Anna().WaitEnded(), 0);
  EXPECT_TRUE(Anna().HasLine({"Verabschieden...", 56832, true}));
  EXPECT_TRUE(WaitUntil([&] {
    return host->Entries(kClientListBox) ==
           std::vector<std::string>({"Bob - 10.0.0.2", "Cleo - 10.0.0.3"});
  }));
  Bob().Say("wo ist Anna?");
  EXPECT_TRUE(Cleo().WaitForLine({"Bob: wo ist Anna?", kGreen, true}));
}

// Everybody presses Return at once, round after round: the host takes three lines in the
// same pass and every client gets four relayed lines within about one pass of each other.
TEST_F(ChatTest, LinesWrittenInTheSamePassArriveWholeAndApartEverywhere) {
  JoinThree();
  const std::vector<std::size_t> from = LogEnds();
  constexpr int kRounds = 6;
  const std::string writers[] = {"Anna", "Bob", "Cleo"};
  const ColourNumber colours[] = {kRed, kGreen, kBlue};
  std::vector<Line> expected;
  for (int round = 1; round <= kRounds; ++round) {
    const std::string tail = "Runde " + std::to_string(round);
    // Every text first, then the four presses back to back, so they fall into one pass.
    host->window.SetChecked(kToAllOption, true);
    host->window.SetText(kInputField, "vom Host " + tail);
    for (std::size_t i = 0; i < clients.size(); ++i) {
      clients[i]->window.SetChecked(client::kToAllOption, true);
      clients[i]->window.SetText(client::kInputField, writers[i] + " " + tail);
    }
    host->window.PressReturn();
    for (auto& run : clients) run->window.PressReturn();
    expected.push_back({HostPublicLine("vom Host " + tail), kHostColour, true});
    for (std::size_t i = 0; i < clients.size(); ++i) {
      expected.push_back({PublicLine(writers[i], writers[i] + " " + tail), colours[i], true});
    }
    // The next round once every field was sent and emptied.
    ASSERT_TRUE(WaitUntil([&] {
      if (!host->window.Text(kInputField).empty()) return false;
      for (auto& run : clients) {
        if (!run->window.Text(client::kInputField).empty()) return false;
      }
      return true;
    }));
  }
  ExpectEveryLineOnceInEveryLog(from, expected);
}

// One participant presses Return 20 times, 15 ms apart or as soon as the field took the
// next line: it sends in every pass it can.
TEST_F(ChatTest, ManyLinesInQuickSuccessionArriveApartEverywhere) {
  JoinThree();
  const std::vector<std::size_t> from = LogEnds();
  std::vector<Line> expected;
  auto next = std::chrono::steady_clock::now();
  for (int k = 1; k <= 20; ++k) {
    const std::string text = "schnell " + std::to_string(k);
    ASSERT_TRUE(WaitUntil([&] { return Bob().window.Text(client::kInputField).empty(); }));
    std::this_thread::sleep_until(next);
    Bob().Say(text);
    next = std::chrono::steady_clock::now() + std::chrono::milliseconds(15);
    expected.push_back({PublicLine("Bob", text), kGreen, true});
  }
  ExpectEveryLineOnceInEveryLog(from, expected);
}

}  // namespace
}  // namespace chat
