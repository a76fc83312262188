// The loop that wakes at once: the headless window's wait ends on what it watches and says
// which socket is readable or writable, and a host that wakes on the first piece of a large
// line still takes it whole, splits glued lines and loses nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless/headless_window.h"
#include "support/host_run.h"
#include "support/loopback_pair.h"

namespace chat::testing {
namespace {

using namespace std::chrono_literals;

using Pair = LoopbackPair;

// A wait far longer than any test: it can end only by what it watches.
constexpr uint32_t kLongWaitMs = 600000;

TEST(HeadlessWaitTest, EndsOnWhatItWatchesAndSaysWhat) {
  // The answer, as "rw" for the first socket and "r" for the second: '-' where a flag is false.
  static const struct {
    const char* name;
    bool write;  // the first socket is asked for room to write
    void (*during)(HeadlessWindow& window, Pair& first, Pair& second);
    const char* first;
    const char* second;
  } kCases[] = {
      {"an event queued meanwhile", false,
       [](HeadlessWindow& window, Pair&, Pair&) { window.PressReturn(); }, "--", "-"},
      {"bytes on the second socket", false,
       [](HeadlessWindow&, Pair&, Pair& second) { SendAll(second.far, "MESSAGE|x"); }, "--", "r"},
      {"the first one's peer closes", false,
       [](HeadlessWindow&, Pair& first, Pair&) {
         NetClose(first.far);
         first.far = -1;
       },
       "r-", "-"},
      {"the first one's peer resets", false,
       [](HeadlessWindow&, Pair& first, Pair&) {
         ResetClose(first.far);
         first.far = -1;
       },
       "r-", "-"},
      {"room to write, at once", true, nullptr, "-w", "-"},
  };
  for (const auto& c : kCases) {
    HeadlessWindow window;
    window.AddReturnShortcut(0);
    Pair first, second;
    ASSERT_GE(first.far, 0) << c.name;
    std::vector<SocketInterest> sockets = {{first.near, true, c.write}, {second.near}};
    std::atomic<bool> done{false};
    std::thread waiter([&] {
      window.WaitForInput(sockets, kLongWaitMs);
      done = true;
    });
    // The window records a wait as it begins it; what comes after lands inside the wait.
    EXPECT_TRUE(WaitUntil([&] { return !window.Waits().empty(); })) << c.name;
    if (c.during != nullptr) c.during(window, first, second);
    const bool ended = WaitUntil([&] { return done.load(); });
    if (!ended) window.RequestClose();  // ends the wait, so the thread can be joined
    waiter.join();
    ASSERT_TRUE(ended) << c.name;
    const std::string answer = std::string(sockets[0].readable ? "r" : "-") +
                               (sockets[0].writable ? "w" : "-") + " " +
                               (sockets[1].readable ? "r" : "-") + (sockets[1].writable ? "w" : "");
    EXPECT_EQ(answer, std::string(c.first) + " " + c.second) << c.name;
  }
}

// An idle program hands its wait the same list pass after pass, which the set takes as
// standing: a change in what is asked, or in the order, must still reach the answer.
TEST(HeadlessWaitTest, TheSameListAgainAndAChangeInItAreBothAnswered) {
  HeadlessWindow window;
  Pair first, second;
  ASSERT_GE(second.far, 0);
  std::vector<SocketInterest> sockets = {{first.near}, {second.near}};
  window.WaitForInput(sockets, 0);
  SendAll(second.far, "MESSAGE|x");
  window.WaitForInput(sockets, kLongWaitMs);
  EXPECT_FALSE(sockets[0].readable);
  EXPECT_TRUE(sockets[1].readable) << "bytes on the same list";

  // The first socket now asks for room, which it has: the wait ends at once and says so.
  sockets[0].write = true;
  window.WaitForInput(sockets, kLongWaitMs);
  EXPECT_TRUE(sockets[0].writable) << "write asked on the same list";
  EXPECT_TRUE(sockets[1].readable);

  // The same sockets the other way round: each answer in its entry's place.
  std::vector<SocketInterest> swapped = {{second.near}, {first.near}};
  window.WaitForInput(swapped, kLongWaitMs);
  EXPECT_TRUE(swapped[0].readable);
  EXPECT_FALSE(swapped[0].writable) << "not asked";
  EXPECT_FALSE(swapped[1].readable);
  EXPECT_FALSE(swapped[1].writable) << "no longer asked";
}

TEST(HeadlessWaitTest, AnEventAlreadyQueuedEndsItAtOnceAndStaysQueued) {
  HeadlessWindow window;
  window.RequestClose();
  Pair pair;
  std::vector<SocketInterest> sockets = {{pair.near}};
  window.WaitForInput(sockets, kLongWaitMs);  // would hang the suite if it waited
  EXPECT_EQ(window.PendingEvents(), 1);
  EXPECT_EQ(window.NextEvent().kind, WindowEvent::Kind::kClose);
}

// A host on the real clock wakes at the first piece of each line. A line of 300,000 bytes
// that comes in pieces a millisecond apart still reaches the others as one line, two lines
// glued in one send as two, and every line of a quick run arrives, in order.
TEST(WakingHostTest, LargeLinesWholeGluedLinesSplitNothingLost) {
  uint16_t port = 0;
  const std::unique_ptr<HostRun> run = StartOpenHost(port);
  ASSERT_NE(run, nullptr);
  Participant anna{"Anna", 255, "10.0.0.1"};
  Participant bert{"Bert", 65280, "10.0.0.2"};
  Participant cleo{"Cleo", 16711680, "10.0.0.3"};
  for (Participant* p : {&anna, &bert, &cleo}) ASSERT_TRUE(LogIn(*run, *p, port)) << p->name;
  ASSERT_FALSE(anna.peer.TakeThrough(cleo.Introduction()).empty());
  ASSERT_FALSE(bert.peer.TakeThrough(cleo.Introduction()).empty());

  const std::string large(300000, 'y');
  const std::string message = PublicMessage(large);
  constexpr std::size_t kPiece = 10000;
  for (std::size_t at = 0; at < message.size(); at += kPiece) {
    ASSERT_TRUE(anna.peer.Send(std::string_view(message).substr(at, kPiece)));
    std::this_thread::sleep_for(1ms);  // the pieces arrive apart, each waking the host
  }
  std::string expected = ColorMessage(anna.colour, PublicLine("Anna", large));
  // After the large line's rest, so that the two stay apart from it.
  ASSERT_TRUE(cleo.peer.WaitFor(expected));
  ASSERT_TRUE(bert.peer.Send(PublicMessage("eins") + PublicMessage("zwei")));
  expected += ColorMessage(bert.colour, PublicLine("Bert", "eins")) +
              ColorMessage(bert.colour, PublicLine("Bert", "zwei"));
  ASSERT_TRUE(cleo.peer.WaitFor(expected));
  // One writer, so that the order is the sender's: the host serves the lowest slot first.
  constexpr int kQuickLines = 200;
  for (int k = 0; k < kQuickLines; ++k) {
    ASSERT_TRUE(anna.peer.Send(PublicMessage("q" + std::to_string(k))));
    expected += ColorMessage(anna.colour, PublicLine("Anna", "q" + std::to_string(k)));
  }
  ASSERT_TRUE(cleo.peer.WaitFor(PublicLine("Anna", "q" + std::to_string(kQuickLines - 1))));
  EXPECT_EQ(cleo.peer.Take(expected.size()), expected);
  int logged = 0;
  for (const LogLine& line : run->Lines()) logged += line.text == PublicLine("Anna", large);
  EXPECT_EQ(logged, 1);
}

}  // namespace
}  // namespace chat::testing
