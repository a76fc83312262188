// What relaying one public line to a full room costs: the host's handling of one "MESSAGE|"
// (receive, log, build and send to all 254), on the real host logic with 254 loopback
// participants whose sockets a reader thread drains.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "core/protocol.h"
#include "core/server_network.h"
#include "host/host_program.h"
#include "host/host_state.h"
#include "host/host_window.h"
#include "host/relay.h"
#include "platform/headless/fake_net_stack.h"
#include "platform/headless/headless_window.h"
#include "platform/net.h"
#include "support/cpu_split.h"
#include "support/fill_clock.h"
#include "support/loopback.h"
#include "support/room.h"
#include "support/server_look.h"
#include "support/wait_until.h"

namespace chat {
namespace {

using testing::Room;

testing::RoomOptions DrainOnly() {
  testing::RoomOptions options;
  options.keepLines = false;
  return options;
}

// A host with its server open and every slot taken by a logged-in participant. The room is
// filled by the host's own network step on a thread of its own, with its pauses skipped;
// afterwards the host is driven from the benchmark's thread alone.
struct FullRoom {
  FullRoom() {
    testing::RaiseDescriptorLimit();
    OpenHostWindow(window);
    if (OpenServer(host.server, 0) == 0) return;
    host.serverOpen = true;
    host.introductionPauseMs = 0;  // filled once, and nobody logs in afterwards
    filling = true;
    std::atomic<bool> filled{false};
    std::thread loop([&] {
      while (!filled) {
        HostNetworkStep(host, testing::LookNow(host.server));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    ready = room.Join(testing::BoundPort(host.server.listener), kSlotCount);
    filled = true;
    loop.join();
    filling = false;
    // The reader on other processors than the relaying thread, as participants would be.
    const testing::CpuSplit cpus = testing::SplitCpusForParticipants();
    room.StartReading();
    if (cpus.split) testing::BindTo(cpus.host);
  }
  FullRoom(const FullRoom&) = delete;
  FullRoom& operator=(const FullRoom&) = delete;
  ~FullRoom() { CloseServer(host.server); }

  HeadlessWindow window;
  FakeNetStack net;
  std::atomic<bool> filling{false};  // read by the host's clock
  HostState host{window,
                 Platform{testing::SkipPausesWhile(RealClock(), filling), net.AsNetStack()}};
  Room room{DrainOnly()};
  bool ready = false;
};

void BM_RelayPublicLineToFullRoom(benchmark::State& state) {
  static FullRoom full;
  if (!full.ready) {
    state.SkipWithError("could not fill the room");
    return;
  }
  HostState& host = full.host;
  Room& room = full.room;
  int64_t expectedBytes = room.BytesReceived();
  int seq = 0;
  for (auto _ : state) {
    const int sender = seq % kSlotCount;
    const ClientEntry& from = host.clients[static_cast<std::size_t>(sender)];
    const std::string message = PublicMessage(testing::NumberedText(seq));
    room.SendLine(sender, seq);
    testing::WaitUntil(
        [&] { return NetPendingBytes(from.connectionId) >= static_cast<int>(message.size()); });
    // What the poll does for the relay: one read of the sender's bytes.
    const auto start = std::chrono::steady_clock::now();
    ReadAvailable(*ConnectionOf(host.server, from.connectionId), 0);
    HandleClientData(host, from.connectionId);
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());

    // Every participant drained before the next line, so each relay starts on empty sockets.
    const std::string relayed =
        ColorMessage(from.colour, PublicLine(from.name, testing::NumberedText(seq)));
    expectedBytes += static_cast<int64_t>(relayed.size()) * kSlotCount;
    if (!testing::WaitUntil([&] { return room.BytesReceived() >= expectedBytes; })) {
      state.SkipWithError("the participants did not receive every line");
      break;
    }
    ++seq;
  }
  state.SetItemsProcessed(state.iterations() * kSlotCount);
  state.counters["receivers"] = kSlotCount;
}
BENCHMARK(BM_RelayPublicLineToFullRoom)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace chat

BENCHMARK_MAIN();
