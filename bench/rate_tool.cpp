// The host's throughput: public lines from a room of raw participants at rising rates, each
// rate held for a while, and whether the delay to the last receiver stays flat or grows
// because the host falls behind.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/e2e_figures.h"
#include "bench/number_list.h"
#include "host/host_program.h"
#include "host/host_state.h"
#include "host/host_window.h"
#include "platform/headless/fake_net_stack.h"
#include "platform/headless/headless_window.h"
#include "support/cpu_split.h"
#include "support/fill_clock.h"
#include "support/loopback.h"
#include "support/program_thread.h"
#include "support/room.h"

namespace chat {
namespace {

using e2e::Percentile;

using std::chrono::duration;
using std::chrono::steady_clock;

struct Options {
  int size = 50;
  std::vector<double> rates = {250, 500, 750, 1000, 1500, 2000, 3000};
  double seconds = 20;
};

struct Result {
  double rate = 0;
  int64_t delivered = 0, expected = 0;
  double p50 = 0, p99 = 0, max = 0;
  double firstQuarterP50 = 0, lastQuarterP50 = 0;
  bool flat = false;
};

// One rate against a fresh host and room: the host's whole program on the real clock in a
// thread bound to one processor, the room on the others.
Result Measure(double rate, const Options& options, const testing::CpuSplit& cpus) {
  Result result;
  result.rate = rate;
  std::atomic<bool> filling{true};
  HeadlessWindow window;
  FakeNetStack net;
  HostState state(window, Platform{RealClock(), net.AsNetStack()});
  testing::FillFastWhile(state, filling);
  testing::ProgramThread host(window);
  Program program = MakeHostProgram(state);
  program.openWindow = [&cpus, open = program.openWindow] {
    if (cpus.split) testing::BindTo(cpus.host);
    open();
  };
  host.Start(state.frame, program);
  const uint16_t port = testing::FreePort();
  window.SetText(kPortField, std::to_string(port));
  window.Click(kServerButton);
  host.Settle(3);

  testing::RoomOptions roomOptions;
  roomOptions.keepLines = false;
  testing::Room room(roomOptions);
  if (!room.Join(port, options.size)) return result;
  filling = false;
  const int lines = static_cast<int>(rate * options.seconds);
  room.ExpectLines(lines);
  room.StartReading();
  // Each line at a random moment of its period, so that the lines sample the host's rhythm.
  const duration<double> period(1.0 / rate);
  std::mt19937 random(20240601);
  std::uniform_real_distribution<double> offset(0, 1);
  const auto start = steady_clock::now();
  for (int k = 0; k < lines; ++k) {
    std::this_thread::sleep_until(
        start + std::chrono::duration_cast<steady_clock::duration>(period * (k + offset(random))));
    room.SendLine(k % options.size, k);
  }
  std::vector<int> everybody(static_cast<std::size_t>(options.size));
  for (int i = 0; i < options.size; ++i) everybody[static_cast<std::size_t>(i)] = i;
  room.WaitForLineCount(everybody, lines, std::chrono::seconds(20));
  room.StopReading();

  std::vector<double> all, first, last;
  const std::vector<testing::LineRecord> records = room.Records();
  for (std::size_t k = 0; k < records.size(); ++k) {
    result.delivered += records[k].receipts;
    if (records[k].receipts != options.size) continue;
    const double ms =
        duration<double, std::milli>(records[k].lastReceived - records[k].sent).count();
    all.push_back(ms);
    if (k < records.size() / 4) first.push_back(ms);
    if (k >= records.size() - records.size() / 4) last.push_back(ms);
  }
  result.expected = int64_t{lines} * options.size;
  result.p50 = Percentile(all, 50);
  result.p99 = Percentile(all, 99);
  result.max = all.empty() ? 0 : *std::max_element(all.begin(), all.end());
  result.firstQuarterP50 = Percentile(first, 50);
  result.lastQuarterP50 = Percentile(last, 50);
  // A host that keeps up shows the same delay at the end as at the start; one that falls
  // behind builds a queue, and the delay grows with it.
  result.flat = result.delivered == result.expected &&
                result.lastQuarterP50 <= 2 * result.firstQuarterP50 + 1 && result.p99 < 100;
  host.Stop();
  return result;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view name = argv[i];
    const char* value = argv[i + 1];
    if (name == "--size") {
      options.size = std::atoi(value);
    } else if (name == "--rates") {
      const double most = std::numeric_limits<double>::max();
      if (!ParseNumberList(value, std::numeric_limits<double>::min(), most, options.rates) ||
          options.rates.empty()) {
        return false;
      }
    } else if (name == "--seconds") {
      options.seconds = std::atof(value);
    } else {
      return false;
    }
  }
  return argc % 2 == 1 && options.size >= 1 && options.size <= 254 && options.seconds > 0;
}

}  // namespace
}  // namespace chat

int main(int argc, char** argv) {
  chat::Options options;
  if (!chat::ParseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: %s [--size 50] [--rates 250,500,...] [--seconds 20]\n", argv[0]);
    return 2;
  }
  chat::testing::RaiseDescriptorLimit();
  const chat::testing::CpuSplit cpus = chat::testing::SplitCpusForParticipants();
  std::printf(
      "%d participants, each rate for %.0f s, lines from the participants in turn; %u cores, "
      "%s.\n\n",
      options.size, options.seconds, std::thread::hardware_concurrency(),
      cpus.split ? "the host on one, the participants on the others" : "all on one");
  std::printf(
      "| lines/s | delivered / expected | p50 ms | p99 ms | max ms | p50 first / last quarter ms | "
      "flat |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  double highest = 0;
  bool allFlat = true;
  bool allDelivered = true;
  for (double rate : options.rates) {
    const chat::Result r = chat::Measure(rate, options, cpus);
    std::printf("| %.0f | %lld / %lld | %.2f | %.2f | %.2f | %.2f / %.2f | %s |\n", r.rate,
                static_cast<long long>(r.delivered), static_cast<long long>(r.expected), r.p50,
                r.p99, r.max, r.firstQuarterP50, r.lastQuarterP50, r.flat ? "yes" : "no");
    std::fflush(stdout);
    if (r.flat && allFlat) highest = rate;
    allFlat = allFlat && r.flat;
    allDelivered = allDelivered && r.delivered == r.expected && r.expected > 0;
  }
  std::printf("\nhighest rate with a flat delay (every lower rate flat too): %.0f lines/s\n",
              highest);
  // Only a lost line fails a run: the figures are for reading, not for judging.
  return allDelivered ? 0 : 1;
}
