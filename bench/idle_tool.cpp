// What the real programs cost while nothing happens: the host on its Qt window (offscreen, or
// the display of QT_QPA_PLATFORM) with a room of 254 connections (or as many as asked), all
// raw participants but one real client on its Qt window, each program in a process of its
// own, measured over idle seconds: idle_tool [seconds [connections]].
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QColorDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "client/client_program.h"
#include "client/client_state.h"
#include "client/client_window.h"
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

using namespace std::chrono_literals;

struct Shared {
  std::atomic<bool> filling{true};  // the host's long pauses are skipped
  std::atomic<bool> stop{false};
  std::atomic<int> port{0};
  std::atomic<long> hostPasses{0};  // the host's passes so far
  std::atomic<bool> clientJoined{false};
};

// Clicks a push button of the window as the user would.
void Click(QtWindow& window, int id) {
  if (auto* button = qobject_cast<QPushButton*>(window.control(id))) button->click();
}

// The loop of one program on its Qt window; `started` runs after the start-up, `pass` after
// every pass. Closes the window once asked to stop.
[[noreturn]] void RunChild(Shared& shared, Frame& frame, Program program,
                           const std::function<void()>& started,
                           const std::function<void()>& pass) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  bool closeAsked = false;
  if (StartUp(frame, program)) {
    started();
    while (RunPass(frame, program)) {
      pass();
      if (shared.stop && !closeAsked) {
        closeAsked = true;
        static_cast<QtWindow&>(frame.window).widget()->close();
      }
    }
  }
  ShutDown(frame, program);
  _exit(0);
}

[[noreturn]] void HostChild(Shared& shared) {
  int argc = 1;
  char name[] = "idle_host";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  testing::RaiseDescriptorLimit();
  QtWindow window;
  FakeNetStack net;
  HostState state(window, Platform{RealClock(), net.AsNetStack()});
  testing::FillFastWhile(state, shared.filling);
  RunChild(
      shared, state.frame, MakeHostProgram(state),
      [&] {
        window.SetText(kPortField, "0");
        Click(window, kServerButton);
      },
      [&] {
        ++shared.hostPasses;
        if (shared.port == 0 && state.serverOpen) {
          shared.port = testing::BoundPort(static_cast<int>(state.server.listener));
        }
      });
}

[[noreturn]] void ClientChild(Shared& shared) {
  int argc = 1;
  char name[] = "idle_client";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  QtWindow window;
  FakeNetStack net;
  net.computerName = "idlebox";
  net.ownAddress = AddressFromBytes(127, 0, 0, 1);
  client::ClientState state(window, Platform{RealClock(), net.AsNetStack()});
  // Answers the name box and the colour chooser from inside their own loops, until the
  // client has joined: its ticks would be the idle client's.
  QTimer answers;
  QObject::connect(&answers, &QTimer::timeout, [] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* colours = qobject_cast<QColorDialog*>(modal)) {
      colours->setCurrentColor(QColor(0, 200, 0));
      colours->accept();
    } else if (auto* box = qobject_cast<QDialog*>(modal)) {
      if (auto* edit = box->findChild<QLineEdit*>()) edit->setText("Idle");
      box->accept();
    }
  });
  answers.start(5);
  RunChild(
      shared, state.frame, client::MakeClientProgram(state),
      [&] {
        window.SetText(client::kPortField, std::to_string(shared.port.load()));
        Click(window, client::kJoinButton);
      },
      [&] {
        if (shared.clientJoined) answers.stop();
      });
}

pid_t Fork(Shared& shared, void (*child)(Shared&)) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) child(shared);
  return pid;
}

// The processor time of the whole process, all its threads, in seconds, to the nanosecond.
double CpuSeconds(pid_t pid) {
  clockid_t clock;
  timespec time{};
  if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &time) != 0) return 0;
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

// utime and stime of the process from /proc, in seconds (to the clock tick).
std::pair<double, double> UserAndSystemSeconds(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  double ticks[2] = {0, 0};
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) ticks[i - 14] = std::atof(field.c_str());
  }
  const auto tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  return {ticks[0] / tick, ticks[1] / tick};
}

long ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
  }
  return -1;
}

void Stop(Shared& shared, pid_t pid) {
  shared.stop = true;
  int status = 0;
  if (!testing::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10s)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
}

}  // namespace
}  // namespace chat

int main(int argc, char** argv) {
  using namespace chat;
  const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 10;
  const int connections = argc > 2 ? std::atoi(argv[2]) : kSlotCount;
  if (idleSeconds <= 0 || connections < 1 || connections > kSlotCount) {
    std::fprintf(stderr, "usage: idle_tool [seconds [connections, 1 to %d]]\n", kSlotCount);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  testing::RaiseDescriptorLimit();
  void* page =
      mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) return 1;
  Shared& shared = *new (page) Shared;
  const pid_t host = Fork(shared, HostChild);
  if (!testing::WaitUntil([&] { return shared.port != 0; }, 20s)) {
    std::fprintf(stderr, "the host did not open its server\n");
    Stop(shared, host);
    return 1;
  }
  testing::RoomOptions options;
  options.keepLines = false;
  testing::Room room(options);
  if (!room.Join(static_cast<uint16_t>(shared.port.load()), connections - 1)) {
    std::fprintf(stderr, "the room could not be filled\n");
    Stop(shared, host);
    return 1;
  }
  room.StartReading();
  const pid_t client = Fork(shared, ClientChild);
  const bool joined = testing::WaitUntil(
      [&] { return room.Rest(0).find("CLIENT_NEW|Idle|") != std::string::npos; }, 60s);
  shared.filling = false;
  shared.clientJoined = true;
  std::this_thread::sleep_for(2s);  // the join's last lines and paints settle
  const double host0 = CpuSeconds(host), client0 = CpuSeconds(client);
  const auto [hostUser0, hostSystem0] = UserAndSystemSeconds(host);
  const auto [clientUser0, clientSystem0] = UserAndSystemSeconds(client);
  const long passes0 = shared.hostPasses;
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double hostCpu = CpuSeconds(host) - host0;
  const double clientCpu = CpuSeconds(client) - client0;
  const auto [hostUser, hostSystem] = UserAndSystemSeconds(host);
  const auto [clientUser, clientSystem] = UserAndSystemSeconds(client);
  const double passes = static_cast<double>(shared.hostPasses - passes0);
  std::printf("Qt windows on %s, %d idle seconds, %u cores; whole processes, all threads.\n\n",
              qgetenv("QT_QPA_PLATFORM").constData(), idleSeconds,
              std::thread::hardware_concurrency());
  std::printf(
      "| program | connections | idle CPU %% of a core | user / system %% | host passes/s, "
      "µs each | VmRSS kB |\n|---|---|---|---|---|---|\n");
  std::printf("| chathost on QtWindow | %d | %.3f | %.2f / %.2f | %.1f, %.0f | %ld |\n",
              connections, 100 * hostCpu / wall, 100 * (hostUser - hostUser0) / wall,
              100 * (hostSystem - hostSystem0) / wall, passes / wall,
              passes > 0 ? 1e6 * hostCpu / passes : 0.0, ResidentKb(host));
  std::printf("| chatclient on QtWindow, %s | 1 | %.3f | %.2f / %.2f | | %ld |\n",
              joined ? "joined" : "NOT JOINED", 100 * clientCpu / wall,
              100 * (clientUser - clientUser0) / wall, 100 * (clientSystem - clientSystem0) / wall,
              ResidentKb(client));
  Stop(shared, client);
  Stop(shared, host);
  return joined ? 0 : 1;
}
