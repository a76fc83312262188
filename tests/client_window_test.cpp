// The client's window on a headless window: title and place, the controls' numbers and
// captions, their start states and the order of creation, the start-up lines, the layout
// rule, the lag banner, and the window events that the client ignores.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "support/stepped_client.h"

namespace chat::client {
namespace {

using testing::Line;
using testing::SteppedClient;

TEST(ClientWindowTest, TitlePlaceAndInnerSize) {
  SteppedClient bench;
  bench.Start();
  const HeadlessWindowState s = bench.window.State();
  EXPECT_TRUE(s.open);
  EXPECT_EQ(s.title, "Chat-Client");
  EXPECT_EQ(s.x, 641);
  EXPECT_EQ(s.y, 0);
  EXPECT_EQ(s.innerWidth, 640);
  EXPECT_EQ(s.innerHeight, 350);
  // The smallest size at which the members list keeps a row above the input row.
  EXPECT_EQ(s.minInnerWidth, 400);
  // At this height the members list is 350 - 322 = 28 high, by the rule that
  // LayoutFollowsEveryResize checks. It is also the opening height, so the user can make the
  // window taller but not lower.
  EXPECT_EQ(s.minInnerHeight, 350);
}

// What the user is shown at start; where each control stands is the window's table alone,
// which the Qt and Win32 suites hold their windows to.
TEST(ClientWindowTest, ControlsNumberedInCreationOrderWithTheirCaptions) {
  static const struct {
    int id;
    const char* text;
  } kCaptions[] = {
      {0, "Join in Server"},
      {kJoinButton, "Join"},
      {kPortField, "6666"},
      {3, "Port-Number:"},
      {kSendButton, "Send"},
      {7, "Sendeoptionen"},
      {kCrazySpeechBox, "Crazy-Speech"},
      {kToAllOption, "An alle"},
      {kToOneOption, "An"},
      {12, "Server-IP:"},
      {kAddressField, "127.0.0.1"},
      {kReadAloudBox, "Vorlesen"},
      {kFoundHosts, ""},
      {kSearchButton, "Suchen"},
      {kMembersBox, "Teilnehmer"},
  };
  HeadlessWindow window;
  OpenClientWindow(window);
  std::vector<int> ids(15);
  std::iota(ids.begin(), ids.end(), 0);
  // These four follow in creation order, not by number: the found hosts' list (16) is made before
  // the search button (15), so sorting the ids would break the comparison.
  ids.insert(ids.end(), {kFoundHosts, kSearchButton, kMembersBox, kMembersList});
  EXPECT_EQ(window.ControlIds(), ids);
  EXPECT_EQ(window.Control(4)->kind, ControlKind::kLog);
  EXPECT_EQ(window.Control(kFoundHosts)->kind, ControlKind::kDropDownList);
  EXPECT_EQ(window.Control(13)->kind, ControlKind::kAddressField);
  EXPECT_EQ(window.Control(kMembersList)->kind, ControlKind::kListBox);
  EXPECT_EQ(window.Shortcuts(), std::vector<int>{0});
  for (const auto& c : kCaptions) EXPECT_EQ(window.Text(c.id), c.text) << c.id;
}

TEST(ClientWindowTest, StatesAreSetRightAfterEachControlAndTheShortcutComesLast) {
  HeadlessWindow window;
  OpenClientWindow(window);
  std::vector<std::string> expected = {"open Chat-Client"};
  // Builds the journal entry by entry. Id 9, for example, yields "create 9", "enable 9 0", "check
  // 9 1": controls 6 and 8 to 11 start disabled, 9 and 14 start ticked, and each state follows its
  // own control at once.
  for (int id = 0; id <= 14; ++id) {
    expected.push_back("create " + std::to_string(id));
    if (id == 6 || (id >= 8 && id <= 11)) expected.push_back("enable " + std::to_string(id) + " 0");
    if (id == 9) expected.push_back("check 9 1");
    if (id == 14) expected.push_back("check 14 1");
  }
  expected.insert(expected.end(),
                  {"create 16", "create 15", "create 20", "create 21", "shortcut 0"});
  // The whole journal is compared, so any further recorded call while the window opens needs an
  // entry above, in its place.
  EXPECT_EQ(window.Journal(), expected);
}

TEST(ClientWindowTest, ControlsAreNamedForScreenReadersAndServerIpFollowsThePort) {
  HeadlessWindow window;
  OpenClientWindow(window);
  static constexpr struct {
    int id;
    std::string_view name;
    // The number of the control that labels this one: 3 is the caption "Port-Number:" and 12 is
    // "Server-IP:". The accessible name leaves out the colon.
    int label;
  } kNamed[] = {
      {kPortField, "Port-Number", 3},       {kAddressField, "Server-IP", 12},
      {kChatLogId, "Chatverlauf", 0},       {kInputField, "Nachricht", 0},
      {kRecipientCombo, "Empfänger", 0}, {kReadAloudBox, "Vorlesen", 0},
      {kMembersList, "Teilnehmer", 0},      {kSearchButton, "Suchen", 0},
      {kFoundHosts, "Gefundene Server", 0},
  };
  for (const auto& named : kNamed) {
    const HeadlessControl control = *window.Control(named.id);
    EXPECT_EQ(control.accessibleName, named.name) << named.id;
    // Only the presence of a description is required; its wording may change freely.
    EXPECT_FALSE(control.accessibleDescription.empty()) << named.id;
    EXPECT_EQ(control.labelId, named.label) << named.id;
  }
  // The tab order runs port, address, search, found hosts. It has to be set explicitly, because
  // the found hosts' list is created before the search button and would otherwise precede it.
  EXPECT_EQ(window.Control(kAddressField)->tabStopAfter, kPortField);
  EXPECT_EQ(window.Control(kSearchButton)->tabStopAfter, kAddressField);
  EXPECT_EQ(window.Control(kFoundHosts)->tabStopAfter, kSearchButton);
}

TEST(ClientWindowTest, NoControlWithoutAWindow) {
  HeadlessWindow window;
  // Must be set before the opening call, which then has to stop without creating controls or
  // registering the shortcut.
  window.failOpen = true;
  OpenClientWindow(window);
  EXPECT_TRUE(window.ControlIds().empty());
  EXPECT_TRUE(window.Shortcuts().empty());
}

TEST(ClientWindowTest, StartUpLinesFontAndBackground) {
  SteppedClient bench;
  bench.Start();
  const HeadlessLog log = bench.window.Log(kChatLogId);
  EXPECT_EQ(log.fontFamily, "Fixedsys");
  EXPECT_EQ(log.fontPoints, 12);
  EXPECT_EQ(log.background, 0);
  const std::vector<Line> expected = {
      {"Program erfolgreich gestartet!", 16777215, false},
      {"Eigene IP-Adresse: 10.0.0.7", 16728319, false},
      {"Hostname: clientbox", 16728319, false},
  };
  // The full log is compared, so starting may add no line beyond these three.
  EXPECT_EQ(bench.Lines(), expected);
  EXPECT_EQ(bench.state.frame.ownAddressText, "10.0.0.7");
  EXPECT_TRUE(bench.window.Dialogs().empty());
}

TEST(ClientWindowTest, FirstPassLaysOutTheLogAndTheInputRow) {
  SteppedClient bench;
  bench.Start();
  const HeadlessControl log = *bench.window.Control(kChatLogId);
  // Start already includes the first layout, so no Pass is needed here. From an inner size of 640
  // by 350 follow 640 - 210 = 430 and 350 - 50 = 300; the input row stands at 350 - 30 = 320 and
  // its field is 640 - 90 = 550 wide.
  EXPECT_EQ(log.width, 430);
  EXPECT_EQ(log.height, 300);
  EXPECT_EQ(bench.window.Control(kSendButton)->y, 320);
  EXPECT_EQ(bench.window.Control(kInputField)->y, 320);
  EXPECT_EQ(bench.window.Control(kInputField)->width, 550);
}

TEST(ClientWindowTest, LayoutFollowsEveryResize) {
  static const struct {
    const char* name;
    int width, height;
  } kCases[] = {
      {"as opened", 640, 350},
      {"maximised", 1920, 1017},
      {"narrow and low", 300, 120},
      {"below the smallest useful size", 100, 40},
  };
  for (const auto& c : kCases) {
    SteppedClient bench;
    bench.Start();
    bench.window.Resize(c.width, c.height);
    // Resize only changes the window's size; the controls are moved in the next pass.
    bench.Pass();
    const HeadlessControl log = *bench.window.Control(kChatLogId);
    const HeadlessControl send = *bench.window.Control(kSendButton);
    const HeadlessControl input = *bench.window.Control(kInputField);
    // Comparing the four numbers as one vector shows the whole rectangle when a case fails.
    EXPECT_EQ(std::vector<int>({log.x, log.y, log.width, log.height}),
              std::vector<int>({200, 10, c.width - 210, c.height - 50}))
        << c.name;
    EXPECT_EQ(std::vector<int>({send.x, send.y, send.width, send.height}),
              std::vector<int>({10, c.height - 30, 60, 20}))
        << c.name;
    EXPECT_EQ(std::vector<int>({input.x, input.y, input.width, input.height}),
              std::vector<int>({80, c.height - 30, c.width - 90, 20}))
        << c.name;
    // The left column stays where it was made; the members fill it down to the input row.
    EXPECT_EQ(bench.window.Control(kJoinButton)->y, 30) << c.name;
    EXPECT_EQ(bench.window.Control(kRecipientCombo)->x, 60) << c.name;
    const HeadlessControl group = *bench.window.Control(kMembersBox);
    const HeadlessControl members = *bench.window.Control(kMembersList);
    // Heights stop at 0 when the window is too low for the column. At 1017 the group is 721 high
    // and the list 695; at 120 both are 0.
    EXPECT_EQ(std::vector<int>({group.x, group.y, group.width, group.height}),
              std::vector<int>({10, 256, 180, std::max(c.height - 296, 0)}))
        << c.name;
    EXPECT_EQ(std::vector<int>({members.x, members.y, members.width, members.height}),
              std::vector<int>({20, 274, 160, std::max(c.height - 322, 0)}))
        << c.name;
  }
}

TEST(ClientWindowTest, ElevenSlowPassesPrintTheClientBanner) {
  SteppedClient bench;
  bench.Start();
  bench.clock.SetAdvancePerRead(40);  // every pass after this one takes longer than the period
  // This pass is not yet counted as slow, so the mark below is taken after it.
  bench.Pass();
  const std::size_t before = bench.Lines().size();
  // Ten slow passes in a row are still tolerated; the eleventh prints all three banner lines at
  // once.
  for (int pass = 0; pass < 10; ++pass) bench.Pass();
  EXPECT_EQ(bench.Lines().size(), before);
  bench.Pass();
  const std::vector<Line> expected = {
      {"#######", 255, false}, {"#NoFPS#", 255, false}, {"#######", 255, false}};
  EXPECT_EQ(bench.LinesFrom(before), expected);
}

TEST(ClientWindowTest, EventsOfOtherControlsAndShortcutsChangeNothing) {
  SteppedClient bench;
  bench.Start();
  bench.window.SetText(kInputField, "stays");
  const std::size_t journal = bench.window.Journal().size();
  // A control whose events the client begins to handle has to leave this list.
  for (int id : {0, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, kMembersBox, kMembersList}) {
    bench.window.PushEvent({WindowEvent::Kind::kControl, id});
  }
  // Only shortcut 0 is registered, so 7 belongs to nothing.
  bench.window.PushEvent({WindowEvent::Kind::kShortcut, 7});
  bench.window.PushEvent({WindowEvent::Kind::kNone});
  // Fourteen control events, one shortcut and one empty event make 16, so 16 passes drain the
  // queue even at one event per pass.
  for (int pass = 0; pass < 16; ++pass) EXPECT_TRUE(bench.Pass());
  EXPECT_EQ(bench.window.PendingEvents(), 0);
  // The frame's scroll is the only thing a pass may add; nothing here appends or changes.
  std::vector<std::string> after = bench.window.Journal();
  // Cuts off what was recorded up to the mark, including the SetText above.
  after.erase(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(journal));
  // The message is evaluated only on failure, when the vector has an element, so front() is never
  // called on an empty one.
  EXPECT_TRUE(after.empty()) << after.front();
  EXPECT_EQ(bench.window.Text(kInputField), "stays");
  EXPECT_TRUE(bench.window.Dialogs().empty());
}

TEST(ClientWindowTest, ClosingWhileNotJoinedEndsAtOnceWithoutGoodbye) {
  SteppedClient bench;
  bench.Start();
  const std::size_t before = bench.Lines().size();
  bench.clock.ClearSleeps();
  bench.window.RequestClose();
  EXPECT_FALSE(bench.Pass());
  EXPECT_EQ(bench.Lines().size(), before);
  // A close while joined would add a wait of 100 ms after the pacing. ClearSleeps above removed
  // the sleeps of the start.
  EXPECT_EQ(bench.clock.Sleeps(), std::vector<uint32_t>({33}));  // the pacing only
  EXPECT_FALSE(bench.host.HasPendingConnection());
}

}  // namespace
}  // namespace chat::client
