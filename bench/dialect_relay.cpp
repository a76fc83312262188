// How long one line takes from its writer's socket to a reader's log, through the real host
// and the real client each in its own thread, for 600 B, 10 KB and 64 KB lines: written on
// the dialect (frames, no hold) and on the old wire (held at the host while it waits for the
// stream to rest). Then the fill of a room by dialect participants. Prints p50 and p90.
// usage: dialect_relay [lines per size] [participants to fill]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/dialect.h"
#include "core/protocol.h"
#include "support/client_run.h"
#include "support/host_run.h"

namespace chat {
namespace {

using Clock = std::chrono::steady_clock;
using testing::RawPeer;
using testing::WaitUntil;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

// Logs a raw writer in, on the dialect or the old wire.
bool LogIn(RawPeer& peer, uint16_t port, const std::string& name, bool dialect) {
  if (!peer.Connect(port) || peer.TakeThrough(kDataRequest).empty()) return false;
  if (!dialect) {
    peer.Send(LoginReplyMessage(name, 255, "bench", "10.0.0.9"));
    return !peer.TakeThrough(ClientNewMessage(name, "10.0.0.9", 255)).empty();
  }
  peer.Send(DialectLoginReplyMessage(name, 255, "bench", "10.0.0.9"));
  if (peer.TakeThrough(kDialectOffer).empty()) return false;
  peer.Send(kDialectOffer);
  // Its own introduction comes last, behind those of everybody present.
  return !peer.TakeThrough(ClientNewMessage(name, "10.0.0.9", 255)).empty();
}

int Run(int lines, int fill) {
  uint16_t port = 0;
  std::unique_ptr<testing::HostRun> host = testing::StartOpenHost(port);
  if (host == nullptr) return 1;
  client::testing::ClientRun reader(1);
  reader.Start();
  if (!reader.Join(port, "Leser", 65280)) return 1;
  std::printf("%-10s %-9s %8s %8s\n", "writer", "bytes", "p50 ms", "p90 ms");
  for (const bool dialect : {true, false}) {
    RawPeer writer;
    const std::string name = dialect ? "Neu" : "Alt";
    if (!LogIn(writer, port, name, dialect)) return 1;
    for (const std::size_t size : {std::size_t{600}, std::size_t{10240}, std::size_t{65536}}) {
      std::vector<double> took;
      for (int i = 0; i < lines; ++i) {
        const std::string text = std::to_string(i) + std::string(size - 8, 'x');
        const std::string message = "MESSAGE|" + text;
        const std::string shown = name + ": " + text;
        const int before = reader.CountLines(shown);
        const Clock::time_point start = Clock::now();
        writer.Send(dialect ? FramedMessage(message) : message);
        if (!WaitUntil([&] { return reader.CountLines(shown) > before; })) return 1;
        took.push_back(Ms(Clock::now() - start));
        writer.Take();
      }
      std::printf("%-10s %-9zu %8.2f %8.2f\n", dialect ? "dialect" : "old wire", size,
                  Percentile(took, 0.5), Percentile(took, 0.9));
    }
  }
  // The fill: participants on the dialect one after the other, each logged in once the offer
  // came; its introductions follow at once, with no pause between them.
  std::vector<std::unique_ptr<RawPeer>> room;
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < fill; ++i) {
    room.push_back(std::make_unique<RawPeer>());
    if (!LogIn(*room.back(), port, "P" + std::to_string(i), true)) return 1;
  }
  std::printf("fill of %d dialect participants: %.0f ms (each knows the room at its login)\n", fill,
              Ms(Clock::now() - start));
  return 0;
}

}  // namespace
}  // namespace chat

int main(int argc, char** argv) {
  const int lines = argc > 1 ? std::atoi(argv[1]) : 50;
  const int fill = argc > 2 ? std::atoi(argv[2]) : 200;
  return chat::Run(lines, fill);
}
