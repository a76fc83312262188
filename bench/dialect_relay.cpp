// How long one line takes from its writer's socket to a reader's log, through the real host
// and the real client each in its own thread, for 600 B, 10 KB and 64 KB lines: written on
// the dialect (frames, no hold) and on the old wire (held at the host while it waits for the
// stream to rest). Then the fill of a room by dialect participants. Prints p50 and p90.
// usage: dialect_relay [lines per size] [participants to fill]
// Across a real link (bench/lossy_link.sh runs both halves in two network namespaces):
//   dialect_relay --serve PORT                 a host, until it is killed
//   dialect_relay --link ADDRESS PORT LINES    two clients joined to it, LINES lines each of
//                                              1.5, 3 and 10 KB from one to the other; prints
//                                              how many arrived whole, cut or not at all
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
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

int Serve(uint16_t port) {
  testing::HostRun host;
  host.Start();
  if (!host.OpenServerOn(port)) return 1;
  std::printf("serving on port %u\n", static_cast<unsigned>(port));
  std::fflush(stdout);
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

int Link(const std::string& address, uint16_t port, int lines) {
  client::testing::ClientRun writer(1);
  client::testing::ClientRun reader(2);
  // Joined as its user would, to the host's address (ClientRun::Join knows only loopback).
  const auto join = [&](client::testing::ClientRun& run, const char* name, ColourNumber colour) {
    run.Start();
    run.Settle();  // its window opened on its presets, which the address replaces
    run.window.SetText(client::kAddressField, address);
    run.window.SetText(client::kPortField, std::to_string(port));
    run.window.QueueName(name);
    run.window.QueueColour(colour);
    run.window.Click(client::kJoinButton);
    const std::string joined = "Konnte Verbindung zu Server " + address + " bei Port " +
                               std::to_string(port) + " aufbauen!";
    return WaitUntil([&] { return run.CountLines(joined) == 1; });
  };
  if (!join(writer, "Schreiber", 255) || !join(reader, "Leser", 65280)) return 1;
  WaitUntil([&] { return reader.Recipients().size() == 2; });
  int failures = 0;
  std::printf("%-7s %6s %6s %6s %6s\n", "bytes", "lines", "whole", "cut", "lost");
  for (const std::size_t size : {std::size_t{1500}, std::size_t{3000}, std::size_t{10240}}) {
    std::vector<std::string> sent;
    for (int i = 0; i < lines; ++i) {
      std::string text = std::to_string(size) + "-" + std::to_string(i) + "-";
      text += std::string(size - text.size(), static_cast<char>('a' + i % 26));
      writer.Say(text);
      WaitUntil([&] { return writer.window.Text(client::kInputField).empty(); });
      sent.push_back("Schreiber: " + text);
    }
    const auto arrived = [&] {
      int whole = 0;
      for (const std::string& line : sent) whole += reader.CountLines(line) == 1 ? 1 : 0;
      return whole;
    };
    WaitUntil([&] { return arrived() == lines; }, std::chrono::seconds(60));
    const int whole = arrived();
    int cut = 0;
    const std::string prefix = "Schreiber: " + std::to_string(size) + "-";
    for (const auto& line : reader.Lines()) {
      const bool ours = line.text.starts_with(prefix);
      if ((ours && std::find(sent.begin(), sent.end(), line.text) == sent.end()) ||
          line.text == "Error in Message!") {
        ++cut;
      }
    }
    std::printf("%-7zu %6d %6d %6d %6d\n", size, lines, whole, cut, lines - whole);
    failures += cut + lines - whole;
  }
  return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace chat

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--serve" && argc > 2) return chat::Serve(static_cast<uint16_t>(std::atoi(argv[2])));
  if (mode == "--link" && argc > 4) {
    return chat::Link(argv[2], static_cast<uint16_t>(std::atoi(argv[3])), std::atoi(argv[4]));
  }
  const int lines = argc > 1 ? std::atoi(argv[1]) : 50;
  const int fill = argc > 2 ? std::atoi(argv[2]) : 200;
  return chat::Run(lines, fill);
}
