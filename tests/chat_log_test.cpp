// The chat log on a headless window with a fake time of day: line breaks, stamps, colours
// and the scroll to the end.
#include "core/chat_log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_window.h"

namespace chat {
namespace {

class ChatLogTest : public ::testing::Test {
 protected:
  ChatLogTest() { window.CreateControl({kChatLogId, ControlKind::kLog, 200, 10, 430, 430, ""}); }

  void Append(std::string_view text, ColourNumber colour, bool stamped) {
    AppendLogLine(window, clock, text, colour, stamped);
  }
  std::string Plain() const { return window.Log(kChatLogId).plainText; }

  HeadlessWindow window;
  FakeClock fakeClock{0, {9, 5, 3}};
  Clock clock = fakeClock.AsClock();
};

TEST(TimeStampTest, TwoDigitsEach) {
  static const struct {
    const char* name;
    TimeOfDay time;
    const char* stamp;
  } kCases[] = {
      {"morning", {9, 5, 3}, "[09:05:03]: "},
      {"midnight", {0, 0, 0}, "[00:00:00]: "},
      {"last second", {23, 59, 59}, "[23:59:59]: "},
      {"noon", {12, 30, 10}, "[12:30:10]: "},
  };
  for (const auto& c : kCases) EXPECT_EQ(TimeStamp(c.time), c.stamp) << c.name;
}

TEST_F(ChatLogTest, LineFeedBeforeEveryLineButTheFirst) {
  Append("one", kWhite, false);
  EXPECT_EQ(Plain(), "one");
  Append("two", kWhite, false);
  Append("three", kWhite, false);
  EXPECT_EQ(Plain(), "one\ntwo\nthree");
}

TEST_F(ChatLogTest, EmptyTexts) {
  Append("", kWhite, false);
  EXPECT_TRUE(window.LogIsEmpty(kChatLogId)) << "an empty line on an empty log adds nothing";
  Append("a", kWhite, false);
  Append("", kWhite, false);
  EXPECT_EQ(Plain(), "a\n");
  Append("", kWhite, true);
  EXPECT_EQ(Plain(), "a\n\n[09:05:03]: ");
}

TEST_F(ChatLogTest, StampTakesTheTimeOfTheCall) {
  fakeClock.SetTime({0, 0, 0});
  Append("x", kWhite, true);
  fakeClock.SetTime({23, 59, 59});
  Append("y", kWhite, true);
  EXPECT_EQ(Plain(), "[00:00:00]: x\n[23:59:59]: y");
}

TEST_F(ChatLogTest, WholeInsertionInTheLineColour) {
  Append("first", 255, false);
  Append(
      "a\r\nb\x01"
      "c\x7F",
      51200, true);
  Append("third", 1362160, false);
  const std::vector<LogRun> runs = window.Log(kChatLogId).runs;
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, "first");
  EXPECT_EQ(runs[0].colour, 255);
  // The line break before it, the stamp and the text share its colour; the text's control
  // bytes show as marks, so one line stays one line and nobody forges a stamped line.
  EXPECT_EQ(runs[1].text,
            "\n[09:05:03]: a¶¶"
            "b·"
            "c·");
  EXPECT_EQ(runs[1].colour, 51200);
  EXPECT_EQ(runs[2].text, "\nthird");
  EXPECT_EQ(runs[2].colour, 1362160);
}

TEST_F(ChatLogTest, UnicodeControlsShowAsMarksAndEverythingElseAsItIs) {
  static const struct {
    const char* name;
    const char* text;
    const char* shown;
  } kCases[] = {
      {"letters of every script", "Łódź 😀 你好 – „ja“", "Łódź 😀 你好 – „ja“"},
      {"line and paragraph separators", "a\u2028b\u2029c", "a¶b¶c"},
      {"a C1 control", "a\u0085b\u009Fc", "a·b·c"},
      {"direction overrides and isolates", "\u202Eabc\u202C \u2066x\u2069", "·abc· ·x·"},
      {"no-break space and soft hyphen stay", "a\u00A0b\u00ADc", "a\u00A0b\u00ADc"},
  };
  for (const auto& c : kCases) EXPECT_EQ(WithVisibleMarks(c.text), c.shown) << c.name;
}

// The operator's name is a run of its own, marked, between the line's start and the rest; no
// other line has a marked run.
TEST_F(ChatLogTest, AnOperatorLineMarksTheNameAlone) {
  AppendOperatorLogLine(window, clock, "Host", ": erste", 1362160, false);
  Append("Host: nachgemacht", 1362160, true);
  AppendOperatorLogLine(window, clock, "Host", "-Personal: a\nb", 1362160 + (1 << 24), true);
  static const LogRun kRuns[] = {
      {"Host", 1362160, true},
      {": erste", 1362160, false},
      {"\n[09:05:03]: Host: nachgemacht", 1362160, false},
      {"\n[09:05:03]: ", 1362160, false},
      {"Host", 1362160, true},
      {"-Personal: a¶"
       "b",
       1362160, false},
  };
  const HeadlessLog log = window.Log(kChatLogId);
  ASSERT_EQ(log.runs.size(), std::size(kRuns));
  for (std::size_t i = 0; i < log.runs.size(); ++i) {
    EXPECT_EQ(log.runs[i].text, kRuns[i].text) << i;
    EXPECT_EQ(log.runs[i].colour, kRuns[i].colour) << i;
    EXPECT_EQ(log.runs[i].operatorName, kRuns[i].operatorName) << i;
  }
  EXPECT_EQ(log.lines, 3);
  EXPECT_TRUE(log.scrolledToEnd);
}

TEST_F(ChatLogTest, ColoursOutsideTwentyFourBitsKeepTheirLowBits) {
  static const struct {
    const char* name;
    ColourNumber given;
    int32_t shown;
  } kCases[] = {
      {"minus one shows white", -1, 16777215},
      {"white", 16777215, 16777215},
      {"just above", 16777216, 0},
      {"high byte set", 0x7F0000FF, 255},
      {"most negative", INT32_MIN, 0},
      {"black", 0, 0},
  };
  for (const auto& c : kCases) {
    HeadlessWindow w;
    w.CreateControl({kChatLogId, ControlKind::kLog, 0, 0, 1, 1, ""});
    AppendLogLine(w, clock, "x", c.given, false);
    ASSERT_EQ(w.Log(kChatLogId).runs.size(), 1u) << c.name;
    EXPECT_EQ(w.Log(kChatLogId).runs[0].colour, c.shown) << c.name;
  }
}

// The end is followed only while the reader is there; one who scrolled up keeps the place
// and is told how many lines came since, until the hint takes the view back.
TEST_F(ChatLogTest, EachAppendFollowsTheEndOnlyWhileTheReaderIsThere) {
  for (int i = 0; i < 50; ++i) Append("line", kWhite, false);
  EXPECT_EQ(window.Log(kChatLogId).scrollCalls, 50);
  EXPECT_TRUE(window.Log(kChatLogId).scrolledToEnd);
  window.ScrollLogAway(kChatLogId);
  for (int i = 0; i < 3; ++i) Append("while reading", kWhite, false);
  HeadlessLog log = window.Log(kChatLogId);
  EXPECT_FALSE(log.scrolledToEnd) << "the place is kept";
  EXPECT_EQ(log.unseenLines, 3);
  EXPECT_EQ(log.scrollCalls, 53);
  window.JumpLogToEnd(kChatLogId);
  Append("back in view", kWhite, false);
  log = window.Log(kChatLogId);
  EXPECT_TRUE(log.scrolledToEnd);
  EXPECT_EQ(log.unseenLines, 0) << "the end reached hides the hint";
}

}  // namespace
}  // namespace chat
