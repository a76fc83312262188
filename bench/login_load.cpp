// Logins beside a running room: the real host in a child process on a headless window, raw
// participants on loopback. What a login costs the others' lines, what silent newcomers cost,
// how long a room of 254 takes to fill, and the spacing of every introduction at each newcomer.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/e2e_figures.h"
#include "bench/host_process.h"
#include "bench/number_list.h"
#include "core/framing.h"
#include "core/protocol.h"
#include "host/login_state.h"
#include "support/cpu_split.h"
#include "support/loopback.h"
#include "support/room.h"
#include "support/wait_until.h"

namespace chat {
namespace {

using bench::HostProcess;
using std::chrono::duration;
using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;
using testing::Room;
using testing::SteadyTime;

constexpr double kTargetExtraMs = 10;      // over the relay delay without a login
constexpr double kTargetFillSeconds = 60;  // a room of 254
constexpr double kPauseMs = kIntroductionPauseMs;

struct Options {
  std::vector<int> sizes = {50, 254};  // the newcomer is the N-th
  int silentRoom = 50;
  int silentCount = 20;
  int silentRounds = 5;
  int fill = 254;
  int baselineLines = 100;
  double rate = 10;  // lines a second
};

// A newcomer as a client would be: it answers "DATA?" at once and stamps every
// introduction as its read returns (introductions that one read brings together share it).
struct Joiner {
  std::string name;
  ColourNumber colour = 0;
  SocketId fd = -1;
  std::string stream;
  SteadyTime replied{};
  SteadyTime in{};                  // its own introduction arrived
  SteadyTime knowsAll{};            // every other participant's introduction arrived
  std::vector<SteadyTime> present;  // introductions before its own: of those present
  int others = 0;                   // introductions of others, before and after its own
  bool asked = false;
  bool done = false;
};

// Takes the whole messages of the joiner's stream; true once it knows `total - 1` others.
bool ReadJoiner(Joiner& j, int total, SteadyTime now) {
  if (!j.asked && j.stream.starts_with(kDataRequest)) {
    j.stream.erase(0, kDataRequest.size());
    j.asked = testing::SendAll(j.fd, LoginReplyMessage(j.name, j.colour, "loadbox", "127.0.0.1"));
    j.replied = now;
  }
  while (j.asked && !j.stream.empty()) {
    const FrontMessage front = MeasureFront(j.stream, Direction::kToClient);
    if (front.state == FrontState::kIncomplete) break;
    const std::string message = j.stream.substr(0, front.length);
    j.stream.erase(0, front.length);
    if (MessageField(message, 2) != "CLIENT_NEW") continue;
    if (ReadClientNew(message).name == j.name) {
      j.in = now;
      continue;
    }
    ++j.others;
    if (j.in == SteadyTime{}) j.present.push_back(now);
  }
  if (!j.done && j.in != SteadyTime{} && j.others >= total - 1) {
    j.knowsAll = now;
    j.done = true;
  }
  return j.done;
}

// Logs the joiners in, the next one connecting as soon as the one before has been asked for
// its data; until each knows everybody or `timeout`. False on a connection that failed.
bool RunJoiners(std::vector<Joiner>& joiners, uint16_t port, int total, seconds timeout) {
  testing::ReadWatch watch;
  std::size_t connected = 0;
  const auto connectNext = [&] {
    if (connected >= joiners.size()) return true;
    Joiner& j = joiners[connected];
    j.fd = testing::ConnectLoopback(port);
    return j.fd >= 0 && watch.Add(j.fd, static_cast<uint32_t>(connected++));
  };
  bool ok = connectNext();
  const auto deadline = steady_clock::now() + timeout;
  std::size_t finished = 0;
  std::vector<uint32_t> events(256);
  char block[65536];
  while (ok && finished < joiners.size() && steady_clock::now() < deadline) {
    const int ready = watch.Wait(events, 20);
    for (int k = 0; k < ready; ++k) {
      Joiner& j = joiners[events[static_cast<std::size_t>(k)]];
      const bool wasAsked = j.asked;
      for (;;) {
        const IoResult got = NetReceiveNow(j.fd, block, sizeof block);
        if (got.status != IoStatus::kDone) break;
        j.stream.append(block, static_cast<std::size_t>(got.bytes));
      }
      const bool wasDone = j.done;
      if (ReadJoiner(j, total, steady_clock::now()) && !wasDone) ++finished;
      if (!wasAsked && j.asked) ok = connectNext();
    }
  }
  return ok && finished == joiners.size();
}

std::vector<Joiner> MakeJoiners(int count, int first) {
  std::vector<Joiner> joiners(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    joiners[static_cast<std::size_t>(i)].name = 'n' + std::to_string(first + i);
    joiners[static_cast<std::size_t>(i)].colour = 0x200000 + first + i;
  }
  return joiners;
}

// The least time between the reply and the first introduction of those present, and between
// two of them; 1e9 when nobody was present.
double LeastGapMs(const Joiner& j) {
  double least = 1e9;
  SteadyTime before = j.replied;
  for (SteadyTime at : j.present) {
    least = std::min(least, duration<double, std::milli>(at - before).count());
    before = at;
  }
  return least;
}

double Ms(SteadyTime from, SteadyTime to) {
  return duration<double, std::milli>(to - from).count();
}

// Numbered lines from participant 0 at the rate while `running` holds (at least `least`);
// each line's delay to the last participant to receive it.
std::vector<double> SendLines(Room& room, double rate, int least,
                              const std::function<bool()>& running, int& lost) {
  constexpr int kMaxLines = 100000;
  std::vector<int> countBefore;
  for (int i = 0; i < room.Size(); ++i) countBefore.push_back(room.LineCount(i));
  room.ExpectLines(kMaxLines);
  // Each line at a random moment of the first half of its period, so that the lines sample
  // the host's pass rhythm evenly.
  const duration<double> period(1.0 / rate);
  std::mt19937 random(20261222);
  std::uniform_real_distribution<double> offset(0, 0.5);
  const auto start = steady_clock::now();
  int sent = 0;
  while (sent < kMaxLines && (sent < least || running())) {
    std::this_thread::sleep_until(start + std::chrono::duration_cast<steady_clock::duration>(
                                              period * (sent + offset(random))));
    room.SendLine(0, sent);
    ++sent;
  }
  testing::WaitUntil(
      [&] {
        for (int i = 0; i < room.Size(); ++i) {
          if (room.LineCount(i) < countBefore[static_cast<std::size_t>(i)] + sent) return false;
        }
        return true;
      },
      seconds(10));
  std::vector<double> delays;
  lost = 0;
  const std::vector<testing::LineRecord> records = room.Records();
  for (int seq = 0; seq < sent; ++seq) {
    const testing::LineRecord& r = records[static_cast<std::size_t>(seq)];
    if (r.receipts < room.Size()) {
      ++lost;
      continue;
    }
    delays.push_back(Ms(r.sent, r.lastReceived));
  }
  return delays;
}

struct Figures {
  double p50 = 0, p99 = 0, max = 0;
  std::size_t count = 0;
};

Figures Of(const std::vector<double>& v) {
  if (v.empty()) return {};
  return {e2e::Percentile(v, 50), e2e::Percentile(v, 99), e2e::Percentile(v, 100), v.size()};
}

void PrintFigures(const char* what, const Figures& f) {
  std::printf("| %s | %zu | %.1f | %.1f | %.1f |\n", what, f.count, f.p50, f.p99, f.max);
}

// A fresh host with `present` participants filled in fast, reading from then on.
struct SeatedRoom {
  SeatedRoom(int present, const testing::CpuSplit& cpus) : host(cpus) {
    port = host.WaitForPort();
    if (port == 0) return;
    testing::RoomOptions options;
    options.keepLines = false;
    room = std::make_unique<Room>(options);
    host.SetFilling(true);
    ready = room->Join(port, present);
    host.SetFilling(false);
    room->StartReading();
  }
  HostProcess host;
  uint16_t port = 0;
  std::unique_ptr<Room> room;
  bool ready = false;
};

bool MeasureDuringLogin(int size, const Options& o, const testing::CpuSplit& cpus) {
  SeatedRoom seated(size - 1, cpus);
  if (!seated.ready) {
    std::printf("N = %d: the room could not be filled\n", size);
    return false;
  }
  int lostBefore = 0, lostDuring = 0;
  const Figures before = Of(SendLines(
      *seated.room, o.rate, o.baselineLines, [] { return false; }, lostBefore));
  std::vector<Joiner> newcomer = MakeJoiners(1, size);
  std::atomic<bool> loggingIn{true};
  bool joined = false;
  std::thread login([&] {
    joined = RunJoiners(newcomer, seated.port, size, seconds(120));
    loggingIn = false;
  });
  const Figures during = Of(SendLines(
      *seated.room, o.rate, 1, [&] { return loggingIn.load(); }, lostDuring));
  login.join();
  const Joiner& j = newcomer[0];
  std::printf(
      "\nA newcomer logs in as the %d-th: %s, its own introduction %.2f s after its reply, "
      "least gap between introductions %.1f ms\n\n",
      size, joined ? "admitted" : "NOT ADMITTED", Ms(j.replied, j.in) / 1000, LeastGapMs(j));
  std::printf("| participant 0's lines to the last of %d | lines | p50 ms | p99 ms | max ms |\n",
              size - 1);
  std::printf("|---|---|---|---|---|\n");
  PrintFigures("no login", before);
  PrintFigures("during the login", during);
  const double extra = during.p99 - before.p99;
  std::printf(
      "\nTarget: at most %.0f ms above the relay delay without a login: p50 %+.1f ms, "
      "p99 %+.1f ms: %s; lines lost %d\n",
      kTargetExtraMs, during.p50 - before.p50, extra,
      during.p50 - before.p50 <= kTargetExtraMs && extra <= kTargetExtraMs ? "met" : "MISSED",
      lostBefore + lostDuring);
  return joined && lostBefore + lostDuring == 0 && LeastGapMs(j) >= kPauseMs;
}

bool MeasureSilent(const Options& o, const testing::CpuSplit& cpus) {
  SeatedRoom seated(o.silentRoom, cpus);
  if (!seated.ready) return false;
  int lostBefore = 0, lostDuring = 0;
  const Figures before = Of(SendLines(
      *seated.room, o.rate, o.baselineLines, [] { return false; }, lostBefore));
  std::vector<double> during;
  for (int round = 0; round < o.silentRounds; ++round) {
    std::vector<SocketId> silent;
    for (int k = 0; k < o.silentCount; ++k) {
      silent.push_back(testing::ConnectLoopback(seated.port));
    }
    // Until the last of them has been refused, its login's wait over.
    const auto until = steady_clock::now() + milliseconds(kLoginWaitMs + 200);
    int lost = 0;
    const std::vector<double> delays = SendLines(
        *seated.room, o.rate, 1, [&] { return steady_clock::now() < until; }, lost);
    lostDuring += lost;
    during.insert(during.end(), delays.begin(), delays.end());
    for (SocketId fd : silent) NetClose(fd);
  }
  std::printf("\n%d silent newcomers at once, %d rounds, beside %d participants\n\n", o.silentCount,
              o.silentRounds, o.silentRoom);
  std::printf("| participant 0's lines to the last of %d | lines | p50 ms | p99 ms | max ms |\n",
              o.silentRoom);
  std::printf("|---|---|---|---|---|\n");
  PrintFigures("no newcomer", before);
  PrintFigures("silent newcomers waiting", Of(during));
  std::printf("\nlines lost %d\n", lostBefore + lostDuring);
  return lostBefore + lostDuring == 0;
}

bool MeasureFill(const Options& o, const testing::CpuSplit& cpus) {
  HostProcess host(cpus);
  const uint16_t port = host.WaitForPort();
  if (port == 0) return false;
  std::vector<Joiner> joiners = MakeJoiners(o.fill, 0);
  const auto start = steady_clock::now();
  const bool ok = RunJoiners(joiners, port, o.fill, seconds(300));
  double lastIn = 0, lastKnows = 0, least = 1e9;
  int tooClose = 0;
  for (const Joiner& j : joiners) {
    lastIn = std::max(lastIn, Ms(start, j.in));
    lastKnows = std::max(lastKnows, Ms(start, j.knowsAll));
    const double gap = LeastGapMs(j);
    least = std::min(least, gap);
    tooClose += gap < kPauseMs ? 1 : 0;
  }
  std::printf("\nA room of %d filled, each joining as soon as the one before was asked: %s\n",
              o.fill, ok ? "all in" : "NOT ALL IN");
  std::printf(
      "  the last own introduction after %.1f s; everybody knows everybody after %.1f s "
      "(at most %.0f s: %s)\n",
      lastIn / 1000, lastKnows / 1000, kTargetFillSeconds,
      ok && lastKnows / 1000 <= kTargetFillSeconds ? "met" : "MISSED");
  std::printf(
      "  least gap between two introductions at any newcomer %.1f ms (at least %.0f): "
      "%s; newcomers with a closer pair: %d\n",
      least, kPauseMs, tooClose == 0 ? "met" : "MISSED", tooClose);
  return ok && tooClose == 0;
}

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view name = argv[i];
    const int value = std::atoi(argv[i + 1]);
    if (name == "--sizes") {
      if (!ParseNumberList(argv[i + 1], 2, kSlotCount, o.sizes)) return false;
    } else if (name == "--silent-room") {
      o.silentRoom = value;
    } else if (name == "--silent") {
      o.silentCount = value;
    } else if (name == "--rounds") {
      o.silentRounds = value;
    } else if (name == "--fill") {
      o.fill = value;
    } else if (name == "--lines") {
      o.baselineLines = value;
    } else {
      return false;
    }
  }
  return argc % 2 == 1 && o.silentRoom >= 1 && o.silentRoom + o.silentCount <= kSlotCount &&
         o.fill >= 0 && o.fill <= kSlotCount && o.baselineLines > 0;
}

}  // namespace
}  // namespace chat

int main(int argc, char** argv) {
  chat::Options options;
  if (!chat::ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: %s [--sizes 50,254] [--lines 100] [--silent-room 50] [--silent 20] "
                 "[--rounds 5] [--fill 254]\n",
                 argv[0]);
    return 2;
  }
  chat::testing::RaiseDescriptorLimit();
  const chat::testing::CpuSplit cpus = chat::testing::SplitCpusForParticipants();
  std::printf("%u cores, %s; lines at %.3g a second; the host's loop as it is\n",
              std::thread::hardware_concurrency(),
              cpus.split ? "the host on one, the participants on the others" : "all on one",
              options.rate);
  bool ok = true;
  for (int size : options.sizes) ok = chat::MeasureDuringLogin(size, options, cpus) && ok;
  if (options.silentCount > 0) ok = chat::MeasureSilent(options, cpus) && ok;
  if (options.fill > 0) ok = chat::MeasureFill(options, cpus) && ok;
  return ok ? 0 : 1;
}
