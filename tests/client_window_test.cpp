// The client's window on a headless window: title and place, every control with its start
// state, the order of creation, the start-up lines, the layout rule, the lag banner, and the
// window events that the client ignores.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/control_rows.h"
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
  // The smallest size at which the input row stays below "Sendeoptionen".
  EXPECT_EQ(s.minInnerWidth, 400);
  EXPECT_EQ(s.minInnerHeight, 260);
}

TEST(ClientWindowTest, EveryControlAsCreated) {
  using K = ControlKind;
  static constexpr chat::testing::ExpectedControl kRows[] = {
      {0, K::kGroupBox, 10, 10, 180, 110, "Join in Server", true, false},
      {1, K::kPushButton, 20, 30, 160, 20, "Join", true, false},
      {2, K::kDigitsEdit, 90, 60, 90, 20, "6666", true, false},
      {3, K::kStaticText, 20, 63, 70, 15, "Port-Number:", true, false},
      {4, K::kLog, 200, 10, 430, 430, "", true, false},
      {5, K::kEdit, 80, 450, 550, 20, "", true, false},
      {6, K::kPushButton, 10, 450, 60, 20, "Send", false, false},
      {7, K::kGroupBox, 10, 130, 180, 90, "Sendeoptionen", true, false},
      {8, K::kCheckBox, 20, 150, 90, 20, "Crazy-Speech", false, false},
      {9, K::kOptionButton, 20, 170, 160, 20, "An alle", false, true},
      {10, K::kOptionButton, 20, 190, 30, 20, "An", false, false},
      {11, K::kDropDownList, 60, 190, 120, 20, "", false, false},
      {12, K::kStaticText, 20, 93, 70, 25, "Server-IP:", true, false},
      {13, K::kAddressField, 90, 90, 90, 20, "127.0.0.1", true, false},
      {14, K::kCheckBox, 110, 150, 70, 20, "Vorlesen", true, true},
  };
  HeadlessWindow window;
  OpenClientWindow(window);  // no pass yet, so the creation geometry stands
  chat::testing::ExpectCreatedControls(window, kRows);
  EXPECT_EQ(window.Shortcuts(), std::vector<int>{0});
}

TEST(ClientWindowTest, StatesAreSetRightAfterEachControlAndTheShortcutComesLast) {
  HeadlessWindow window;
  OpenClientWindow(window);
  std::vector<std::string> expected = {"open Chat-Client"};
  for (int id = 0; id <= 14; ++id) {
    expected.push_back("create " + std::to_string(id));
    if (id == 6 || (id >= 8 && id <= 11)) expected.push_back("enable " + std::to_string(id) + " 0");
    if (id == 9) expected.push_back("check 9 1");
    if (id == 14) expected.push_back("check 14 1");
  }
  expected.push_back("shortcut 0");
  EXPECT_EQ(window.Journal(), expected);
}

TEST(ClientWindowTest, ControlsAreNamedForScreenReadersAndServerIpFollowsThePort) {
  HeadlessWindow window;
  OpenClientWindow(window);
  static constexpr struct {
    int id;
    std::string_view name;
    int label;
  } kNamed[] = {
      {kPortField, "Port-Number", 3},       {kAddressField, "Server-IP", 12},
      {kChatLogId, "Chatverlauf", 0},       {kInputField, "Nachricht", 0},
      {kRecipientCombo, "Empf\xE4nger", 0}, {kReadAloudBox, "Vorlesen", 0},
  };
  for (const auto& named : kNamed) {
    const HeadlessControl control = *window.Control(named.id);
    EXPECT_EQ(control.accessibleName, named.name) << named.id;
    EXPECT_FALSE(control.accessibleDescription.empty()) << named.id;
    EXPECT_EQ(control.labelId, named.label) << named.id;
  }
  EXPECT_EQ(window.Control(kAddressField)->tabStopAfter, kPortField);
}

TEST(ClientWindowTest, NoControlWithoutAWindow) {
  HeadlessWindow window;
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
  EXPECT_EQ(bench.Lines(), expected);
  EXPECT_EQ(bench.state.frame.ownAddressText, "10.0.0.7");
  EXPECT_TRUE(bench.window.Dialogs().empty());
}

TEST(ClientWindowTest, FirstPassLaysOutTheLogAndTheInputRow) {
  SteppedClient bench;
  bench.Start();
  const HeadlessControl log = *bench.window.Control(kChatLogId);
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
    bench.Pass();
    const HeadlessControl log = *bench.window.Control(kChatLogId);
    const HeadlessControl send = *bench.window.Control(kSendButton);
    const HeadlessControl input = *bench.window.Control(kInputField);
    EXPECT_EQ(std::vector<int>({log.x, log.y, log.width, log.height}),
              std::vector<int>({200, 10, c.width - 210, c.height - 50}))
        << c.name;
    EXPECT_EQ(std::vector<int>({send.x, send.y, send.width, send.height}),
              std::vector<int>({10, c.height - 30, 60, 20}))
        << c.name;
    EXPECT_EQ(std::vector<int>({input.x, input.y, input.width, input.height}),
              std::vector<int>({80, c.height - 30, c.width - 90, 20}))
        << c.name;
    // The left column stays where it was made.
    EXPECT_EQ(bench.window.Control(kJoinButton)->y, 30) << c.name;
    EXPECT_EQ(bench.window.Control(kRecipientCombo)->x, 60) << c.name;
  }
}

TEST(ClientWindowTest, ElevenSlowPassesPrintTheClientBanner) {
  SteppedClient bench;
  bench.Start();
  bench.clock.SetAdvancePerRead(40);  // every pass after this one takes longer than the period
  bench.Pass();
  const std::size_t before = bench.Lines().size();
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
  for (int id : {0, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13}) {
    bench.window.PushEvent({WindowEvent::Kind::kControl, id});
  }
  bench.window.PushEvent({WindowEvent::Kind::kShortcut, 7});
  bench.window.PushEvent({WindowEvent::Kind::kNone});
  for (int pass = 0; pass < 14; ++pass) EXPECT_TRUE(bench.Pass());
  EXPECT_EQ(bench.window.PendingEvents(), 0);
  // The frame's scroll is the only thing a pass may add; nothing here appends or changes.
  std::vector<std::string> after = bench.window.Journal();
  after.erase(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(journal));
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
  EXPECT_EQ(bench.clock.Sleeps(), std::vector<uint32_t>({33}));  // the pacing only
  EXPECT_FALSE(bench.host.HasPendingConnection());
}

}  // namespace
}  // namespace chat::client
