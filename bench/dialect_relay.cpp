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
//   dialect_relay --old-link ADDRESS PORT LINES  the same between two raw peers on the old
//                                              wire, the reader taking messages by the client's
//                                              rule for it; each line once the one before is in
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/dialect.h"
#include "core/protocol.h"
#include "support/client_reading.h"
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

// Logs a connected raw peer in, on the dialect or the old wire.
bool Handshake(testing::LoopbackPeer& peer, const std::string& name, bool dialect) {
  if (peer.TakeThrough(kDataRequest).empty()) return false;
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

bool LogIn(RawPeer& peer, uint16_t port, const std::string& name, bool dialect) {
  return peer.Connect(port) && Handshake(peer, name, dialect);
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
        const Clock::time_point start = Clock::now();
        writer.Send(dialect ? FramedMessage(message) : message);
        // The line is the log's last (its number makes it unlike the one before); a look at
        // the end alone, so that the reader's own cost does not grow with the log.
        if (!WaitUntil([&] { return reader.window.LogEndsWith(kChatLogId, shown); })) {
          return 1;
        }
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

// What reached the reader of the lines `sent` ("WRITER: SIZE-INDEX-letters", `prefix` up to
// INDEX), told from the lines it showed in order: a shortened line of ours is a cut one; a
// message it could not read ("Error in Message!", the rest of a cut) belongs to no line.
struct Tally {
  int whole = 0;  // whole, once
  int cut = 0;    // of which only a shortened line came
  int twice = 0;  // whole more than once
  int lost = 0;   // nothing of it came
  int other = 0;  // lines that belong to no line sent
  bool inOrder = true;
};

Tally Count(const std::vector<std::string>& sent, const std::string& prefix,
            const std::vector<std::string>& shown) {
  std::vector<int> whole(sent.size(), 0);
  std::vector<int> cut(sent.size(), 0);
  Tally tally;
  int last = -1;
  for (const std::string& line : shown) {
    if (line == "Error in Message!") {
      ++tally.other;
      continue;
    }
    if (!line.starts_with(prefix)) continue;
    const std::size_t dash = line.find('-', prefix.size());
    const int index = dash == std::string::npos
                          ? -1
                          : std::atoi(line.substr(prefix.size(), dash - prefix.size()).c_str());
    if (index < 0 || index >= static_cast<int>(sent.size())) {
      ++tally.other;
    } else if (line == sent[static_cast<std::size_t>(index)]) {
      ++whole[static_cast<std::size_t>(index)];
      tally.inOrder = tally.inOrder && index > last;
      last = index;
    } else {
      ++cut[static_cast<std::size_t>(index)];
    }
  }
  for (std::size_t i = 0; i < sent.size(); ++i) {
    if (whole[i] == 1) {
      ++tally.whole;
    } else if (whole[i] > 1) {
      ++tally.twice;
    } else if (cut[i] > 0) {
      ++tally.cut;
    } else {
      ++tally.lost;
    }
  }
  return tally;
}

// The line INDEX of SIZE bytes: size and index up front, then one letter.
std::string LineText(std::size_t size, int index) {
  std::string text = std::to_string(size) + "-" + std::to_string(index) + "-";
  text += std::string(size - text.size(), static_cast<char>('a' + index % 26));
  return text;
}

void PrintHeader() {
  std::printf("%-7s %6s %6s %6s %6s %6s %6s %6s\n", "bytes", "lines", "whole", "cut", "lost",
              "twice", "other", "order");
}

// One size's row; what failed, as the run counts it.
int Print(std::size_t size, int lines, const Tally& tally) {
  std::printf("%-7zu %6d %6d %6d %6d %6d %6d %6s\n", size, lines, tally.whole, tally.cut,
              tally.lost, tally.twice, tally.other, tally.inOrder ? "kept" : "broken");
  std::fflush(stdout);
  return lines - tally.whole + tally.other + (tally.inOrder ? 0 : 1);
}

constexpr std::size_t kSizes[] = {1500, 3000, 10240};

int Link(const std::string& address, uint16_t port, int lines) {
  client::testing::ClientRun writer(1);
  client::testing::ClientRun reader(2);
  // Joined as its user would, to the host's address (ClientRun::Join knows only loopback),
  // and again when it failed: a "DATA?" late on a slow link ends a try.
  const std::string where = "Server " + address + " bei Port " + std::to_string(port);
  const std::string joined = "Konnte Verbindung zu " + where + " aufbauen!";
  const std::string failed = "Konnte keine Verbindung zu " + where + " aufbauen!";
  const auto join = [&](client::testing::ClientRun& run, const char* name, ColourNumber colour) {
    run.Start();
    run.Settle();  // its window opened on its presets, which the address replaces
    run.window.SetText(client::kAddressField, address);
    run.window.SetText(client::kPortField, std::to_string(port));
    for (int tries = 1; tries <= 5; ++tries) {
      run.window.QueueName(name);
      run.window.QueueColour(colour);
      run.window.Click(client::kJoinButton);
      WaitUntil([&] { return run.CountLines(joined) + run.CountLines(failed) == tries; },
                std::chrono::seconds(15));
      if (run.CountLines(joined) == 1) {
        std::printf("%s joined at try %d\n", name, tries);
        return true;
      }
    }
    return false;
  };
  if (!join(writer, "Schreiber", 255) || !join(reader, "Leser", 65280)) return 1;
  WaitUntil([&] { return reader.Recipients().size() == 2; });
  int failures = 0;
  PrintHeader();
  for (const std::size_t size : kSizes) {
    const std::size_t from = reader.Lines().size();
    std::vector<std::string> sent;
    for (int i = 0; i < lines; ++i) {
      const std::string text = LineText(size, i);
      writer.Say(text);
      WaitUntil([&] { return writer.window.Text(client::kInputField).empty(); });
      sent.push_back("Schreiber: " + text);
    }
    const auto shown = [&] {
      std::vector<std::string> texts;
      const std::vector<testing::LogLine> all = reader.Lines();
      for (std::size_t i = from; i < all.size(); ++i) texts.push_back(all[i].text);
      return texts;
    };
    WaitUntil(
        [&] {
          return Count(sent, "Schreiber: " + std::to_string(size) + "-", shown()).whole == lines;
        },
        std::chrono::seconds(60));
    reader.Settle();  // anything more than the lines would be in by now
    failures +=
        Print(size, lines, Count(sent, "Schreiber: " + std::to_string(size) + "-", shown()));
  }
  return failures == 0 ? 0 : 1;
}

// A raw peer across the link: a blocking connect to the host's address.
class LinkPeer : public testing::LoopbackPeer {
 public:
  bool Connect(const std::string& address, uint16_t port) {
    const SocketId fd = NetConnect(address, port, 5000);
    Adopt(fd == 0 ? -1 : fd);
    return this->fd() >= 0;
  }
};

// Takes the host's stream in the client's passes, by the client's rule for the old wire, and
// keeps what it would show: a coloured line's text, or its complaint about a message it
// cannot read.
class OldWireReader {
 public:
  explicit OldWireReader(SocketId fd) : thread_([this, fd] { Run(fd); }) {}
  ~OldWireReader() {
    stop_ = true;
    thread_.join();
  }
  std::vector<std::string> Shown() {
    const std::lock_guard lock(mutex_);
    return shown_;
  }

 private:
  void Run(SocketId fd) {
    const chat::Clock clock = RealClock();
    Connection stream;
    stream.id = fd;
    bool closed = false;
    while (!stop_ && !closed) {
      std::this_thread::sleep_for(std::chrono::milliseconds(33));
      for (const std::string& message : testing::ReadAsClient(stream, clock.tickCount(), closed)) {
        const std::lock_guard lock(mutex_);
        shown_.push_back(MessageField(message, 1) == kColor ? ReadColorLine(message).displayText
                                                            : "Error in Message!");
      }
    }
  }

  std::mutex mutex_;
  std::vector<std::string> shown_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

int OldLink(const std::string& address, uint16_t port, int lines) {
  LinkPeer writer;
  LinkPeer reader;
  if (!writer.Connect(address, port) || !Handshake(writer, "Alt", false)) return 1;
  if (!reader.Connect(address, port) || !Handshake(reader, "Leser", false)) return 1;
  OldWireReader shown(reader.fd());
  int failures = 0;
  PrintHeader();
  for (const std::size_t size : kSizes) {
    const std::size_t from = shown.Shown().size();
    const auto since = [&] {
      std::vector<std::string> all = shown.Shown();
      return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
    };
    std::vector<std::string> sent;
    for (int i = 0; i < lines; ++i) {
      const std::string text = LineText(size, i);
      sent.push_back("Alt: " + text);
      writer.Send(PublicMessage(text));
      // As a user would, the next line once this one is in; a cut one has its rest a moment
      // later, which the next line must not meet on the way.
      const std::size_t before = shown.Shown().size();
      WaitUntil([&] { return shown.Shown().size() > before; });
      if (shown.Shown().back() != sent.back()) {
        const std::size_t piece = shown.Shown().size();
        WaitUntil([&] { return shown.Shown().size() > piece; }, std::chrono::seconds(1));
      }
      writer.Take();
    }
    failures += Print(size, lines, Count(sent, "Alt: " + std::to_string(size) + "-", since()));
  }
  return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace chat

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--serve" && argc > 2) return chat::Serve(static_cast<uint16_t>(std::atoi(argv[2])));
  if ((mode == "--link" || mode == "--old-link") && argc > 4) {
    const auto port = static_cast<uint16_t>(std::atoi(argv[3]));
    return mode == "--link" ? chat::Link(argv[2], port, std::atoi(argv[4]))
                            : chat::OldLink(argv[2], port, std::atoi(argv[4]));
  }
  const int lines = argc > 1 ? std::atoi(argv[1]) : 50;
  const int fill = argc > 2 ? std::atoi(argv[2]) : 200;
  return chat::Run(lines, fill);
}
