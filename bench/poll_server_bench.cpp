// What one look of the kernel and the PollServer after it cost with idle participants
// connected, and with data waiting in the last slot: the host's network step without its
// wait. `--idle_polls=N [--slots=K]` runs N idle polls and nothing else, for `strace -c -f`
// to count the system calls of one poll.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/server_network.h"
#include "support/loopback.h"
#include "support/server_look.h"

namespace chat {
namespace {

// A server with `slots` accepted loopback participants that say nothing.
struct IdleServer {
  explicit IdleServer(int slots) {
    if (OpenServer(server, 0) == 0) return;
    const uint16_t port = testing::BoundPort(server.listener);
    for (int i = 0; i < slots; ++i) {
      const SocketId fd = testing::ConnectLoopback(port);
      if (fd < 0) break;
      peers.push_back(fd);
      // The handshake is done when connect returns; the accept follows within a few polls.
      while (testing::PollNow(server, 0) != kNewConnection) {
      }
    }
    ready = server.count == slots;
  }
  ~IdleServer() {
    CloseServer(server);
    for (SocketId fd : peers) NetClose(fd);
  }

  ServerNetwork server;
  std::vector<SocketId> peers;  // the participants' ends
  bool ready = false;
};

void BM_PollServerIdle(benchmark::State& state) {
  IdleServer idle(static_cast<int>(state.range(0)));
  if (!idle.ready) {
    state.SkipWithError("could not connect the participants");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(testing::PollNow(idle.server, 0));
}
BENCHMARK(BM_PollServerIdle)->Arg(0)->Arg(10)->Arg(254);

void BM_PollServerDataInLastSlot(benchmark::State& state) {
  IdleServer idle(kSlotCount);
  if (!idle.ready || !testing::SendAll(idle.peers.back(), "MESSAGE|hi")) {
    state.SkipWithError("could not set up the participants");
    return;
  }
  while (testing::PollNow(idle.server, 0) != kDataPending) {
  }
  for (auto _ : state) benchmark::DoNotOptimize(testing::PollNow(idle.server, 0));
}
BENCHMARK(BM_PollServerDataInLastSlot);

// Runs `polls` idle polls over `slots` participants; for counting system calls.
int RunIdlePolls(long polls, int slots) {
  IdleServer idle(slots);
  if (!idle.ready) {
    std::fprintf(stderr, "could not connect %d participants\n", slots);
    return 1;
  }
  long events = 0;
  for (long i = 0; i < polls; ++i) events += testing::PollNow(idle.server, 0) != kNoEvent;
  std::printf("%ld idle polls over %d slots, %ld events\n", polls, slots, events);
  return events == 0 ? 0 : 1;
}

std::string_view ValueOf(std::string_view arg, std::string_view flag) {
  return arg.substr(0, flag.size()) == flag ? arg.substr(flag.size()) : std::string_view();
}

}  // namespace
}  // namespace chat

int main(int argc, char** argv) {
  long polls = -1;
  int slots = chat::kSlotCount;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (auto v = chat::ValueOf(arg, "--idle_polls="); !v.empty()) polls = std::atol(v.data());
    if (auto v = chat::ValueOf(arg, "--slots="); !v.empty()) slots = std::atoi(v.data());
  }
  if (polls >= 0) return chat::RunIdlePolls(polls, slots);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
