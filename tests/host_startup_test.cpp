// The real host start-up on a headless window, a fake clock and fake network services:
// the window, its controls' numbers, captions and start states, the start-up lines, the
// layout, the lag banner and the end on closing the window. Passes are driven one by one,
// so nothing sleeps.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "core/chat_log.h"
#include "host/host_program.h"
#include "host/host_state.h"
#include "host/host_window.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/fake_net_stack.h"
#include "platform/headless/headless_window.h"

namespace chat {
namespace {

// Holds a host whose window, clock and network are fakes. A test calls StartUp, then RunPass once
// per pass, and ShutDown where the end matters; tests of the window alone call just
// OpenHostWindow.
class HostStartupTest : public ::testing::Test {
 protected:
  HostStartupTest() {
    net.computerName = "hostbox";
    net.ownAddress = AddressFromBytes(10, 0, 0, 5);
  }

  // The order of these members matters: state is built from window, clock and net, and program
  // from state. Members are initialised in the order of declaration and destroyed in reverse.
  HeadlessWindow window;
  FakeClock clock{1000, {8, 15, 0}};
  FakeNetStack net;
  HostState state{window, Platform{clock.AsClock(), net.AsNetStack()}};
  Program program = MakeHostProgram(state);
};

TEST_F(HostStartupTest, WindowTitlePlaceAndSize) {
  ASSERT_TRUE(StartUp(state.frame, program));
  const HeadlessWindowState s = window.State();
  EXPECT_TRUE(s.open);
  EXPECT_EQ(s.title, "Chat-Server");
  EXPECT_EQ(s.x, 0);
  EXPECT_EQ(s.y, 0);
  EXPECT_EQ(s.innerWidth, 640);
  EXPECT_EQ(s.innerHeight, 700);
  // The smallest size at which the input row stays below "Sendeoptionen".
  EXPECT_EQ(s.minInnerWidth, 400);
  EXPECT_EQ(s.minInnerHeight, 440);
}

// What the operator is shown at start; where each control stands is the window's table
// alone, which the Qt and Win32 suites hold their windows to.
TEST_F(HostStartupTest, ControlsNumberedInCreationOrderWithTheirCaptions) {
  // Lists the controls whose text is fixed at the start. The log, the input field and the two
  // lists are left out.
  static const struct {
    int id;
    const char* text;
  } kCaptions[] = {
      {0, "Host a Server"},         {kServerButton, "Host"}, {kPortField, "6666"},
      {3, "Port-Number:"},          {kSendButton, "Send"},   {7, "Clients"},
      {kKickButton, "Kick Client"}, {10, "Sendeoptionen"},   {kCrazySpeechBox, "Crazy-Speech"},
      {kToAllOption, "An alle"},    {kToOneOption, "An"},    {kReadAloudBox, "Vorlesen"},
  };
  OpenHostWindow(window);
  // The numbers 0 to 15 are compared as a sequence, so a control that is missing, added or created
  // out of turn fails here.
  std::vector<int> ids(16);
  std::iota(ids.begin(), ids.end(), 0);
  EXPECT_EQ(window.ControlIds(), ids);
  EXPECT_EQ(window.Control(4)->kind, ControlKind::kLog);
  EXPECT_EQ(window.Shortcuts(), std::vector<int>{0});
  for (const auto& c : kCaptions) EXPECT_EQ(window.Text(c.id), c.text) << c.id;
}

// Builds the complete journal that opening the window should leave. For control 12 that means
// "create 12", "enable 12 0", "check 12 1", one behind the other before control 13 is created.
TEST_F(HostStartupTest, StatesAreSetRightAfterEachControlAndTheShortcutComesLast) {
  OpenHostWindow(window);
  std::vector<std::string> expected = {"open Chat-Server"};
  for (int id = 0; id <= 15; ++id) {
    expected.push_back("create " + std::to_string(id));
    // These eight controls start disabled, which the journal writes as a 0 behind the number.
    if (id == 5 || id == 6 || id == 8 || id == 9 || (id >= 11 && id <= 14)) {
      expected.push_back("enable " + std::to_string(id) + " 0");
    }
    if (id == 12) expected.push_back("check 12 1");
    if (id == 15) expected.push_back("check 15 1");
  }
  expected.push_back("shortcut 0");
  EXPECT_EQ(window.Journal(), expected);
}

TEST_F(HostStartupTest, ControlsWithoutCaptionAreNamedForScreenReaders) {
  OpenHostWindow(window);
  static constexpr struct {
    int id;
    std::string_view name;
    // The port field is tied to control 3, whose caption is "Port-Number:". The others have no
    // such caption beside them and expect 0.
    int label;
  } kNamed[] = {
      {kPortField, "Port-Number", 3},       {kChatLogId, "Chatverlauf", 0},
      {kInputField, "Nachricht", 0},        {kClientListBox, "Teilnehmer", 0},
      {kRecipientCombo, "Empfänger", 0}, {kReadAloudBox, "Vorlesen", 0},
  };
  for (const auto& named : kNamed) {
    const HeadlessControl control = *window.Control(named.id);
    EXPECT_EQ(control.accessibleName, named.name) << named.id;
    // The wording of the description is left open; it just may not be empty.
    EXPECT_FALSE(control.accessibleDescription.empty()) << named.id;
    EXPECT_EQ(control.labelId, named.label) << named.id;
  }
}

TEST_F(HostStartupTest, NoControlWithoutAWindow) {
  // Set before the opening, so the attempt fails. Afterwards neither a control nor the shortcut
  // may have been created.
  window.failOpen = true;
  OpenHostWindow(window);
  EXPECT_TRUE(window.ControlIds().empty());
  EXPECT_TRUE(window.Shortcuts().empty());
}

TEST_F(HostStartupTest, LogFontBackgroundAndStartLines) {
  ASSERT_TRUE(StartUp(state.frame, program));
  const HeadlessLog log = window.Log(kChatLogId);
  EXPECT_EQ(log.fontFamily, "Fixedsys");
  EXPECT_EQ(log.fontPoints, 12);
  EXPECT_EQ(log.background, 0);
  // Has to hold before the runs are indexed below.
  ASSERT_EQ(log.runs.size(), 3u);
  // The line breaks stand between the lines, with none at the start or the end. A run after the
  // first brings its own break in front, as the banner test below spells out.
  EXPECT_EQ(log.plainText,
            "Program erfolgreich gestartet!\nEigene IP-Adresse: 10.0.0.5\nHostname: hostbox");
  EXPECT_EQ(log.runs[0].colour, 16777215);
  EXPECT_EQ(log.runs[1].colour, 16728319);
  EXPECT_EQ(log.runs[2].colour, 16728319);
  EXPECT_TRUE(window.Dialogs().empty());
}

TEST_F(HostStartupTest, FirstPassLaysOutTheLogAndTheInputRow) {
  ASSERT_TRUE(StartUp(state.frame, program));
  ASSERT_TRUE(RunPass(state.frame, program));
  // The one event is the resize that comes with opening the window, and the first pass lays out
  // from it.
  EXPECT_EQ(window.EventsTaken(), 1);
  const HeadlessControl log = *window.Control(kChatLogId);
  EXPECT_EQ(log.x, 200);
  EXPECT_EQ(log.y, 10);
  // At 640 by 700 the log starts at x 200 and leaves 10 at the right, so 640 - 200 - 10 = 430. The
  // input field starts at 80 with the same margin: 640 - 80 - 10 = 550.
  EXPECT_EQ(log.width, 430);
  EXPECT_EQ(log.height, 650);
  const HeadlessControl send = *window.Control(kSendButton);
  const HeadlessControl input = *window.Control(kInputField);
  EXPECT_EQ(send.y, 670);
  EXPECT_EQ(input.y, 670);
  EXPECT_EQ(input.x, 80);
  EXPECT_EQ(input.width, 550);
}

// In each case the log is 210 narrower and 50 lower than the window, the bottom row lies 30 above
// its lower edge, and the input field is 90 narrower. For 1920 by 1050 that gives 1710, 1000, 1020
// and 1830. The height of 300 lies below the window's minimum of 440, and the layout still follows
// the same sums.
TEST_F(HostStartupTest, LayoutFollowsEveryResize) {
  static const struct {
    const char* name;
    int width, height;
    int logWidth, logHeight, rowY, inputWidth;
  } kCases[] = {
      {"maximised", 1920, 1050, 1710, 1000, 1020, 1830},
      {"narrow", 400, 300, 190, 250, 270, 310},
      {"back to the start size", 640, 700, 430, 650, 670, 550},
  };
  ASSERT_TRUE(StartUp(state.frame, program));
  ASSERT_TRUE(RunPass(state.frame, program));
  for (const auto& c : kCases) {
    window.Resize(c.width, c.height);
    ASSERT_TRUE(RunPass(state.frame, program)) << c.name;
    const HeadlessControl log = *window.Control(kChatLogId);
    EXPECT_EQ(log.width, c.logWidth) << c.name;
    EXPECT_EQ(log.height, c.logHeight) << c.name;
    const HeadlessControl send = *window.Control(kSendButton);
    // Only the send button's height in the window may change; its x and width stay fixed, and so
    // do those of the "Clients" control.
    EXPECT_EQ(send.x, 10) << c.name;
    EXPECT_EQ(send.y, c.rowY) << c.name;
    EXPECT_EQ(send.width, 60) << c.name;
    const HeadlessControl input = *window.Control(kInputField);
    EXPECT_EQ(input.y, c.rowY) << c.name;
    EXPECT_EQ(input.width, c.inputWidth) << c.name;
    const HeadlessControl clients = *window.Control(7);
    EXPECT_EQ(clients.x, 10) << c.name;
    EXPECT_EQ(clients.width, 180) << c.name;
  }
  // The rule moves the log, then the send button, then the input field.
  std::vector<std::string> moves;
  for (const std::string& line : window.Journal()) {
    // The first six characters, such as "move 4", keep the control's number and drop the position.
    // That works because the controls moved have numbers of one digit.
    if (line.rfind("move ", 0) == 0) moves.push_back(line.substr(0, 6));
  }
  // Three moves for each of four layouts: the first pass and the three cases.
  ASSERT_EQ(moves.size(), 12u);
  EXPECT_EQ(std::vector<std::string>(moves.begin(), moves.begin() + 3),
            (std::vector<std::string>{"move 4", "move 6", "move 5"}));
}

// Every pass takes 40 on the fake clock. The log is looked at after the eleventh, so the test
// fixes that the banner is there by then, not the pass in which it appeared.
TEST_F(HostStartupTest, NoFpsBannerAfterElevenSlowPasses) {
  ASSERT_TRUE(StartUp(state.frame, program));
  const std::size_t startRuns = window.Log(kChatLogId).runs.size();
  for (int pass = 1; pass <= 11; ++pass) {
    clock.Advance(40);
    ASSERT_TRUE(RunPass(state.frame, program));
  }
  const std::vector<LogRun> runs = window.Log(kChatLogId).runs;
  // Exactly five more runs means that the banner came once; a second one would make it ten.
  ASSERT_EQ(runs.size(), startRuns + 5);
  const char* kLines[] = {"###########", "#         #", "#  NoFPS  #", "#         #",
                          "###########"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(runs[startRuns + i].text, std::string("\n") + kLines[i]) << i;
    EXPECT_EQ(runs[startRuns + i].colour, 255) << i;
  }
}

TEST_F(HostStartupTest, ClosingTheWindowEndsTheRun) {
  // Queued before the window opens, so the close comes ahead of the first resize.
  window.RequestClose();
  // RunHost builds a state of its own from the window and the platform, so the fixture's state and
  // program take no part here.
  EXPECT_EQ(RunHost(window, Platform{clock.AsClock(), net.AsNetStack()}), 0);
  // The close alone is taken. The resize from the opening stays in the queue, because the loop
  // ends first.
  EXPECT_EQ(window.EventsTaken(), 1);
  EXPECT_TRUE(window.State().closed);
  EXPECT_FALSE(window.State().open);
  EXPECT_EQ(net.starts, 1);
  // Start and stop of the network must balance even though not one pass ran to its end.
  EXPECT_EQ(net.stops, 1);
  // With the server closed there is no goodbye: the log holds the start-up lines only.
  EXPECT_EQ(window.Log(kChatLogId).runs.size(), 3u);
  EXPECT_TRUE(window.Dialogs().empty());
}

TEST_F(HostStartupTest, ClosingAfterSomePassesEndsTheLoopAtOnce) {
  ASSERT_TRUE(StartUp(state.frame, program));
  ASSERT_TRUE(RunPass(state.frame, program));
  window.RequestClose();
  // Queued behind the close on purpose: a pass that went on draining the queue would take it and
  // leave nothing pending.
  window.Resize(800, 800);
  EXPECT_FALSE(RunPass(state.frame, program));
  EXPECT_EQ(window.PendingEvents(), 1) << "nothing after the close is taken";
  // A false from RunPass just ends the loop; the window is closed by this separate step.
  ShutDown(state.frame, program);
  EXPECT_TRUE(window.State().closed);
  EXPECT_FALSE(state.serverOpen);
}

}  // namespace
}  // namespace chat
