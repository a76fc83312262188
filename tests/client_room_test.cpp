// Who the client counts as here: arrivals and departures as the host tells them, the members
// list and the "An" list that follow them, the old wire's list that only grows, and the
// operator's lines with their mark.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/client_window.h"
#include "client/room.h"
#include "core/protocol.h"
#include "support/stepped_client.h"

namespace chat::client {
namespace {

using testing::Line;
using testing::SteppedClient;
using Labels = std::vector<std::string>;

// One thing the host says: '+' someone is here (as its join notice), '-' someone went.
struct Told {
  char what;
  const char* name;
  const char* address = "";
};

void Tell(SteppedClient& bench, const Told& told) {
  if (told.what == '+') {
    bench.Deliver(std::string("BOOT|CLIENT_NEW|") + told.name + "|" + told.address + "|65280");
  } else {
    NoteDeparted(bench.state, told.name);
  }
}

Labels MembersShown(const SteppedClient& bench) {
  return bench.window.Control(kMembersList)->entries;
}

TEST(ClientRoomTest, MembersAndAddresseesFollowWhatTheHostTells) {
  static const struct {
    const char* name;
    std::vector<Told> told;
    Labels members;     // the members list, in the order they came
    Labels addressees;  // the "An" list after "Host"
    int joinLines;      // "... ist beigetreten!" lines
  } kCases[] = {
      {"present", {{'+', "Bob", "10.0.0.2"}}, {"Bob - 10.0.0.2"}, {"Bob - 10.0.0.2"}, 1},
      {"oneself: a member, no addressee, no line",
       {{'+', "Anna", "10.0.0.7"}},
       {"Anna - 10.0.0.7"},
       {},
       0},
      {"departed",
       {{'+', "Bob", "10.0.0.2"}, {'+', "Cleo", "10.0.0.3"}, {'-', "Bob"}},
       {"Cleo - 10.0.0.3"},
       {"Cleo - 10.0.0.3"},
       2},
      {"departed and back",
       {{'+', "Bob", "10.0.0.2"}, {'-', "Bob"}, {'+', "Bob", "10.0.0.5"}},
       {"Bob - 10.0.0.5"},
       {"Bob - 10.0.0.5"},
       2},
      {"departed unknown",
       {{'+', "Bob", "10.0.0.2"}, {'-', "Zoe"}},
       {"Bob - 10.0.0.2"},
       {"Bob - 10.0.0.2"},
       1},
      {"departed, the name in another case",
       {{'+', "Bob", "10.0.0.2"}, {'-', "bob"}},
       {"Bob - 10.0.0.2"},
       {"Bob - 10.0.0.2"},
       1},
      // A host that tells no departures (the old wire) may announce one twice: listed twice.
      {"same name twice, no departure ever told",
       {{'+', "Bob", "10.0.0.2"}, {'+', "Bob", "10.0.0.2"}},
       {"Bob - 10.0.0.2"},
       {"Bob - 10.0.0.2", "Bob - 10.0.0.2"},
       2},
      {"same name twice once departures are told",
       {{'+', "Bob", "10.0.0.2"}, {'-', "Zoe"}, {'+', "Bob", "10.0.0.9"}},
       {"Bob - 10.0.0.9"},
       {"Bob - 10.0.0.9"},
       2},
      {"a departure drops the doubles an old announcement left",
       {{'+', "Bob", "10.0.0.2"},
        {'+', "Bob", "10.0.0.2"},
        {'+', "Cleo", "10.0.0.3"},
        {'-', "Cleo"}},
       {"Bob - 10.0.0.2"},
       {"Bob - 10.0.0.2"},
       3},
  };
  for (const auto& c : kCases) {
    SteppedClient bench;
    bench.Start();
    ASSERT_TRUE(bench.JoinAs("Anna", 255)) << c.name;
    const std::size_t before = bench.Lines().size();
    for (const Told& told : c.told) Tell(bench, told);
    Labels members;
    for (const Member& m : bench.state.members) members.push_back(PeerLabel(m.name, m.address));
    EXPECT_EQ(members, c.members) << c.name;
    EXPECT_EQ(MembersShown(bench), c.members) << c.name;
    EXPECT_EQ(bench.state.peers, c.addressees) << c.name;
    Labels recipients = {"Host"};
    recipients.insert(recipients.end(), c.addressees.begin(), c.addressees.end());
    EXPECT_EQ(bench.Recipients(), recipients) << c.name;
    int joinLines = 0;
    for (const Line& line : bench.LinesFrom(before)) {
      joinLines += line.text.ends_with(" ist beigetreten!") ? 1 : 0;
    }
    EXPECT_EQ(joinLines, c.joinLines) << c.name << ": a departure logs nothing itself";
  }
}

TEST(ClientRoomTest, AMemberKeepsTheColourAndAddressItWasLastAnnouncedWith) {
  SteppedClient bench;
  bench.Start();
  ASSERT_TRUE(bench.JoinAs("Anna", 255));
  NotePresent(bench.state, "Bob", "10.0.0.2", 65280);
  NotePresent(bench.state, "Cleo", "10.0.0.3", 16711680);
  NotePresent(bench.state, "Bob", "10.0.0.4", 255);
  EXPECT_EQ(bench.state.members,
            (std::vector<Member>{{"Bob", "10.0.0.4", 255}, {"Cleo", "10.0.0.3", 16711680}}));
  EXPECT_EQ(MembersShown(bench), (Labels{"Bob - 10.0.0.4", "Cleo - 10.0.0.3"}));
}

// What the old wire shows of a departure is a line of text: the list only grows, as ever.
TEST(ClientRoomTest, OnTheOldWireTheAddresseesOnlyGrow) {
  SteppedClient bench;
  bench.Start();
  ASSERT_TRUE(bench.JoinAs("Anna", 255));
  bench.Deliver("BOOT|CLIENT_NEW|Bob|10.0.0.2|65280");
  bench.Deliver("COLOR|200|Bob hat den Chat verlassen!");
  bench.Deliver("BOOT|CLIENT_NEW|Cleo|10.0.0.3|255");
  EXPECT_EQ(bench.Recipients(), (Labels{"Host", "Bob - 10.0.0.2", "Cleo - 10.0.0.3"}));
  // Left and back: the members start anew, the addressees stay and grow on.
  bench.Deliver("BOOT|SERVER_CLOSE");
  EXPECT_TRUE(bench.state.members.empty());
  EXPECT_EQ(MembersShown(bench), Labels{});
  EXPECT_EQ(bench.Recipients().size(), 3u);
  ASSERT_TRUE(bench.JoinAs("Anna", 255));
  bench.Deliver("BOOT|CLIENT_NEW|Cleo|10.0.0.3|255");
  EXPECT_EQ(bench.Recipients(),
            (Labels{"Host", "Bob - 10.0.0.2", "Cleo - 10.0.0.3", "Cleo - 10.0.0.3"}));
  EXPECT_EQ(MembersShown(bench), Labels{"Cleo - 10.0.0.3"});
}

// A host that tells departures brings the whole room again at the next join: nobody from
// before stays listed, nobody twice.
TEST(ClientRoomTest, AHostThatTellsDeparturesListsTheRoomAnewAfterARejoin) {
  SteppedClient bench;
  bench.Start();
  ASSERT_TRUE(bench.JoinAs("Anna", 255));
  NotePresent(bench.state, "Bob", "10.0.0.2", 65280);
  NotePresent(bench.state, "Cleo", "10.0.0.3", 255);
  NoteDeparted(bench.state, "Cleo");
  bench.Deliver("BOOT|SERVER_CLOSE");
  EXPECT_EQ(bench.Recipients(), Labels{"Host"});
  ASSERT_TRUE(bench.JoinAs("Anna", 255));
  NotePresent(bench.state, "Bob", "10.0.0.2", 65280);
  EXPECT_EQ(bench.Recipients(), (Labels{"Host", "Bob - 10.0.0.2"}));
  EXPECT_EQ(MembersShown(bench), Labels{"Bob - 10.0.0.2"});
}

// After a host that told departures, an old host's list grows again as the old wire's does.
TEST(ClientRoomTest, AnOldHostAfterOneThatToldDeparturesListsAsEver) {
  SteppedClient bench;
  bench.Start();
  ASSERT_TRUE(bench.JoinAs("Anna", 255));
  NotePresent(bench.state, "Bob", "10.0.0.2", 65280);
  NoteDeparted(bench.state, "Zoe");
  bench.Deliver("BOOT|SERVER_CLOSE");
  ASSERT_TRUE(bench.JoinAs("Anna", 255));
  bench.Deliver("BOOT|CLIENT_NEW|Bob|10.0.0.2|65280");
  bench.Deliver("BOOT|CLIENT_NEW|Bob|10.0.0.2|65280");
  EXPECT_EQ(bench.Recipients(), (Labels{"Host", "Bob - 10.0.0.2", "Bob - 10.0.0.2"}));
}

TEST(ClientRoomTest, ADepartureKeepsTheChosenAddresseeWhileItIsStillHere) {
  static const struct {
    const char* name;
    int chosen;        // index in the "An" list before
    const char* gone;  // who leaves
    int chosenAfter;   // -1: none chosen
  } kCases[] = {
      {"another leaves", 2, "Bob", 1},
      {"the chosen leaves", 1, "Bob", -1},
      {"Host chosen", 0, "Bob", 0},
      {"nobody known leaves", 2, "Zoe", 2},
  };
  for (const auto& c : kCases) {
    SteppedClient bench;
    bench.Start();
    ASSERT_TRUE(bench.JoinAs("Anna", 255)) << c.name;
    NotePresent(bench.state, "Bob", "10.0.0.2", 65280);
    NotePresent(bench.state, "Cleo", "10.0.0.3", 255);
    bench.window.SelectEntry(kRecipientCombo, c.chosen);
    NoteDeparted(bench.state, c.gone);
    EXPECT_EQ(bench.SelectedRecipient(), c.chosenAfter) << c.name;
  }
}

TEST(ClientRoomTest, OperatorLinesAreMarkedAndSaidToBeTheOperators) {
  static const struct {
    const char* name;
    const char* text;
    Line logged;
    const char* spoken;
  } kCases[] = {
      {"to all",
       "Host: hallo",
       {"Host: hallo", kHostColour, true, "Host"},
       "Betreiber: Host: hallo"},
      {"personal",
       "Host-Personal: psst",
       {"Host-Personal: psst", kHostColour, true, "Host"},
       "Betreiber: Host-Personal: psst"},
      {"a line break stays one line",
       "Host: a\nb",
       {"Host: a¶"
        "b",
        kHostColour, true, "Host"},
       "Betreiber: Host: a\nb"},
      {"without the name",
       "hallo",
       {"Host: hallo", kHostColour, true, "Host"},
       "Betreiber: Host: hallo"},
  };
  for (const auto& c : kCases) {
    SteppedClient bench;
    bench.Start();
    ASSERT_TRUE(bench.JoinAs("Anna", 255)) << c.name;
    const std::size_t before = bench.Lines().size();
    LogOperatorLine(bench.state, c.text);
    EXPECT_EQ(bench.LinesFrom(before), std::vector<Line>{c.logged}) << c.name;
    EXPECT_EQ(bench.window.State().attentionRequests, 1) << c.name;
    EXPECT_EQ(bench.window.State().announcements, std::vector<std::string>{c.spoken}) << c.name;
  }
}

// The same text from a participant's line is drawn without the mark, and an unticked
// "Vorlesen" keeps the reader quiet.
TEST(ClientRoomTest, OnlyTheOperatorsLinesCarryTheMark) {
  SteppedClient bench;
  bench.Start();
  ASSERT_TRUE(bench.JoinAs("Anna", 255));
  bench.window.SetChecked(kReadAloudBox, false);
  const std::size_t before = bench.Lines().size();
  bench.Deliver("COLOR|1362160|Host: hallo");
  LogOperatorLine(bench.state, "Host: hallo");
  EXPECT_EQ(bench.LinesFrom(before),
            (std::vector<Line>{{"Host: hallo", kHostColour, true},
                               {"Host: hallo", kHostColour, true, "Host"}}));
  EXPECT_TRUE(bench.window.State().announcements.empty());
}

}  // namespace
}  // namespace chat::client
