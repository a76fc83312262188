// The host beside hostile peers: the real host in a child process on a headless window, raw
// participants on loopback. Its peak memory with stalled newcomers and a flooder of 100 KB
// lines, another's delay beside a flood of tiny lines and beside one of 100 KB lines, and its
// processor time at a descriptor limit of 64 with newcomers knocking.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/e2e_figures.h"
#include "bench/host_process.h"
#include "core/protocol.h"
#include "support/cpu_split.h"
#include "support/loopback.h"
#include "support/raw_peer.h"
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

// Defaults for the flags ParseOptions reads. Participant 0 floods, participant 1 sends the timed
// lines and those from 2 up are the readers waited for.
struct Options {
  int stalled = 200;
  int floodSeconds = 20;
  int room = 10;  // the flooder, the one whose lines are timed, and readers
  int newcomers = 100;
  int limit = 64;
};

// The payload alone; PublicMessage and, in some lines, a number or an end mark come on top.
constexpr std::size_t kLongLine = 100 * 1000;
constexpr int kTinyLines = 100000;
// At kLongLine each this makes a flood of about 100 MB, built as one string before it is sent.
constexpr int kLongLines = 1000;
// The two seconds that ProbeDelays runs at least give about 40 timed lines at this pace.
constexpr auto kProbeEvery = milliseconds(50);

double Mb(int64_t kb) { return static_cast<double>(kb) / 1024.0; }

// A room in a fresh host, filled with the pauses skipped; false when it could not be made.
bool FillRoom(HostProcess& host, Room& room, int size, uint16_t& port) {
  // Port 0 means the host never reported one, so there is nothing to join.
  port = host.WaitForPort();
  if (port == 0) return false;
  // The flag covers the joins alone: it is cleared before the result is looked at, so a failed
  // fill resets it too and later measurements meet the host's real pauses.
  host.SetFilling(true);
  std::string failure;
  const bool joined = room.Join(port, size, &failure);
  host.SetFilling(false);
  if (!joined) std::fprintf(stderr, "%s\n", failure.c_str());
  return joined;
}

// Newcomers that answer "DATA?" and then read no more, their receive buffers small.
std::vector<std::unique_ptr<testing::RawPeer>> Stall(uint16_t port, int count) {
  std::vector<std::unique_ptr<testing::RawPeer>> stalled;
  for (int k = 0; k < count; ++k) {
    auto peer = std::make_unique<testing::RawPeer>();
    // The first newcomer that fails ends the loop, so the result may be shorter than `count`; the
    // caller prints its real size.
    if (!peer->Connect(port, {.receiveBuffer = 4096})) break;
    if (peer->TakeThrough(kDataRequest).empty()) break;
    // The running number keeps the names apart: still0, still1 and so on.
    peer->Send(LoginReplyMessage("still" + std::to_string(k), 16, "pc", "10.0.0.9"));
    stalled.push_back(std::move(peer));
  }
  return stalled;
}

// Reads the host's memory at four moments: with three participants in, at its peak, after the
// flood and after the leaving. The result tells whether both readers got the whole flood; the
// memory figures are printed, not judged.
bool MeasureMemory(const Options& o, const testing::CpuSplit& cpus) {
  HostProcess host(cpus);
  Room room;
  uint16_t port = 0;
  if (!FillRoom(host, room, 3, port)) return false;
  room.StartReading();
  // Taken before the stalled newcomers come, so their cost shows in the later figures.
  const int64_t startKb = host.ResidentKb();
  // The vector owns the peers until the function returns, so they outlast the last memory reading.
  const auto stalled = Stall(port, o.stalled);
  // Numbered 100 KB lines from participant 0 for the whole time.
  int sent = 0;
  const auto end = steady_clock::now() + seconds(o.floodSeconds);
  // The clock is looked at between blocks of ten lines, about 1 MB each, so the flood may overrun
  // its time by one block.
  while (steady_clock::now() < end) {
    std::string block;
    for (int k = 0; k < 10; ++k) {
      block += PublicMessage(testing::NumberedText(sent++, std::string(kLongLine, 'x')));
    }
    // `sent` already counts the ten lines of a block that failed, and the wait below asks for them
    // as well.
    if (!room.Send(0, block)) break;
  }
  // The peak is read after this wait, so it includes the time in which the host works off what is
  // still queued.
  const bool all = room.WaitForLineCount({1, 2}, sent, seconds(120));
  const int64_t peakKb = host.PeakResidentKb();
  const int64_t afterKb = host.ResidentKb();
  // Takes off the room's own three participants; with 200 stalled and 203 clients, 200 were kept.
  const int kept = host.Clients() - 3;
  room.StopReading();
  for (int i = 0; i < room.Size(); ++i) room.Drop(i, false);
  // Waits at most 20 seconds for the host to notice the departures; the memory is read then in
  // either case.
  testing::WaitUntil([&] { return host.Clients() == 0; }, seconds(20));
  const int64_t leftKb = host.ResidentKb();
  std::printf(
      "stalled newcomers: %zu beside %d lines of 100 KB in %d s: host RSS %.1f MB at start, "
      "peak %.1f MB, %.1f MB after the flood, %.1f MB after all left; %d stalled still kept; "
      "readers got every line: %s\n",
      stalled.size(), sent, o.floodSeconds, Mb(startKb), Mb(peakKb), Mb(afterKb), Mb(leftKb), kept,
      all ? "yes" : "no");
  return all;
}

// Participant 1's lines, one every kProbeEvery, while participant 0 sends `flood`; their
// delays at the slowest reader, in ms.
std::vector<double> ProbeDelays(Room& room, const std::string& flood) {
  // At one line every 50 ms this caps the probing at about 200 seconds. Records are asked for up
  // front for the highest possible number, since the count sent depends on how long the flood
  // takes.
  constexpr int kMostProbes = 4000;
  room.ExpectLines(kMostProbes);
  // Without a flood this starts false, and the two-second minimum alone decides how long the
  // probing lasts. It is atomic because the flooder thread clears it while this one reads it.
  std::atomic<bool> flooding{!flood.empty()};
  // The whole flood goes out in one Send, so it needs its own thread for participant 1 to keep its
  // pace meanwhile. The thread holds references to locals and must be joined before they go.
  std::thread flooder([&] {
    if (!flood.empty()) room.Send(0, flood);
    flooding = false;
  });
  int probes = 0;
  const auto least = steady_clock::now() + seconds(2);
  while ((flooding || steady_clock::now() < least) && probes < kMostProbes) {
    // The number sent is also the index under which the line's record is found below.
    room.SendLine(1, probes++);
    std::this_thread::sleep_for(kProbeEvery);
  }
  flooder.join();
  std::vector<int> readers;
  for (int i = 2; i < room.Size(); ++i) readers.push_back(i);
  // The result is not needed: a line that is still short of receivers shows in its receipts.
  room.WaitForLineCount(readers, probes, seconds(60));
  std::vector<double> delays;
  const std::vector<testing::LineRecord> records = room.Records();
  for (int seq = 0; seq < probes; ++seq) {
    const testing::LineRecord& r = records[static_cast<std::size_t>(seq)];
    // Compared with the whole room, participants 0 and 1 included, so a delay is taken just from
    // lines that reached everybody.
    if (r.receipts < room.Size()) continue;  // counted below as lost
    delays.push_back(duration<double, std::milli>(r.lastReceived - r.sent).count());
  }
  if (delays.size() < static_cast<std::size_t>(probes)) {
    std::printf("  %zu of %d timed lines did not reach everybody\n",
                static_cast<std::size_t>(probes) - delays.size(), probes);
  }
  return delays;
}

// Gives each flood a row of its own. A row without a single complete timed line makes the result
// false; some lost lines are reported but do not.
bool MeasureDelays(const Options& o, const testing::CpuSplit& cpus) {
  std::string tiny;
  // Nine bytes a line, so 100,000 of them make 900,000 bytes.
  for (int k = 0; k < kTinyLines; ++k) tiny += "MESSAGE|x";
  // Ended by the room's line mark, so a reader takes each as it comes.
  std::string longs;
  for (int k = 0; k < kLongLines; ++k) longs += PublicMessage(std::string(kLongLine, 'x') + "~");
  static const struct {
    const char* name;
    const std::string* flood;
  } kFloods[] = {
      {"no flood", nullptr}, {"100,000 tiny lines", &tiny}, {"1,000 lines of 100 KB", &longs}};
  std::printf("another's line beside a flood, %d in the room (ms, at the slowest reader):\n",
              o.room);
  std::printf("%-22s %7s %7s %7s %7s\n", "", "p50", "p99", "max", "lines");
  bool ok = true;
  for (const auto& f : kFloods) {
    // A fresh host and room for each flood, so no backlog of one flood weighs on the delays of the
    // next.
    HostProcess host(cpus);
    Room room;
    uint16_t port = 0;
    if (!FillRoom(host, room, o.room, port)) return false;
    room.StartReading();
    // A null flood becomes the empty string, which ProbeDelays takes as no flood.
    const std::vector<double> delays = ProbeDelays(room, f.flood ? *f.flood : std::string());
    if (delays.empty()) {
      ok = false;
      continue;
    }
    std::printf("%-22s %7.1f %7.1f %7.1f %7zu\n", f.name, e2e::Percentile(delays, 50),
                e2e::Percentile(delays, 99), e2e::Percentile(delays, 100), delays.size());
  }
  return ok;
}

// Compares the host's processor share before and after the newcomers connect, then checks that a
// line still passes between two participants already in the room.
bool MeasureDescriptorLimit(const Options& o, const testing::CpuSplit& cpus) {
  HostProcess host(cpus, static_cast<rlim_t>(o.limit));
  Room room;
  uint16_t port = 0;
  if (!FillRoom(host, room, 3, port)) return false;
  room.StartReading();
  const int64_t idleStart = host.CpuMicros();
  std::this_thread::sleep_for(seconds(5));
  // Five seconds are 5e6 microseconds: 50,000 used would be a share of 0.01, printed as 1.0%.
  const double idleShare = static_cast<double>(host.CpuMicros() - idleStart) / 5e6;
  std::vector<SocketId> knocking;
  for (int k = 0; k < o.newcomers; ++k) {
    // The newcomers connect and send nothing. The kernel can complete a connection before the host
    // accepts it, so the number here is not the number the host took in.
    const SocketId fd = testing::ConnectLoopback(port);
    if (fd >= 0) knocking.push_back(fd);
  }
  // Read after the connecting, so the share covers the time with the newcomers waiting.
  const int64_t start = host.CpuMicros();
  const auto began = steady_clock::now();
  std::this_thread::sleep_for(seconds(5));
  room.ExpectLines(1);
  room.SendLine(1, 0);
  const bool served = room.WaitForLineCount({2}, 1, seconds(10));
  // The wait for the line may add up to ten seconds, so the share is divided by the time measured,
  // not by five.
  const double wall = duration<double>(steady_clock::now() - began).count();
  const double share = static_cast<double>(host.CpuMicros() - start) / 1e6 / wall;
  std::printf(
      "descriptor limit %d, %zu newcomers knocking: host CPU %.1f%% of a core (%.1f%% before "
      "they came), the present served: %s\n",
      o.limit, knocking.size(), 100 * share, 100 * idleShare, served ? "yes" : "no");
  // These are bare descriptors without an owner, closed once the figures are printed.
  for (SocketId fd : knocking) close(static_cast<int>(fd));
  return served;
}

// Takes name and value pairs. atoi turns a word into 0, which the checks below refuse for
// --seconds, --room and --limit.
bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view name = argv[i];
    const int value = std::atoi(argv[i + 1]);
    if (name == "--stalled") {
      o.stalled = value;
    } else if (name == "--seconds") {
      o.floodSeconds = value;
    } else if (name == "--room") {
      o.room = value;
    } else if (name == "--newcomers") {
      o.newcomers = value;
    } else if (name == "--limit") {
      o.limit = value;
    } else {
      return false;
    }
  }
  // A complete set of pairs leaves argc odd, counting the program's name; a name without a value
  // makes it even. The room needs three so that ProbeDelays has a reader at index 2.
  return argc % 2 == 1 && o.stalled >= 0 && o.stalled <= 250 && o.floodSeconds > 0 && o.room >= 3 &&
         o.room <= 250 && o.limit >= 16;
}

}  // namespace
}  // namespace chat

int main(int argc, char** argv) {
  chat::Options options;
  if (!chat::ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: %s [--stalled 200] [--seconds 20] [--room 10] [--newcomers 100] "
                 "[--limit 64]\n",
                 argv[0]);
    return 2;
  }
  // This process holds the sockets of the participants and newcomers, so its own limit is raised
  // before any are opened.
  chat::testing::RaiseDescriptorLimit();
  const chat::testing::CpuSplit cpus = chat::testing::SplitCpusForParticipants();
  std::printf("%u cores, %s\n", std::thread::hardware_concurrency(),
              cpus.split ? "the host on one, the participants on the others" : "all on one");
  bool ok = chat::MeasureMemory(options, cpus);
  // The call stands before `&& ok`, so an earlier failure does not skip this measurement.
  ok = chat::MeasureDelays(options, cpus) && ok;
  ok = chat::MeasureDescriptorLimit(options, cpus) && ok;
  return ok ? 0 : 1;
}
