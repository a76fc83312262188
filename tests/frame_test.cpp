// The program frame on a fake clock, fake network services and a headless window: pacing,
// the lag banner, the start-up in its order, the fatal error box and the shutdown.
#include "core/frame.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/chat_log.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/fake_net_stack.h"
#include "platform/headless/headless_window.h"

namespace chat {
namespace {

// Drives the program frame without real time, network or screen. StartUp starts the network, opens
// the window and writes the first log lines; RunPass then paces, runs the network step and the
// window step, and checks for the lag banner; RunProgram wraps both and cleans up. TestProgram
// supplies the steps and notes their order, while the fakes record sleeps, dialogs, waits and
// network starts and stops. Time moves only when a test, a sleep or a fake step moves it, so the
// expected numbers are exact.
constexpr std::array<std::string_view, 2> kTestBanner = {"#lag#", "#now#"};
// The detail text is appended straight after the closing \r, so the tests compare the whole text
// as prefix plus detail.
constexpr const char* kFatalPrefix =
    "Ein fehler ist aufgetreten, Daten folgen, es wird wahrscheinlich abgebrochen!\r";

// The period is 33 ms. A pass under it sets the lag counter to 0 and sleeps the rest, a pass of 33
// or more adds one. The sleep is worked out from a second reading: with 30 ms of work and 2 ms per
// reading, the first sees 30, the second 32, and the sleep is 1. If the second already sees 33
// there is no sleep, yet the pass still counts as fast.
TEST(PacerTest, OnePace) {
  static const struct {
    const char* name;
    uint32_t start;    // tick count at the pass mark
    uint32_t work;     // what the previous pass took
    uint32_t perRead;  // what each reading of the tick count takes
    int32_t lagBefore;
    std::vector<uint32_t> sleeps;
    int32_t lagAfter;
  } kCases[] = {
      {"right after the mark", 1000, 0, 0, 0, {33}, 0},
      {"fast pass", 1000, 10, 0, 4, {23}, 0},
      {"32 ms sleeps 1", 1000, 32, 0, 3, {1}, 0},
      {"exactly 33 is slow", 1000, 33, 0, 3, {}, 4},
      {"far too slow", 1000, 5000, 0, 0, {}, 1},
      {"second reading decides", 1000, 30, 2, 0, {1}, 0},
      {"second reading at 33", 1000, 32, 1, 2, {}, 0},
      {"fast across the wrap", 0xFFFFFFF0u, 20, 0, 0, {13}, 0},
      {"slow across the wrap", 0xFFFFFFF0u, 40, 0, 0, {}, 1},
  };
  for (const auto& c : kCases) {
    FakeClock fake(c.start);
    const Clock clock = fake.AsClock();
    LoopPacer pacer;
    StartPacer(pacer, clock);
    EXPECT_EQ(pacer.passMark, c.start) << c.name;
    pacer.lagCounter = c.lagBefore;
    fake.Advance(c.work);
    // Set only after StartPacer has read the clock, so that its reading does not move the time and
    // c.work is the exact gap the first reading in Pace sees.
    fake.SetAdvancePerRead(c.perRead);
    Pace(pacer, clock);
    EXPECT_EQ(fake.Sleeps(), c.sleeps) << c.name;
    EXPECT_EQ(pacer.lagCounter, c.lagAfter) << c.name;
    // The mark is the last reading, taken after any sleep.
    EXPECT_EQ(pacer.passMark, fake.Ticks() - c.perRead) << c.name;
  }
}

TEST(PacerTest, BannerIsDueAtElevenAndResetsTheCounter) {
  LoopPacer pacer;
  pacer.lagCounter = 10;
  EXPECT_FALSE(TakeLagBanner(pacer));
  EXPECT_EQ(pacer.lagCounter, 10);
  pacer.lagCounter = 11;
  EXPECT_TRUE(TakeLagBanner(pacer));
  EXPECT_EQ(pacer.lagCounter, 0);
}

// A program that opens a window with only the log and records what the frame asks of it.
struct TestProgram {
  // The steps capture this, so a TestProgram must stay where it was built: in a copy they would
  // still write to the old object.
  explicit TestProgram(HeadlessWindow& w) : window(w) {
    program.openWindow = [this] {
      calls += "open ";
      if (window.Open({"Test", 0, 0, 640, 700})) {
        window.CreateControl({kChatLogId, ControlKind::kLog, 200, 10, 430, 430, ""});
      }
    };
    program.networkStep = [this](std::span<const SocketInterest>) {
      calls += "net ";
      // Without a clock the step takes no time; the tests that leave fake null advance their own
      // clock between passes.
      if (fake != nullptr) fake->Advance(workMs);
    };
    program.windowStep = [this] {
      calls += "win ";
      return !endLoop;
    };
    program.releaseNetwork = [this] { calls += "release "; };
    program.banner = kTestBanner;
  }

  HeadlessWindow& window;
  FakeClock* fake = nullptr;
  uint32_t workMs = 0;  // what each network step takes on the fake clock
  bool endLoop = false;
  // Every step adds its name and a space, so the expected strings end in a space too.
  std::string calls;
  Program program;
};

// Members are built in the order they are declared: the frame takes the window, the clock and the
// network services, so it has to come after them.
class FrameTest : public ::testing::Test {
 protected:
  FrameTest() {
    net.computerName = "kiste";
    net.ownAddress = AddressFromBytes(192, 168, 0, 7);
    test.fake = &clock;
  }

  // A banner writes both lines of kTestBanner as runs of their own; counting only the one with
  // #lag# gives one per banner.
  int BannerLines() const {
    int n = 0;
    for (const LogRun& run : window.Log(kChatLogId).runs) {
      if (run.text.find("#lag#") != std::string::npos) ++n;
    }
    return n;
  }

  HeadlessWindow window;
  FakeClock clock{5000, {12, 0, 0}};
  FakeNetStack net;
  Frame frame{window, Platform{clock.AsClock(), net.AsNetStack()}};
  TestProgram test{window};
};

TEST(FormatIPv4Test, BytesInMemoryOrder) {
  static const struct {
    const char* name;
    uint8_t bytes[4];
    const char* dotted;
  } kCases[] = {
      {"none", {0, 0, 0, 0}, "0.0.0.0"},
      {"last byte", {10, 0, 0, 255}, "10.0.0.255"},
      {"private", {192, 168, 0, 7}, "192.168.0.7"},
      {"loopback", {127, 0, 0, 1}, "127.0.0.1"},
      {"all ones", {255, 255, 255, 255}, "255.255.255.255"},
  };
  for (const auto& c : kCases) {
    const uint32_t value = AddressFromBytes(c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3]);
    EXPECT_EQ(FormatIPv4(value), c.dotted) << c.name;
  }
  EXPECT_EQ(FormatIPv4(0), "0.0.0.0");
}

TEST(ReportFatalErrorTest, TitleTextAndDetail) {
  HeadlessWindow window;
  ReportFatalError(window, "Server - 6666 - 0");
  const std::vector<HeadlessDialog> dialogs = window.Dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].kind, HeadlessDialog::Kind::kFatalError);
  EXPECT_EQ(dialogs[0].title, "Error");
  EXPECT_EQ(dialogs[0].text, std::string(kFatalPrefix) + "Server - 6666 - 0");
}

// The line break stands in front of each line but the first, so the log does not end in an empty
// line.
TEST_F(FrameTest, StartUpWritesThreeUnstampedLines) {
  ASSERT_TRUE(StartUp(frame, test.program));
  const HeadlessLog log = window.Log(kChatLogId);
  ASSERT_EQ(log.runs.size(), 3u);
  EXPECT_EQ(log.runs[0].text, "Program erfolgreich gestartet!");
  EXPECT_EQ(log.runs[0].colour, kWhite);
  EXPECT_EQ(log.runs[1].text, "\nEigene IP-Adresse: 192.168.0.7");
  EXPECT_EQ(log.runs[1].colour, kMagenta);
  EXPECT_EQ(log.runs[2].text, "\nHostname: kiste");
  EXPECT_EQ(log.runs[2].colour, kMagenta);
  EXPECT_EQ(frame.ownAddressText, "192.168.0.7");
  EXPECT_EQ(log.background, 0);
  EXPECT_EQ(log.fontFamily, "Fixedsys");
  EXPECT_EQ(log.fontPoints, 12);
  EXPECT_TRUE(frame.networkStarted);
  // Nothing moves the clock during the start-up here, so this shows that the pacer was started and
  // its mark is not still at zero.
  EXPECT_EQ(frame.pacer.passMark, clock.Ticks());
  EXPECT_TRUE(window.Dialogs().empty());

  // Window first, then the font, the background and the lines.
  const std::vector<std::string> journal = window.Journal();
  const std::vector<std::string> expected = {
      "open Test", "create 4", "font 4 Fixedsys 12", "background 4 0", "append 4",
      "scroll 4",  "append 4", "scroll 4",           "append 4",       "scroll 4"};
  EXPECT_EQ(journal, expected);
}

// An unknown name or address is no start-up error: the lines are written with an empty name and
// 0.0.0.0.
TEST_F(FrameTest, NoHostNameNorAddress) {
  net.computerName = "";
  net.ownAddress = 0;
  ASSERT_TRUE(StartUp(frame, test.program));
  EXPECT_EQ(window.Log(kChatLogId).plainText,
            "Program erfolgreich gestartet!\nEigene IP-Adresse: 0.0.0.0\nHostname: ");
  EXPECT_EQ(frame.ownAddressText, "0.0.0.0");
}

TEST_F(FrameTest, RandomIsSeededFromTheTickCount) {
  clock.SetTicks(424242);
  ASSERT_TRUE(StartUp(frame, test.program));
  RandomSource expected;
  SeedRandom(expected, 424242);
  EXPECT_TRUE(frame.random.engine == expected.engine);
  // The neighbouring seed must give another engine state, or the comparison above would prove
  // nothing.
  SeedRandom(expected, 424243);
  EXPECT_FALSE(frame.random.engine == expected.engine);
}

// The network starts before the window opens, so its failure leaves nothing to close. RunProgram
// still returns 0 and still calls releaseNetwork, but the stop is tied to a start that worked.
TEST_F(FrameTest, NetworkFailureShowsTheBoxBeforeAnyWindow) {
  net.failStart = true;
  EXPECT_EQ(RunProgram(frame, test.program), 0);
  const std::vector<HeadlessDialog> dialogs = window.Dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].text, std::string(kFatalPrefix) + "Init - Network - 0");
  EXPECT_FALSE(dialogs[0].windowOpen);
  EXPECT_FALSE(window.State().everOpened);
  EXPECT_EQ(test.calls, "release ");
  EXPECT_EQ(net.stops, 0) << "a network that never started is not stopped";
}

// By the time the font is set, the network runs and the window is open, so the failed start-up has
// to undo both: one stop and a closed window.
TEST_F(FrameTest, FontFailureShowsTheBoxOverTheOpenWindow) {
  window.failFont = true;
  EXPECT_EQ(RunProgram(frame, test.program), 0);
  const std::vector<HeadlessDialog> dialogs = window.Dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].text, std::string(kFatalPrefix) + "Font - Sysy - 0");
  EXPECT_TRUE(dialogs[0].windowOpen);
  EXPECT_TRUE(window.LogIsEmpty(kChatLogId)) << "fatal errors never reach the log";
  EXPECT_EQ(test.calls, "open release ");
  EXPECT_EQ(net.stops, 1);
  EXPECT_TRUE(window.State().closed);
}

// With no window there is no log control either, so the font, the start lines and a whole pass
// must get by without one.
TEST_F(FrameTest, StartUpGoesOnWithoutAWindow) {
  window.failOpen = true;
  ASSERT_TRUE(StartUp(frame, test.program));
  EXPECT_TRUE(RunPass(frame, test.program));
  EXPECT_TRUE(window.Dialogs().empty());
}

// The start-up sets the mark and no time passes before the first pass, so the full 33 ms remain.
// The sleep comes before the steps.
TEST_F(FrameTest, FirstPassSleepsNearlyAWholePeriod) {
  ASSERT_TRUE(StartUp(frame, test.program));
  test.workMs = 0;
  ASSERT_TRUE(RunPass(frame, test.program));
  ASSERT_EQ(clock.Sleeps().size(), 1u);
  EXPECT_EQ(clock.Sleeps()[0], 33u);
  EXPECT_EQ(test.calls, "open net win ");
}

TEST_F(FrameTest, LagBannerAfterElevenSlowPasses) {
  static const struct {
    const char* name;
    std::vector<uint32_t> work;  // what each pass takes before the next one paces
    int banners;
    int32_t lagAfter;
  } kCases[] = {
      {"ten slow then one fast", {40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 5}, 0, 0},
      {"ten slow", std::vector<uint32_t>(10, 40), 0, 10},
      {"eleven slow", std::vector<uint32_t>(11, 33), 1, 0},
      {"twenty-one slow", std::vector<uint32_t>(21, 50), 1, 10},
      {"twenty-two slow", std::vector<uint32_t>(22, 50), 2, 0},
      {"fast every other", {40, 5, 40, 5, 40, 5, 40, 5, 40, 5, 40, 5, 40, 5, 40, 5}, 0, 0},
  };
  for (const auto& c : kCases) {
    // Each case gets its own window, clock and frame, since a lag counter or log runs left by the
    // case before would spoil the counts.
    HeadlessWindow w;
    FakeClock fake(100);
    FakeNetStack fakeNet;
    Frame f(w, Platform{fake.AsClock(), fakeNet.AsNetStack()});
    TestProgram p(w);
    ASSERT_TRUE(StartUp(f, p.program)) << c.name;
    const std::size_t startRuns = w.Log(kChatLogId).runs.size();
    for (std::size_t i = 0; i < c.work.size(); ++i) {
      // The pass paces first, so time added here counts for this very pass. Of twenty-one slow
      // ones, the eleventh writes the banner and resets the counter, and the other ten bring it
      // back to 10.
      fake.Advance(c.work[i]);
      ASSERT_TRUE(RunPass(f, p.program)) << c.name;
    }
    const std::vector<LogRun> runs = w.Log(kChatLogId).runs;
    // Two runs per banner; the size has to be right before the loop pairs each run with its banner
    // line by the remainder of 2.
    ASSERT_EQ(runs.size(), startRuns + 2 * c.banners) << c.name;
    for (std::size_t i = startRuns; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].text, "\n" + std::string(kTestBanner[(i - startRuns) % 2])) << c.name;
      EXPECT_EQ(runs[i].colour, kPureRed) << c.name;
    }
    EXPECT_EQ(f.pacer.lagCounter, c.lagAfter) << c.name;
  }
}

TEST_F(FrameTest, WorkInsideTheStepsCountsAtTheNextPace) {
  ASSERT_TRUE(StartUp(frame, test.program));
  test.workMs = 40;  // every pass's own work is slow; the first pass sleeps, the rest do not
  ASSERT_TRUE(RunPass(frame, test.program));
  // The first pass paced before its own 40 ms of work, so it slept and counted as fast. These ten
  // each find the 40 ms of the pass before and bring the counter to 10, one short of the banner.
  for (int slow = 1; slow <= 10; ++slow) ASSERT_TRUE(RunPass(frame, test.program));
  EXPECT_EQ(BannerLines(), 0);
  ASSERT_TRUE(RunPass(frame, test.program));
  EXPECT_EQ(BannerLines(), 1);
  EXPECT_EQ(clock.Sleeps().size(), 1u);
}

// Where the pacing's wait goes: a clock that is not real time and a program that names no
// sockets sleep as before; otherwise the window waits on the program's sockets, no longer
// than until its timed work is due.
TEST(FrameWaitTest, TheWaitGoesToTheWindowOnlyInRealTime) {
  // The wait is the rest of the period or dueIn, whichever is shorter: 20 ms of work leaves 13,
  // and a message due in 5 cuts 33 to 5. At 0 neither a wait nor a sleep is made. Under the test
  // clock dueIn does not shorten the sleep. The 2 in each expected wait stands for the two sockets
  // named below.
  static const struct {
    const char* name;
    bool realTime;
    bool namesSockets;
    uint32_t dueIn;
    uint32_t work;  // before the pass
    std::vector<uint32_t> sleeps;
    std::vector<HeadlessWait> waits;
  } kCases[] = {
      {"test clock sleeps", false, true, kNeverDue, 0, {33}, {}},
      {"test clock, due soon, still the whole sleep", false, true, 5, 10, {23}, {}},
      {"no sockets named: a sleep", true, false, kNeverDue, 0, {33}, {}},
      {"real time waits on the sockets", true, true, kNeverDue, 0, {}, {{33, 2}}},
      {"rest of the period", true, true, kNeverDue, 20, {}, {{13, 2}}},
      {"held message due sooner", true, true, 5, 0, {}, {{5, 2}}},
      {"due later than the period", true, true, 40, 0, {}, {{33, 2}}},
      {"due now: no wait", true, true, 0, 0, {}, {}},
      {"slow pass: no wait", true, true, kNeverDue, 33, {}, {}},
  };
  for (const auto& c : kCases) {
    HeadlessWindow w;
    FakeClock fake(100);
    FakeNetStack fakeNet;
    Clock clock = fake.AsClock();
    // Has to be set before the Platform is built from this clock.
    clock.realTime = c.realTime;
    Frame f(w, Platform{clock, fakeNet.AsNetStack()});
    TestProgram p(w);
    if (c.namesSockets) {
      // Two sockets the kernel passes over; the window's queued resize ends the wait at once.
      p.program.waitSockets = [](std::vector<SocketInterest>& sockets) {
        sockets.push_back({-1, true, false, false});
        sockets.push_back({-2, true, false, false});
      };
    }
    p.program.nextDueIn = [&c] { return c.dueIn; };
    ASSERT_TRUE(StartUp(f, p.program)) << c.name;
    // Only what the one pass does may be compared with the case.
    fake.ClearSleeps();
    fake.Advance(c.work);
    ASSERT_TRUE(RunPass(f, p.program)) << c.name;
    EXPECT_EQ(fake.Sleeps(), c.sleeps) << c.name;
    EXPECT_EQ(w.Waits(), c.waits) << c.name;
  }
}

// A counter of 20 and a slow pass would be more than enough for the banner, but the window step
// ends the pass before the check, so a closing program writes nothing more to its log.
TEST_F(FrameTest, EndingPassSkipsTheLagCheck) {
  ASSERT_TRUE(StartUp(frame, test.program));
  frame.pacer.lagCounter = 20;
  clock.Advance(100);
  test.endLoop = true;
  EXPECT_FALSE(RunPass(frame, test.program));
  EXPECT_EQ(BannerLines(), 0);
}

TEST_F(FrameTest, RunProgramEndsWhenTheWindowStepSaysSo) {
  int passes = 0;
  // This replaces the recording step, so "win " is missing from the calls. The third pass returns
  // false only after its network step has run, hence three times "net ".
  test.program.windowStep = [&] { return ++passes < 3; };
  EXPECT_EQ(RunProgram(frame, test.program), 0);
  EXPECT_EQ(passes, 3);
  EXPECT_EQ(test.calls, "open net net net release ");
  EXPECT_EQ(net.starts, 1);
  EXPECT_EQ(net.stops, 1);
  EXPECT_TRUE(window.State().closed);
  // The flag is cleared along with the stop, so the frame does not go on claiming a running
  // network.
  EXPECT_FALSE(frame.networkStarted);
}

}  // namespace
}  // namespace chat
