// Our host program on its Qt window beside ngIRCd, through the same C++ participants and the
// same epoll readers (`--readers` threads, each over a share of the participants): one sender, the
// delay of each line from its send to its last receiver, the server's processor time per line, the
// highest rate to a room with a flat delay, and (ours alone: IRC carries 512 bytes a line) long
// lines, on the old wire and, as between our programs, on the framed dialect. `--server floor`
// measures the floor relay the same way: the least a line's fan-out costs on this machine.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/e2e_figures.h"
#include "bench/number_list.h"
#include "core/frame.h"
#include "host/host_program.h"
#include "host/host_state.h"
#include "host/host_window.h"
#include "platform/headless/fake_net_stack.h"
#include "platform/qt/qt_window.h"
#include "support/fill_clock.h"
#include "support/loopback.h"
#include "support/room.h"
#include "support/wait_until.h"

namespace chat {
namespace {

using e2e::Percentile;
using std::chrono::steady_clock;
using testing::LineRecord;
using testing::SteadyTime;

extern "C" char** environ;

struct Options {
  std::string server = "ours";  // or "ngircd", or "floor" (bench/floor_relay.cpp)
  int spinners = 0;             // the floor's threads that never sleep
  bool busy = false;            // the floor's loop never sleeps either
  std::string ngircdConf;
  std::vector<int> sizes = {10, 50, 254};
  int lines = 300;
  int rate = 10;
  std::vector<int> rates = {};    // lines a second to 50, each for `rateSeconds`
  std::vector<int> lengths = {};  // bytes of a line's text (ours)
  int rateSeconds = 5;
  int sweepSize = 50;  // the room the rates and the lengths are measured in
  int readers = 4;     // reader threads of the participants, for either server
};

// The server as the rows name it.
std::string Label(const Options& options) {
  if (options.server == "floor" && (options.spinners > 0 || options.busy)) {
    return "floor+" + std::to_string(options.spinners) + " spinning" +
           (options.busy ? ", loop busy" : "");
  }
  return options.server;
}

struct Shared {
  std::atomic<bool> filling{true};
  std::atomic<bool> stop{false};
  std::atomic<int> port{0};
};

// The host program on a Qt window in a child: the platform is Qt's choice (xcb under Xvfb).
[[noreturn]] void HostChild(Shared& shared) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  int argc = 1;
  char name[] = "chathost";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  testing::RaiseDescriptorLimit();
  QtWindow window;
  FakeNetStack net;
  HostState state(window, Platform{RealClock(), net.AsNetStack()});
  testing::FillFastWhile(state, shared.filling);
  const Program program = MakeHostProgram(state);
  bool closeAsked = false;
  if (StartUp(state.frame, program)) {
    window.SetText(kPortField, "0");
    if (auto* button = qobject_cast<QPushButton*>(window.control(kServerButton))) button->click();
    while (RunPass(state.frame, program)) {
      if (shared.port == 0 && state.serverOpen) {
        shared.port = testing::BoundPort(state.server.listener);
      }
      if (shared.stop && !closeAsked) {
        closeAsked = true;
        window.widget()->close();
      }
    }
  }
  ShutDown(state.frame, program);
  _exit(0);
}

// Processor time of the whole process (every thread), in milliseconds.
double ProcessCpuMs(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::atoll(field.c_str());
    if (i == 15) stime = std::atoll(field.c_str());
  }
  return static_cast<double>(utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// IRC participants: registered, in one channel; reader threads as in testing::Room (each
// with its own wait over every readers-th participant) stamp each PRIVMSG "#seq~" as it
// arrives at each of them.
class IrcRoom {
 public:
  explicit IrcRoom(int readers) : readers_(std::max(readers, 1)) {}
  ~IrcRoom() {
    StopReading();
    for (const SocketId fd : fds_) NetClose(fd);
  }
  bool Join(uint16_t port, int count) {
    for (int i = 0; i < count; ++i) {
      const SocketId fd = testing::ConnectLoopback(port);
      if (fd < 0) return false;
      fds_.push_back(fd);
      char login[96];
      std::snprintf(login, sizeof login, "NICK p%d\r\nUSER p%d 0 * :bench\r\n", i, i);
      testing::SendAll(fd, login);
      if (!WaitFor(fd, " 001 ")) return false;
      testing::SendAll(fd, "JOIN #bench\r\n");
      if (!WaitFor(fd, " 366 ")) return false;
    }
    return true;
  }
  // Only while not reading.
  void Expect(int count) {
    records_ = std::vector<testing::LineTimes>(static_cast<std::size_t>(count));
  }
  bool SendLine(int seq, const std::string& text) {
    if (seq < static_cast<int>(records_.size())) records_[seq].Sent(steady_clock::now());
    return testing::SendAll(fds_[0], "PRIVMSG #bench :" + text + "\r\n");
  }
  std::vector<LineRecord> Records() const {
    std::vector<LineRecord> all;
    for (const testing::LineTimes& r : records_) all.push_back(r.Get());
    return all;
  }
  // The sender gets no copy of its own line: the others are read.
  void StartReading() {
    stopping_ = false;
    streams_.assign(fds_.size(), {});
    for (int r = 0; r < readers_; ++r) watches_.push_back(std::make_unique<testing::ReadWatch>());
    for (std::size_t i = 1; i < fds_.size(); ++i) {
      watches_[i % watches_.size()]->Add(fds_[i], static_cast<uint32_t>(i));
    }
    for (auto& watch : watches_) threads_.emplace_back([this, &w = *watch] { Read(w); });
  }
  void StopReading() {
    stopping_ = true;
    for (std::thread& t : threads_) t.join();
    threads_.clear();
    watches_.clear();
  }
  int Receivers() const { return static_cast<int>(fds_.size()) - 1; }

 private:
  static bool WaitFor(SocketId fd, std::string_view text) {
    std::string got;
    return testing::WaitUntil([&] {
      char buffer[4096];
      const ssize_t n = recv(static_cast<int>(fd), buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
      return got.find(text) != std::string::npos;
    });
  }
  // One reader's loop over its share, as the room's: everything pending read at once, each
  // read stamped as it returns.
  void Read(testing::ReadWatch& watch) {
    std::array<uint32_t, 256> ready{};
    std::vector<char> block(1 << 16);
    while (!stopping_) {
      const int count = watch.Wait(ready, 20);
      for (int k = 0; k < count; ++k) {
        const std::size_t i = ready[static_cast<std::size_t>(k)];
        for (;;) {
          const IoResult got = NetReceiveNow(fds_[i], block.data(), static_cast<int>(block.size()));
          if (got.status == IoStatus::kWouldBlock) break;
          if (got.status != IoStatus::kDone) {
            watch.Remove(fds_[i]);
            break;
          }
          TakeLines(streams_[i],
                    std::string_view(block.data(), static_cast<std::size_t>(got.bytes)),
                    steady_clock::now());
        }
      }
    }
  }
  void TakeLines(std::string& stream, std::string_view bytes, SteadyTime now) {
    stream.append(bytes);
    for (std::size_t end = stream.find('~'); end != std::string::npos; end = stream.find('~')) {
      const int seq = testing::NumberedSeq(std::string_view(stream).substr(0, end));
      stream.erase(0, end + 1);
      if (seq >= 0 && seq < static_cast<int>(records_.size())) records_[seq].Received(now);
    }
    // PINGs and other lines are not ours to answer within a run this short.
    if (stream.size() > 65536) stream.clear();
  }

  int readers_;
  std::vector<SocketId> fds_;
  std::vector<std::string> streams_;         // each used by its reader alone
  std::vector<testing::LineTimes> records_;  // replaced only while nobody reads
  std::vector<std::unique_ptr<testing::ReadWatch>> watches_;
  std::vector<std::thread> threads_;
  std::atomic<bool> stopping_{false};
};

// Either server, started fresh for each room size.
class Server {
 public:
  explicit Server(const Options& options) : options_(options) {
    if (options.server == "ours") {
      void* page =
          mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
      shared_ = new (page) Shared;
      std::fflush(nullptr);
      pid_ = fork();
      if (pid_ == 0) HostChild(*shared_);
      testing::WaitUntil([&] { return shared_->port != 0; }, std::chrono::seconds(20));
      port_ = static_cast<uint16_t>(shared_->port.load());
      return;
    }
    // The floor relay is built beside this tool.
    const std::string floor =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "floor_relay";
    const std::string spinners = std::to_string(options.spinners);
    std::vector<const char*> argv = {"ngircd", "--nodaemon", "-f", options.ngircdConf.c_str()};
    if (options.server == "floor") {
      argv = {floor.c_str(), "--spinners", spinners.c_str()};
      if (options.busy) argv.push_back("--busy");
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnp(&pid_, argv[0], &quiet, nullptr, const_cast<char**>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&quiet);
    port_ = 16667;
    testing::WaitUntil([&] {
      const SocketId fd = testing::ConnectLoopback(port_);
      if (fd < 0) return false;
      NetClose(fd);
      return true;
    });
  }
  ~Server() {
    if (shared_ != nullptr) shared_->stop = true;
    if (pid_ > 0 && shared_ == nullptr) kill(pid_, SIGTERM);
    int status = 0;
    if (!testing::WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; },
                            std::chrono::seconds(10))) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    if (shared_ != nullptr) munmap(shared_, sizeof(Shared));
  }
  bool Ours() const { return shared_ != nullptr; }
  uint16_t port() const { return port_; }
  pid_t pid() const { return pid_; }
  void Filled() {
    if (shared_ != nullptr) shared_->filling = false;
  }

 private:
  const Options& options_;
  Shared* shared_ = nullptr;
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

struct Run {
  std::vector<double> delaysMs;  // send to last receiver, of the lines that reached all
  int complete = 0;
  int lines = 0;
  double cpuPerLineMs = 0;
  double firstQuarterP50 = 0, lastQuarterP50 = 0;
};

// `lines` lines of `length` bytes from participant 0 at `rate` a second.
template <typename SendLine, typename Records>
Run SendLines(pid_t server, int receivers, int lines, int rate, SendLine send, Records records) {
  Run run;
  run.lines = lines;
  const double cpuBefore = ProcessCpuMs(server);
  const auto start = steady_clock::now();
  for (int seq = 0; seq < lines; ++seq) {
    std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * seq / rate));
    send(seq);
  }
  testing::WaitUntil(
      [&] {
        const auto all = records();
        return std::all_of(all.begin(), all.end(),
                           [&](const LineRecord& r) { return r.receipts >= receivers; });
      },
      std::chrono::seconds(20));
  run.cpuPerLineMs = (ProcessCpuMs(server) - cpuBefore) / lines;
  std::vector<double> quarter[2];
  const auto all = records();
  for (int seq = 0; seq < lines; ++seq) {
    const LineRecord& r = all[seq];
    if (r.receipts < receivers) continue;
    ++run.complete;
    const double ms = std::chrono::duration<double, std::milli>(r.lastReceived - r.sent).count();
    run.delaysMs.push_back(ms);
    if (seq < lines / 4) quarter[0].push_back(ms);
    if (seq >= lines - lines / 4) quarter[1].push_back(ms);
  }
  run.firstQuarterP50 = Percentile(quarter[0], 50);
  run.lastQuarterP50 = Percentile(quarter[1], 50);
  return run;
}

void PrintLength(const Options& options, int size, int length, const char* wire, const Run& run) {
  std::printf("| %s | %d | %d B %s | %d/%d | p50 %.2f | p99 %.2f | cpu/line %.2f |\n",
              Label(options).c_str(), size, length, wire, run.complete, run.lines,
              Percentile(run.delaysMs, 50), Percentile(run.delaysMs, 99), run.cpuPerLineMs);
}

// One room of `size`, and for it the given runs.
void MeasureRoom(const Options& options, int size) {
  Server server(options);
  if (server.port() == 0) {
    std::printf("| %d | server did not start |\n", size);
    return;
  }
  testing::Room ours({.readers = options.readers});
  IrcRoom irc(options.readers);
  std::string failure;
  const bool joined =
      server.Ours() ? ours.Join(server.port(), size, &failure) : irc.Join(server.port(), size);
  server.Filled();
  if (!joined) {
    std::printf("| %d | room not filled: %s |\n", size, failure.c_str());
    return;
  }
  const int receivers = server.Ours() ? size : irc.Receivers();
  auto measure = [&](int lines, int rate, int length) {
    const std::string padding(std::max(length - 24, 0), 'x');
    if (server.Ours()) {
      ours.ExpectLines(lines);
      ours.StartReading();
      Run run = SendLines(
          server.pid(), receivers, lines, rate, [&](int seq) { ours.SendLine(0, seq, padding); },
          [&] { return ours.Records(); });
      ours.StopReading();
      return run;
    }
    irc.Expect(lines);
    irc.StartReading();
    Run run = SendLines(
        server.pid(), receivers, lines, rate,
        [&](int seq) { irc.SendLine(seq, testing::NumberedText(seq, padding)); },
        [&] { return irc.Records(); });
    irc.StopReading();
    return run;
  };
  const Run base = measure(options.lines, options.rate, 60);
  std::printf(
      "| %s | %d | %d/%d | %.2f | %.2f | %.2f | %.2f | %.2f |\n", Label(options).c_str(), size,
      base.complete, base.lines, Percentile(base.delaysMs, 50), Percentile(base.delaysMs, 90),
      Percentile(base.delaysMs, 99),
      base.delaysMs.empty() ? 0 : *std::max_element(base.delaysMs.begin(), base.delaysMs.end()),
      base.cpuPerLineMs);
  if (size != options.sweepSize) return;
  for (const int rate : options.rates) {
    const Run run = measure(rate * options.rateSeconds, rate, 60);
    const bool flat = run.complete == run.lines &&
                      run.lastQuarterP50 <= 2 * run.firstQuarterP50 + 1 &&
                      Percentile(run.delaysMs, 99) < 100;
    std::printf(
        "| %s | %d | rate %d/s | %d/%d | p50 %.2f | p99 %.2f | quarters %.2f / %.2f | %s |\n",
        Label(options).c_str(), size, rate, run.complete, run.lines, Percentile(run.delaysMs, 50),
        Percentile(run.delaysMs, 99), run.firstQuarterP50, run.lastQuarterP50,
        flat ? "flat" : "not flat");
  }
  // On the old wire, for contrast: a line past 536 bytes waits for a quiet stream.
  for (const int length : server.Ours() ? options.lengths : std::vector<int>{}) {
    PrintLength(options, size, length, "old wire", measure(100, options.rate, length));
  }
  std::fflush(stdout);
}

// The long lines between our programs: a room of participants on the framed dialect, in a
// host of its own.
void MeasureFramedLengths(const Options& options) {
  if (options.server != "ours" || options.lengths.empty()) return;
  Server server(options);
  const int size = options.sweepSize;
  testing::Room room({.frames = true, .readers = options.readers});
  std::string failure;
  const bool joined = server.port() != 0 && room.Join(server.port(), size, &failure);
  server.Filled();
  if (!joined) {
    std::printf("| %d | framed room not filled: %s |\n", size, failure.c_str());
    return;
  }
  for (const int length : options.lengths) {
    const std::string padding(std::max(length - 24, 0), 'x');
    room.ExpectLines(100);
    room.StartReading();
    const Run run = SendLines(
        server.pid(), size, 100, options.rate, [&](int seq) { room.SendLine(0, seq, padding); },
        [&] { return room.Records(); });
    room.StopReading();
    PrintLength(options, size, length, "framed", run);
  }
  std::fflush(stdout);
}

}  // namespace
}  // namespace chat

int main(int argc, char** argv) {
  chat::Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const std::string value = argv[i + 1];
    if (flag == "--server") options.server = value;
    if (flag == "--spinners") options.spinners = std::atoi(value.c_str());
    if (flag == "--busy") options.busy = value == "1";
    if (flag == "--ngircd-conf") options.ngircdConf = value;
    if (flag == "--sizes") chat::ParseNumberList(value, 0, 1 << 20, options.sizes);
    if (flag == "--lines") options.lines = std::atoi(value.c_str());
    if (flag == "--rate") options.rate = std::atoi(value.c_str());
    if (flag == "--rates") chat::ParseNumberList(value, 0, 1 << 20, options.rates);
    if (flag == "--lengths") chat::ParseNumberList(value, 0, 1 << 20, options.lengths);
    if (flag == "--rate-seconds") options.rateSeconds = std::atoi(value.c_str());
    if (flag == "--sweep-size") options.sweepSize = std::atoi(value.c_str());
    if (flag == "--readers") options.readers = std::max(std::atoi(value.c_str()), 1);
  }
  signal(SIGPIPE, SIG_IGN);
  chat::testing::RaiseDescriptorLimit();
  std::printf("| server | N | lines | p50 ms | p90 ms | p99 ms | max ms | cpu/line ms |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  for (const int size : options.sizes) {
    if (size > 0) chat::MeasureRoom(options, size);
  }
  chat::MeasureFramedLengths(options);
  return 0;
}
