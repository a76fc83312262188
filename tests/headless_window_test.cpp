// The headless window's contract: option groups, selections, texts, the event queue, the
// scripted dialogs and its use from two threads.
#include "platform/headless/headless_window.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace chat {
namespace {

using K = ControlKind;

// Two option groups split by a check box, a list, a drop-down, an address field and a log.
void CreateSample(HeadlessWindow& w) {
  w.CreateControl({1, K::kOptionButton, 0, 0, 10, 10, "a"});
  w.CreateControl({2, K::kOptionButton, 0, 0, 10, 10, "b"});
  w.CreateControl({3, K::kOptionButton, 0, 0, 10, 10, "c"});
  // The log created between "c" and "d" ends the first option group, so 1, 2 and 3 belong together
  // and 5 and 6 form the second group. Moving this line changes the groups the tests below rely
  // on.
  w.CreateControl({4, K::kLog, 0, 0, 10, 10, ""});
  w.CreateControl({5, K::kOptionButton, 0, 0, 10, 10, "d"});
  w.CreateControl({6, K::kOptionButton, 0, 0, 10, 10, "e"});
  w.CreateControl({7, K::kCheckBox, 0, 0, 10, 10, "tick"});
  w.CreateControl({8, K::kListBox, 0, 0, 10, 10, ""});
  w.CreateControl({9, K::kDropDownList, 0, 0, 10, 10, ""});
  w.CreateControl({10, K::kAddressField, 0, 0, 10, 10, "127.0.0.1"});
  w.CreateControl({11, K::kEdit, 0, 0, 10, 10, ""});
}

std::string Checks(HeadlessWindow& w) {
  std::string s;
  // One digit per option button in the order 1, 2, 3, 5, 6; id 4 is the log and is left out.
  // "10001" therefore reads as 1 and 6 checked.
  for (int id : {1, 2, 3, 5, 6}) s += w.IsChecked(id) ? '1' : '0';
  return s;
}

// Checking an option clears the others of its own group and leaves the other group alone. Choosing
// 1, 6 and 5 gives "10000", then "10001", then "10010": 5 takes over from 6 while 1 stays.
TEST(HeadlessWindowTest, ConsecutiveOptionButtonsFormOneGroup) {
  static const struct {
    const char* name;
    int choose[3];  // ids to choose in order, 0 for none
    const char* checks;
  } kCases[] = {
      {"one", {2, 0, 0}, "01000"},
      {"moves within a group", {1, 3, 0}, "00100"},
      {"groups apart", {1, 6, 0}, "10001"},
      {"both groups move", {1, 6, 5}, "10010"},
  };
  for (const auto& c : kCases) {
    HeadlessWindow w;
    CreateSample(w);
    for (int id : c.choose) {
      if (id != 0) w.SetChecked(id, true);
    }
    EXPECT_EQ(Checks(w), c.checks) << c.name;
  }
}

// Unchecking clears just the named button. Doing so to 2, which was not checked, must not disturb
// 1, and a group may end up with nothing checked.
TEST(HeadlessWindowTest, UncheckingAnOptionLeavesTheOthers) {
  HeadlessWindow w;
  CreateSample(w);
  w.SetChecked(1, true);
  w.SetChecked(2, false);
  EXPECT_EQ(Checks(w), "10000");
  w.SetChecked(1, false);
  EXPECT_EQ(Checks(w), "00000");
}

// An index outside the entries selects nothing: with two entries, 0 and 1 are valid, while 2 and
// -1 read back as -1. The list box and the drop-down follow the same rule, and the drop-down's
// text is that of its selected entry, or empty.
TEST(HeadlessWindowTest, SelectionRules) {
  static const struct {
    const char* name;
    int entries;
    int select;
    int selected;
    const char* comboText;
  } kCases[] = {
      {"first", 2, 0, 0, "e0"},    {"last", 2, 1, 1, "e1"},      {"past the end", 2, 2, -1, ""},
      {"negative", 2, -1, -1, ""}, {"empty list", 0, 0, -1, ""},
  };
  for (const auto& c : kCases) {
    HeadlessWindow w;
    CreateSample(w);
    for (int i = 0; i < c.entries; ++i) {
      w.AddEntry(8, "e" + std::to_string(i));
      w.AddEntry(9, "e" + std::to_string(i));
    }
    w.SelectEntry(8, c.select);
    w.SelectEntry(9, c.select);
    EXPECT_EQ(w.SelectedEntry(8), c.selected) << c.name;
    EXPECT_EQ(w.SelectedEntry(9), c.selected) << c.name;
    EXPECT_EQ(w.Text(9), c.comboText) << c.name;
  }
}

// The selection is an index into the entries, so it has to go back to -1 with them; a kept 0 would
// point at an entry that is gone.
TEST(HeadlessWindowTest, ClearingEntriesDropsTheSelection) {
  HeadlessWindow w;
  CreateSample(w);
  w.AddEntry(9, "x");
  w.SelectEntry(9, 0);
  w.ClearEntries(9);
  EXPECT_EQ(w.SelectedEntry(9), -1);
  EXPECT_EQ(w.Text(9), "");
  EXPECT_TRUE(w.Control(9)->entries.empty());
}

TEST(HeadlessWindowTest, TextsReadAsTheRealWindowGivesThem) {
  HeadlessWindow w;
  CreateSample(w);
  // Text cuts what it returns to 31999 characters, while Control shows the full 40000 that are
  // stored. The limit belongs to reading, not to setting.
  w.SetText(11, std::string(40000, 'x'));
  EXPECT_EQ(w.Text(11).size(), 31999u);
  EXPECT_EQ(w.Control(11)->text.size(), 40000u);

  static const struct {
    const char* name;
    const char* typed;
    const char* read;
  } kAddresses[] = {
      {"plain", "192.168.0.7", "192.168.0.7"},
      {"blank fields", "10..5.", "10.0.5.0"},
      {"empty", "", "0.0.0.0"},
      {"too big", "300.1.2.3", "255.1.2.3"},
  };
  for (const auto& c : kAddresses) {
    w.SetText(10, c.typed);
    EXPECT_EQ(w.Text(10), c.read) << c.name;
  }
}

// No control is created here, so id 3 is unknown. Setters ignore it and leave no journal line, and
// getters give neutral values: empty text, false, -1, and an empty log.
TEST(HeadlessWindowTest, MissingControlsDoNothingAndReadEmpty) {
  HeadlessWindow w;
  w.SetText(3, "x");
  w.SetEnabled(3, true);
  w.SetChecked(3, true);
  w.AddEntry(3, "x");
  w.SelectEntry(3, 0);
  w.AppendLogText(3, "x", 1);
  EXPECT_EQ(w.Text(3), "");
  EXPECT_FALSE(w.IsEnabled(3));
  EXPECT_FALSE(w.IsChecked(3));
  EXPECT_EQ(w.SelectedEntry(3), -1);
  EXPECT_TRUE(w.LogIsEmpty(3));
  EXPECT_FALSE(w.Control(3).has_value());
  EXPECT_FALSE(w.Click(3));
  EXPECT_TRUE(w.Journal().empty());
}

TEST(HeadlessWindowTest, LogKeepsRunsAndScrollState) {
  HeadlessWindow w;
  CreateSample(w);
  w.AppendLogText(4, "red", 255);
  EXPECT_FALSE(w.Log(4).scrolledToEnd);
  w.ScrollLogToEnd(4);
  w.AppendLogText(4, "", 7);  // nothing to insert
  // New text clears the scrolled-to-end mark set by the call above, which is why the log has to be
  // scrolled again after an append. The count of scroll calls stays at 1.
  w.AppendLogText(4, "\nblue", 16711680);
  w.AppendLogText(11, "not a log", 1);

  HeadlessLog log = w.Log(4);
  // Two runs remain of four appends: the empty text adds none, and id 11 is an edit field, which
  // takes no log text. The plain text is the runs joined, line break included.
  ASSERT_EQ(log.runs.size(), 2u);
  EXPECT_EQ(log.runs[0].text, "red");
  EXPECT_EQ(log.runs[0].colour, 255);
  EXPECT_EQ(log.runs[1].colour, 16711680);
  EXPECT_EQ(log.plainText, "red\nblue");
  EXPECT_FALSE(log.scrolledToEnd);
  EXPECT_EQ(log.scrollCalls, 1);
  EXPECT_EQ(w.Text(4), "red\nblue");
  EXPECT_TRUE(w.LogIsEmpty(11));
}

// Return on a focused enabled push button is its press; elsewhere, or disabled, the shortcut.
TEST(HeadlessWindowTest, ReturnOnAFocusedButtonPressesIt) {
  HeadlessWindow w;
  ASSERT_TRUE(w.Open({"T", 0, 0, 640, 700}));
  w.CreateControl({1, K::kPushButton, 0, 0, 10, 10, "Join"});
  w.CreateControl({5, K::kEdit, 0, 0, 10, 10, ""});
  w.AddReturnShortcut(0);
  // Opening the window queues a resize event. The queue is emptied first so that the event read in
  // the loop below is the one Return caused.
  while (w.NextEvent().kind != WindowEvent::Kind::kNone) {
  }
  static const struct {
    int focus;
    bool enabled;
    WindowEvent::Kind kind;
    int id;
  } kCases[] = {
      {1, true, WindowEvent::Kind::kControl, 1},
      {1, false, WindowEvent::Kind::kShortcut, 0},
      {5, true, WindowEvent::Kind::kShortcut, 0},
  };
  for (const auto& c : kCases) {
    // Set anew for each case, since the window is shared and the second case leaves the button
    // disabled.
    w.SetEnabled(1, c.enabled);
    w.SetFocus(c.focus);
    ASSERT_TRUE(w.PressReturn());
    const WindowEvent e = w.NextEvent();
    EXPECT_EQ(e.kind, c.kind) << c.focus << " " << c.enabled;
    EXPECT_EQ(e.id, c.id) << c.focus << " " << c.enabled;
  }
}

// Events come out in the order they went in, including one pushed before the window opens. Four
// are queued: the pushed control event, the resize from Open, the close request and the second
// Return. The first Return finds no shortcut and queues nothing.
TEST(HeadlessWindowTest, EventQueue) {
  HeadlessWindow w;
  w.PushEvent({WindowEvent::Kind::kControl, 7});
  ASSERT_TRUE(w.Open({"T", 3, 4, 640, 700}));
  w.RequestClose();
  EXPECT_FALSE(w.PressReturn()) << "no shortcut registered yet";
  w.AddReturnShortcut(0);
  EXPECT_TRUE(w.PressReturn());
  EXPECT_EQ(w.PendingEvents(), 4);

  WindowEvent e = w.NextEvent();
  EXPECT_EQ(e.kind, WindowEvent::Kind::kControl);
  EXPECT_EQ(e.id, 7);
  e = w.NextEvent();
  EXPECT_EQ(e.kind, WindowEvent::Kind::kResize);
  EXPECT_EQ(e.width, 640);
  EXPECT_EQ(e.height, 700);
  EXPECT_EQ(w.NextEvent().kind, WindowEvent::Kind::kClose);
  e = w.NextEvent();
  EXPECT_EQ(e.kind, WindowEvent::Kind::kShortcut);
  EXPECT_EQ(e.id, 0);
  EXPECT_EQ(w.NextEvent().kind, WindowEvent::Kind::kNone);
  // An empty queue answers kNone, and that answer is not counted: five calls to NextEvent, four
  // events taken.
  EXPECT_EQ(w.EventsTaken(), 4);

  HeadlessWindowState s = w.State();
  EXPECT_TRUE(s.open);
  EXPECT_EQ(s.title, "T");
  EXPECT_EQ(s.x, 3);
  EXPECT_EQ(s.y, 4);
  w.Close();
  EXPECT_FALSE(w.State().open);
  EXPECT_TRUE(w.State().closed);
}

// A click toggles a check box, moves the choice within an option group and queues an event. On a
// disabled control it returns false and does neither.
TEST(HeadlessWindowTest, ClicksActAsAUserWould) {
  HeadlessWindow w;
  CreateSample(w);
  EXPECT_TRUE(w.Click(7));
  EXPECT_TRUE(w.IsChecked(7));
  EXPECT_TRUE(w.Click(7));
  EXPECT_FALSE(w.IsChecked(7));
  w.SetChecked(1, true);
  EXPECT_TRUE(w.Click(2));
  EXPECT_EQ(Checks(w), "01000");
  w.SetEnabled(3, false);
  EXPECT_FALSE(w.Click(3));
  EXPECT_EQ(Checks(w), "01000");
  // Two clicks on 7 and one on 2. SetChecked and the refused click on 3 add no event.
  EXPECT_EQ(w.PendingEvents(), 3);
}

// A failed opening counts as an attempt but queues no resize event, unlike a successful one.
TEST(HeadlessWindowTest, FailOpenLeavesTheWindowShut) {
  HeadlessWindow w;
  w.failOpen = true;
  EXPECT_FALSE(w.Open({"T", 0, 0, 1, 1}));
  EXPECT_FALSE(w.State().everOpened);
  EXPECT_EQ(w.State().openAttempts, 1);
  EXPECT_EQ(w.PendingEvents(), 0);
}

// A load tool floods a host that reads aloud: the record keeps the latest announcements, as
// the log keeps its latest lines, not every line ever said.
TEST(HeadlessWindowTest, AnnouncementsKeepTheLatest) {
  HeadlessWindow w;
  ASSERT_TRUE(w.Open({"T", 0, 0, 1, 1}));
  // Three times the limit, so older lines must have been dropped. The record may exceed the limit
  // by a quarter: with a limit of 100, 300 lines are said and 100 to 125 may remain.
  const std::size_t said = 3 * kAnnouncementsKept;
  for (std::size_t i = 0; i < said; ++i) w.Announce("line " + std::to_string(i));
  const std::vector<std::string> kept = w.State().announcements;
  ASSERT_GE(kept.size(), kAnnouncementsKept);
  EXPECT_LE(kept.size(), kAnnouncementsKept + kAnnouncementsKept / 4);
  EXPECT_EQ(kept.back(), "line " + std::to_string(said - 1));
  EXPECT_EQ(kept.front(), "line " + std::to_string(said - kept.size())) << "in order, none lost";
}

TEST(HeadlessWindowTest, FontAndBackground) {
  HeadlessWindow w;
  CreateSample(w);
  w.SetLogBackground(4, 0);
  EXPECT_TRUE(w.SetLogFont(4, {"Fixedsys", 12}));
  EXPECT_EQ(w.Log(4).background, 0);
  EXPECT_EQ(w.Log(4).fontFamily, "Fixedsys");
  EXPECT_EQ(w.Log(4).fontPoints, 12);
  // A font that cannot be set leaves the previous one in place, so the family is still Fixedsys
  // afterwards.
  w.failFont = true;
  EXPECT_FALSE(w.SetLogFont(4, {"Other", 9}));
  EXPECT_EQ(w.Log(4).fontFamily, "Fixedsys");
}

// Queued answers are used up one by one; after that a name dialog gives "" and a colour dialog -1,
// as if cancelled. Unanswered dialogs are recorded too, which makes five: two names, two colours
// and the error.
TEST(HeadlessWindowTest, ScriptedDialogsAnswerInOrderThenGiveUp) {
  HeadlessWindow w;
  w.QueueName("Anna");
  w.QueueColour(255);
  EXPECT_EQ(w.AskName("Name", "Wie heisst du?", "Gast"), "Anna");
  EXPECT_EQ(w.AskName("Name", "Wie heisst du?", "Gast"), "");
  ASSERT_TRUE(w.Open({"T", 0, 0, 1, 1}));
  EXPECT_EQ(w.ChooseColour(16777215), 255);
  EXPECT_EQ(w.ChooseColour(0), -1);
  w.ShowFatalError("Error", "boom");

  std::vector<HeadlessDialog> d = w.Dialogs();
  ASSERT_EQ(d.size(), 5u);
  EXPECT_EQ(d[0].kind, HeadlessDialog::Kind::kName);
  EXPECT_EQ(d[0].title, "Name");
  EXPECT_EQ(d[0].text, "Wie heisst du?");
  EXPECT_EQ(d[0].preset, "Gast");
  // Each record notes whether the window was open when the dialog came up: not yet for the name,
  // but open for the colour, which is asked after Open.
  EXPECT_FALSE(d[0].windowOpen);
  EXPECT_EQ(d[2].kind, HeadlessDialog::Kind::kColour);
  EXPECT_EQ(d[2].initialColour, 16777215);
  EXPECT_TRUE(d[2].windowOpen);
  EXPECT_EQ(d[4].kind, HeadlessDialog::Kind::kFatalError);
  EXPECT_EQ(d[4].title, "Error");
  EXPECT_EQ(d[4].text, "boom");
}

TEST(HeadlessWindowTest, EventsCrossThreadsWithoutLoss) {
  constexpr int kEvents = 2000;
  HeadlessWindow w;
  // The producer numbers its events from 0, so the reader can tell order and loss from the ids
  // alone. kEvents needs no capture, being a constant used just for its value.
  std::thread producer([&w] {
    for (int i = 0; i < kEvents; ++i) w.PushEvent({WindowEvent::Kind::kControl, i});
  });
  int next = 0;
  bool inOrder = true;
  while (next < kEvents) {
    WindowEvent e = w.NextEvent();
    // The queue is merely empty for the moment. Nothing is counted, and the producer gets a chance
    // to run.
    if (e.kind == WindowEvent::Kind::kNone) {
      std::this_thread::yield();
      continue;
    }
    // The result is gathered and checked after the join. Leaving the test early with an ASSERT
    // would destroy a thread that is still joinable, which ends the whole program.
    inOrder = inOrder && e.id == next;
    ++next;
  }
  producer.join();
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(w.EventsTaken(), kEvents);
}

}  // namespace
}  // namespace chat
