// A busy room: the real host in its child process, N participants that read as the client
// reads, and K of them with the operator writing at once. For each N and rate: lines lost,
// lines garbled and the delay from send to receipt; then a line of 300,000 bytes to
// everybody, and a participant that stops reading while the others go on.
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/client_readers.h"
#include "bench/e2e_figures.h"
#include "bench/host_process.h"
#include "bench/number_list.h"
#include "core/protocol.h"
#include "support/cpu_split.h"
#include "support/room.h"

namespace chat::bench {
namespace {

using std::chrono::duration;
using std::chrono::milliseconds;

struct Options {
  std::vector<int> sizes = {5, 50, 254};
  std::vector<int> rates = {10, 30, 100};  // lines a second from all writers together
  int seconds = 10;                        // of writing at each rate
  int senders = 4;                         // participants who write, besides the operator
  int bigBytes = 300000;                   // the long line's text; 0: none
  int stallSize = 5;                       // the room where one stops reading; 0: none
  int stallLineBytes = 65536;
  int stallRate = 30;
  bool strict = false;  // a lost line fails the run too
};

// What one phase showed, over every reader but the one left out.
struct Figures {
  int64_t expected = 0, lost = 0, garbled = 0, stray = 0;
  std::vector<double> delaysMs;
  double worstWriterP99Ms = 0;  // the p99 of the writer whose lines waited longest
  int worstWriter = 0;          // its number; -1 the operator
};

// `writerOf` gives each line's writer (-1 the operator).
Figures Count(const Phase& phase, ClientReaders& readers, const std::function<int(int)>& writerOf,
              int except = -1) {
  Figures f;
  f.lost = readers.Missing(phase, except);
  f.garbled = phase.garbled;
  f.stray = phase.stray;
  std::map<int, std::vector<double>> byWriter;
  for (std::size_t i = 0; i < phase.delayMs.size(); ++i) {
    if (static_cast<int>(i) == except) continue;
    f.expected += phase.counted;
    for (int line = 0; line < phase.counted; ++line) {
      const float delay = phase.delayMs[i][static_cast<std::size_t>(line)];
      if (delay < 0) continue;
      f.delaysMs.push_back(delay);
      byWriter[writerOf(line)].push_back(delay);
    }
  }
  for (const auto& [writer, delays] : byWriter) {
    if (e2e::Percentile(delays, 99) < f.worstWriterP99Ms) continue;
    f.worstWriterP99Ms = e2e::Percentile(delays, 99);
    f.worstWriter = writer;
  }
  return f;
}

// One room: the host, its participants logged in, their readers.
struct Busy {
  Busy(const testing::CpuSplit& cpus, int size) : host(cpus), room({.namePrefix = "b"}) {
    const uint16_t port = host.WaitForPort();
    host.SetFilling(true);
    ok = port != 0 && room.Join(port, size, &failure);
    host.SetFilling(false);
    ok = ok && testing::WaitUntil([&] { return host.Clients() == size; });
    std::vector<int> fds;
    for (int i = 0; i < room.Size(); ++i) fds.push_back(room.Fd(i));
    readers = std::make_unique<ClientReaders>(fds);
  }

  // The exact message every reader must get for numbered line `seq` from writer `w`: one of
  // the participants, or the operator for w < 0.
  std::string Expected(int w, int seq, std::string_view padding = {}) {
    const std::string text = testing::NumberedText(seq, padding);
    return w < 0 ? ColorMessage(kHostColour, HostPublicLine(text))
                 : ColorMessage(room.Colour(w), PublicLine(room.Name(w), text));
  }
  void Write(Phase& phase, int w, int seq, std::string_view padding = {}) {
    phase.MarkSent(seq);
    if (w < 0) {
      host.OperatorWrites(seq);
    } else {
      room.SendLine(w, seq, padding);
    }
  }
  // Waits for the phase's lines to reach every reader but `except`, at most `limit` after
  // the last has gone, then takes its figures.
  Figures Finish(Phase& phase, milliseconds limit, const std::function<int(int)>& writerOf,
                 int except = -1) {
    testing::WaitUntil([&] { return readers->Missing(phase, except) == 0; }, limit);
    readers->Watch(nullptr);
    return Count(phase, *readers, writerOf, except);
  }

  HostProcess host;
  testing::Room room;
  std::unique_ptr<ClientReaders> readers;
  bool ok = false;
  std::string failure;
  int nextSeq = 0;
};

// K senders and the operator in turn, `rate` lines a second in all, each line at a random
// moment of its period, so that several often fall into one pass.
Figures Chatter(Busy& busy, int rate, int seconds, const Options& options) {
  const int lines = rate * seconds;
  const int senders = std::min(options.senders, busy.room.Size());
  const auto writerOf = [&](int line) {
    return line % (senders + 1) == senders ? -1 : line % (senders + 1);
  };
  std::vector<std::string> expected;
  for (int j = 0; j < lines; ++j) expected.push_back(busy.Expected(writerOf(j), busy.nextSeq + j));
  Phase phase(busy.nextSeq, std::move(expected), busy.room.Size());
  busy.readers->Watch(&phase);
  const duration<double> period(1.0 / rate);
  std::mt19937 random(20261222 + rate);
  std::uniform_real_distribution<double> offset(0, 1);
  const auto start = steady_clock::now();
  for (int j = 0; j < lines; ++j) {
    std::this_thread::sleep_until(
        start + std::chrono::duration_cast<steady_clock::duration>(period * (j + offset(random))));
    busy.Write(phase, writerOf(j), busy.nextSeq + j);
  }
  busy.nextSeq += lines;
  return busy.Finish(phase, milliseconds(5000), writerOf);
}

// One line of `bytes` from the first participant to everybody.
Figures LongLine(Busy& busy, int bytes) {
  const std::string padding(static_cast<std::size_t>(bytes), 'x');
  Phase phase(busy.nextSeq, {busy.Expected(0, busy.nextSeq, padding)}, busy.room.Size());
  busy.readers->Watch(&phase);
  busy.Write(phase, 0, busy.nextSeq++, padding);
  return busy.Finish(phase, milliseconds(20000), [](int) { return 0; });
}

struct Stall {
  bool dropped = false;
  double dropSeconds = 0;
  int lines = 0;
  double megabytesEach = 0;  // sent to every other reader meanwhile
  int64_t residentPeakKb = 0;
  Figures others;
};

// The last participant stops reading (and shrinks its receive buffer, as a slow one would
// keep it small); the senders write long lines until the host drops it, then a second more.
Stall StopReading(Busy& busy, const Options& options) {
  Stall s;
  const int staller = busy.room.Size() - 1;
  const int senders = std::max(1, std::min(options.senders, staller));
  testing::SetBuffer(busy.room.Fd(staller), testing::SocketBuffer::kReceive, 4096);
  busy.readers->Pause(staller, true);
  const std::string padding(static_cast<std::size_t>(options.stallLineBytes), 's');
  constexpr int kMostLines = 4000;
  std::vector<std::string> expected;
  for (int j = 0; j < kMostLines; ++j) {
    expected.push_back(busy.Expected(j % senders, busy.nextSeq + j, padding));
  }
  Phase phase(busy.nextSeq, std::move(expected), busy.room.Size());
  busy.readers->Watch(&phase);
  const duration<double> period(1.0 / options.stallRate);
  const auto start = steady_clock::now();
  SteadyTime droppedAt{};
  int j = 0;
  for (; j < kMostLines; ++j) {
    std::this_thread::sleep_until(start +
                                  std::chrono::duration_cast<steady_clock::duration>(period * j));
    const auto now = steady_clock::now();
    if (!s.dropped && busy.host.Clients() < busy.room.Size()) {
      s.dropped = true;
      droppedAt = now;
      s.dropSeconds = duration<double>(now - start).count();
    }
    if (s.dropped ? now - droppedAt > std::chrono::seconds(1)
                  : now - start > std::chrono::seconds(40)) {
      break;
    }
    s.residentPeakKb = std::max(s.residentPeakKb, busy.host.ResidentKb());
    busy.Write(phase, j % senders, busy.nextSeq + j, padding);
  }
  s.lines = j;
  phase.counted = j;
  busy.nextSeq += kMostLines;
  s.megabytesEach = static_cast<double>(j) * static_cast<double>(phase.expected[0].size()) / 1e6;
  s.others = busy.Finish(
      phase, milliseconds(10000), [&](int line) { return line % senders; }, staller);
  return s;
}

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view name = argv[i];
    const char* value = argv[i + 1];
    if (name == "--sizes") {
      if (!ParseNumberList(value, 1, kSlotCount, o.sizes) || o.sizes.empty()) return false;
    } else if (name == "--rates") {
      if (!ParseNumberList(value, 1, std::numeric_limits<int>::max(), o.rates) || o.rates.empty()) {
        return false;
      }
    } else if (name == "--seconds") {
      o.seconds = std::atoi(value);
    } else if (name == "--senders") {
      o.senders = std::atoi(value);
    } else if (name == "--big") {
      o.bigBytes = std::atoi(value);
    } else if (name == "--stall") {
      o.stallSize = std::atoi(value);
    } else if (name == "--stall-bytes") {
      o.stallLineBytes = std::atoi(value);
    } else if (name == "--stall-rate") {
      o.stallRate = std::atoi(value);
    } else if (name == "--strict") {
      o.strict = std::atoi(value) != 0;
    } else {
      return false;
    }
  }
  return argc % 2 == 1 && o.seconds > 0 && o.senders > 0 && o.bigBytes >= 0 &&
         (o.stallSize == 0 || o.stallSize >= 2) && o.stallLineBytes > 0 && o.stallRate > 0;
}

void PrintRow(int size, int rate, int writers, const Figures& f) {
  const double maxMs =
      f.delaysMs.empty() ? 0 : *std::max_element(f.delaysMs.begin(), f.delaysMs.end());
  const std::string worst =
      f.worstWriter < 0 ? "operator" : "sender " + std::to_string(f.worstWriter + 1);
  std::printf("| %d | %d | %d | %" PRId64 " | %" PRId64 " | %" PRId64
              " | %.1f | %.1f | %.1f | %.1f (%s) |\n",
              size, rate, writers, f.expected, f.lost, f.garbled, e2e::Percentile(f.delaysMs, 50),
              e2e::Percentile(f.delaysMs, 99), maxMs, f.worstWriterP99Ms, worst.c_str());
  std::fflush(stdout);
}

}  // namespace
}  // namespace chat::bench

int main(int argc, char** argv) {
  using namespace chat::bench;
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(
        stderr,
        "usage: %s [--sizes 5,50,254] [--rates 10,30,100] [--seconds 10] [--senders 4]\n"
        "       [--big 300000] [--stall 5] [--stall-bytes 65536] [--stall-rate 30] [--strict 0|1]\n"
        "--stall N: the room of N has one participant stop reading (0: none)\n",
        argv[0]);
    return 2;
  }
  chat::testing::RaiseDescriptorLimit();
  const chat::testing::CpuSplit cpus = chat::testing::SplitCpusForParticipants();
  std::printf(
      "%u cores, %s; %d s of lines at each rate; readers take one receive per 33 ms pass\n\n",
      std::thread::hardware_concurrency(),
      cpus.split ? "the host on one, the participants on the others" : "all on one",
      options.seconds);
  std::printf(
      "| N | lines/s | writers | receipts expected | lost | garbled | p50 ms | p99 ms | max ms "
      "| slowest writer's p99 ms |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
  bool sound = true;
  std::vector<std::string> notes;
  for (int size : options.sizes) {
    Busy busy(cpus, size);
    if (!busy.ok) {
      std::printf("N = %d: the room did not fill (%s)\n", size, busy.failure.c_str());
      sound = false;
      continue;
    }
    const int writers = std::min(options.senders, size) + 1;
    // A second of lines first, not counted: the room's start-up (the host's work after the
    // fill, the readers' first passes) is behind when the measured lines go.
    Chatter(busy, 10, 1, options);
    for (int rate : options.rates) {
      const Figures f = Chatter(busy, rate, options.seconds, options);
      PrintRow(size, rate, writers, f);
      sound = sound && f.garbled == 0 && (!options.strict || f.lost == 0);
    }
    if (options.bigBytes > 0) {
      const Figures f = LongLine(busy, options.bigBytes);
      const int64_t whole = f.expected - f.lost;
      char note[200];
      std::snprintf(note, sizeof note,
                    "N = %d: a line of %d bytes reached %" PRId64 " of %" PRId64
                    " readers whole (%" PRId64 " garbled), the last after %.0f ms",
                    size, options.bigBytes, whole, f.expected, f.garbled,
                    chat::e2e::Percentile(f.delaysMs, 100));
      notes.emplace_back(note);
      sound = sound && f.lost == 0 && f.garbled == 0;
    }
    if (size == options.stallSize) {
      const Stall s = StopReading(busy, options);
      char note[300];
      std::snprintf(
          note, sizeof note,
          "N = %d: one stopped reading; lines of %d bytes at %d a second: %s after %.1f s "
          "(%d lines, %.1f MB to each reader); the other %d lost %" PRId64 " of %" PRId64
          ", %" PRId64 " garbled; host VmRSS at most %" PRId64 " kB",
          size, options.stallLineBytes, options.stallRate, s.dropped ? "dropped" : "NOT DROPPED",
          s.dropped ? s.dropSeconds : 40.0, s.lines, s.megabytesEach, size - 1, s.others.lost,
          s.others.expected, s.others.garbled, s.residentPeakKb);
      notes.emplace_back(note);
      sound = sound && s.dropped && s.others.lost == 0 && s.others.garbled == 0;
    }
  }
  std::printf("\n");
  for (const std::string& note : notes) std::printf("%s\n", note.c_str());
  std::printf("%s\n", sound ? "every check held" : "CHECKS FAILED");
  return sound ? 0 : 1;
}
