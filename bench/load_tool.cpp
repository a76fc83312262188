// The host under load: the real host in a child process on a headless window, N raw
// participants on loopback, and for each N the latency of a public line to its last
// receiver, the host's processor time while idle, its resident memory and the lines lost.
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/e2e_figures.h"
#include "bench/host_process.h"
#include "bench/number_list.h"
#include "support/cpu_split.h"
#include "support/room.h"

namespace chat {
namespace {

using bench::HostProcess;
using e2e::Percentile;
using std::chrono::duration;
using std::chrono::seconds;
using std::chrono::steady_clock;
using testing::Room;

// Defaults for the flags. Size 0 measures a host with nobody in: its memory and idle time, without
// lines.
struct Options {
  std::vector<int> sizes = {0, 1, 10, 50, 100, 254};
  int lines = 600;   // public lines per room size
  double rate = 10;  // lines a second, from the participants in turn
  int idleSeconds = 10;
};

// The targets for the full room.
constexpr int kTargetRoom = 254;
// Report compares these with the figures of the room of kTargetRoom; a miss is printed and leaves
// the exit code alone.
constexpr double kTargetP50Ms = 20;
constexpr double kTargetP99Ms = 38;
constexpr double kTargetIdleCpuPercent = 1;
// In kB, as ResidentKb gives it: 10,240 kB are 10 MB.
constexpr int64_t kTargetGrowthKb = 10 * 1024;

// The figures of one room size, filled in as Measure goes. After an early return `failure` tells
// why, `complete` is still false and the figures not reached are still zero.
struct Result {
  int size = 0;
  double fillSeconds = 0;
  int64_t expected = 0;
  // Receipts, not lines: one line in a room of 254 counts up to 254 times, also when some
  // participants missed it.
  int64_t delivered = 0;
  int garbled = 0;
  std::vector<double> latenciesMs;  // of the lines that reached everybody
  std::vector<double> spreadsMs;    // first to last receiver of each of those lines
  double stepMeanMs = 0;            // the host's network steps that relayed a line
  double stepLongestMs = 0;
  double idleCpuPercent = 0;
  int64_t residentEmptyKb = 0;  // server open, nobody in
  int64_t residentFullKb = 0;   // after the fill
  int64_t residentEndKb = 0;    // after the lines and the idle time
  bool complete = false;        // every line reached every participant
  std::string failure;
};

// One size from start to end: a fresh host, the fill, the timed lines, then the idle time with the
// room still connected. The memory readings sit between these stages, so their order decides what
// each one contains.
Result Measure(int size, const Options& options, const testing::CpuSplit& cpus) {
  Result result;
  result.size = size;
  HostProcess host(cpus);
  const uint16_t port = host.WaitForPort();
  if (port == 0) {
    result.failure = "the host did not open its server";
    return result;
  }
  // Before the first join, as the base for the growth that Report works out.
  result.residentEmptyKb = host.ResidentKb();

  testing::RoomOptions roomOptions;
  roomOptions.keepLines = false;
  Room room(roomOptions);
  const auto fillStart = steady_clock::now();
  host.SetFilling(true);
  const bool joined = room.Join(port, size, &result.failure);
  // Cleared before the result is looked at, so the lines and the idle time run with the host's
  // real pauses.
  host.SetFilling(false);
  result.fillSeconds = duration<double>(steady_clock::now() - fillStart).count();
  if (!joined) return result;
  result.residentFullKb = host.ResidentKb();

  // An empty room has no sender, and `k % size` would divide by zero. Expected and delivered then
  // both stay 0, which counts as complete.
  if (size > 0) {
    // The records must be there before the first line is sent, since its number picks the record.
    room.ExpectLines(options.lines);
    room.StartReading();
    // Drops the steps of the joining, so the mean and the longest cover the timed lines.
    host.ClearStepTimes();
    // Line k goes at a random moment in the first half of its period: a steady beat would
    // sample the host's 33 ms pass rhythm at a slowly drifting phase, and bias the figures.
    const duration<double> period(1.0 / options.rate);
    // The fixed seed gives each room size the same series of offsets, so sizes are compared under
    // the same timing.
    std::mt19937 random(20240601);
    std::uniform_real_distribution<double> offset(0, 0.5);
    const auto start = steady_clock::now();
    for (int k = 0; k < options.lines; ++k) {
      std::this_thread::sleep_until(start + std::chrono::duration_cast<steady_clock::duration>(
                                                period * (k + offset(random))));
      room.SendLine(k % size, k);
    }
    std::vector<int> everybody(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i) everybody[static_cast<std::size_t>(i)] = i;
    // Gives stragglers ten seconds; what is missing after that shows as delivered below expected.
    room.WaitForLineCount(everybody, options.lines, seconds(10));
    for (const testing::LineRecord& record : room.Records()) {
      result.delivered += record.receipts;
      // A line that missed somebody has no true last receiver, so it counts in `delivered` but
      // gives no latency.
      if (record.receipts == size) {
        result.latenciesMs.push_back(
            duration<double, std::milli>(record.lastReceived - record.sent).count());
        result.spreadsMs.push_back(
            duration<double, std::milli>(record.lastReceived - record.firstReceived).count());
      }
    }
    // Widened before the multiplication. The sender is a receiver too: 600 lines in a room of 254
    // make 152,400.
    result.expected = int64_t{options.lines} * size;
    host.StepTimes(result.stepMeanMs, result.stepLongestMs);
    result.garbled = room.Garbled();
  }
  // Garbled lines spoil the result even when the counts agree.
  result.complete = result.delivered == result.expected && result.garbled == 0;

  const int64_t cpuBefore = host.CpuMicros();
  const auto idleStart = steady_clock::now();
  std::this_thread::sleep_for(seconds(options.idleSeconds));
  const int64_t cpuAfter = host.CpuMicros();
  const double idleMicros = duration<double, std::micro>(steady_clock::now() - idleStart).count();
  // Divided by the time that really passed, as the sleep may run long. 100,000 microseconds of
  // processor time in 10 seconds are 1%.
  result.idleCpuPercent = 100.0 * static_cast<double>(cpuAfter - cpuBefore) / idleMicros;
  result.residentEndKb = host.ResidentKb();
  host.Stop();
  return result;
}

// Reads name and value pairs; a name without a value is passed over by the loop and refused at the
// end by the even argc.
bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view name = argv[i];
    const char* value = argv[i + 1];
    if (name == "--sizes") {
      // Sizes from 0 to kSlotCount are accepted, and a list without any number is refused.
      if (!ParseNumberList(value, 0, kSlotCount, options.sizes) || options.sizes.empty()) {
        return false;
      }
    } else if (name == "--lines") {
      options.lines = std::atoi(value);
    } else if (name == "--rate") {
      options.rate = std::atof(value);
    } else if (name == "--idle") {
      options.idleSeconds = std::atoi(value);
    } else {
      return false;
    }
  }
  // The rate must be above zero because Measure divides by it. Idle seconds may be 0.
  return argc % 2 == 1 && options.lines > 0 && options.rate > 0 && options.idleSeconds >= 0;
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

// Prints one table row for each result, failed ones included, then the verdicts for the full room
// if it was measured.
void Report(const std::vector<Result>& results, const Options& options,
            const testing::CpuSplit& cpus) {
  std::printf(
      "\nRooms filled with the host's 99 ms introduction pauses skipped and its pacing cut to "
      "1 ms (a flag on its clock);\nlines and idle time measured in real time, real pauses, "
      "%d lines at %.3g a second, %d idle seconds; %u cores, %s.\n\n",
      options.lines, options.rate, options.idleSeconds, std::thread::hardware_concurrency(),
      cpus.split ? "the host on one, the participants on the others" : "all on one");
  std::printf(
      "| N | fill s | delivered / expected | p50 ms | p90 ms | p99 ms | max ms | "
      "fan-out p50 / max ms | relay step mean / max ms | idle CPU %% | VmRSS empty kB | VmRSS full "
      "kB | "
      "VmRSS end kB |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const Result& r : results) {
    const std::vector<double>& l = r.latenciesMs;
    // max_element on an empty list gives its end, which must not be read; a room of size 0 has no
    // latencies.
    const double maxMs = l.empty() ? 0 : *std::max_element(l.begin(), l.end());
    std::printf("| %d | %.1f | %" PRId64 " / %" PRId64
                " | %.1f | %.1f | %.1f | %.1f | %.2f / %.2f | %.2f / %.2f | %.3f | %" PRId64
                " | %" PRId64 " | %" PRId64 " |\n",
                r.size, r.fillSeconds, r.delivered, r.expected, Percentile(l, 50),
                Percentile(l, 90), Percentile(l, 99), maxMs, Percentile(r.spreadsMs, 50),
                Percentile(r.spreadsMs, 100), r.stepMeanMs, r.stepLongestMs, r.idleCpuPercent,
                r.residentEmptyKb, r.residentFullKb, r.residentEndKb);
  }
  for (const Result& r : results) {
    // A room that failed to start or fill has no figures to judge.
    if (r.size != kTargetRoom || !r.failure.empty()) continue;
    // Up to the end of the idle time, so it holds what the lines left behind as well as the
    // participants' own cost.
    const int64_t growthKb = r.residentEndKb - r.residentEmptyKb;
    std::printf("\nTargets at N = %d:\n", kTargetRoom);
    std::printf("  p50 %.1f ms (at most %.0f): %s\n", Percentile(r.latenciesMs, 50), kTargetP50Ms,
                Verdict(Percentile(r.latenciesMs, 50) <= kTargetP50Ms));
    std::printf("  p99 %.1f ms (at most %.0f): %s\n", Percentile(r.latenciesMs, 99), kTargetP99Ms,
                Verdict(Percentile(r.latenciesMs, 99) <= kTargetP99Ms));
    std::printf("  idle CPU %.3f%% of one core (at most %.0f%%): %s\n", r.idleCpuPercent,
                kTargetIdleCpuPercent, Verdict(r.idleCpuPercent <= kTargetIdleCpuPercent));
    std::printf("  memory growth empty to full room %" PRId64 " kB (under %" PRId64 "): %s\n",
                growthKb, kTargetGrowthKb, Verdict(growthKb < kTargetGrowthKb));
    std::printf("  every line delivered: %s\n", Verdict(r.complete));
  }
}

}  // namespace
}  // namespace chat

int main(int argc, char** argv) {
  chat::Options options;
  if (!chat::ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: %s [--sizes 0,1,10,50,100,254] [--lines 600] [--rate 10] [--idle 10]\n",
                 argv[0]);
    return 2;
  }
  // Both ends of the loopback connections need descriptors, and this process holds the
  // participants' side, up to 254 of them.
  chat::testing::RaiseDescriptorLimit();
  const chat::testing::CpuSplit cpus = chat::testing::SplitCpusForParticipants();
  std::vector<chat::Result> results;
  bool allDelivered = true;
  // Sizes run one after another in the order given, each with its own host, so a failed one does
  // not stop the rest.
  for (int size : options.sizes) {
    chat::Result r = chat::Measure(size, options, cpus);
    std::printf("N = %d: %s%s\n", size, r.complete ? "every line delivered" : "LINES MISSING",
                r.failure.empty() ? "" : (" (" + r.failure + ")").c_str());
    // Shows the progress at once even when the output goes to a pipe or a file, where it would
    // otherwise wait in the buffer.
    std::fflush(stdout);
    // Must come before the move below, which takes the contents of `r`.
    allDelivered = allDelivered && r.complete && r.failure.empty();
    results.push_back(std::move(r));
  }
  chat::Report(results, options, cpus);
  // The exit code follows delivery and failures, not the latency, processor or memory targets.
  return allDelivered ? 0 : 1;
}
