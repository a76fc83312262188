// The real host in a child process for the load tools: its whole program on a headless
// window, its server open on a port the system picks, watched and steered through a page
// shared with the tool (pauses skipped while filling, the operator's lines, the close).
#pragma once

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <string_view>

#include "core/frame.h"
#include "core/server_network.h"
#include "host/host_program.h"
#include "host/host_state.h"
#include "host/host_window.h"
#include "platform/headless/fake_net_stack.h"
#include "platform/headless/headless_window.h"
#include "support/cpu_split.h"
#include "support/fill_clock.h"
#include "support/loopback.h"
#include "support/room.h"
#include "support/wait_until.h"

namespace chat::bench {

using std::chrono::seconds;
using std::chrono::steady_clock;

constexpr int kOperatorRing = 1024;  // operator lines asked for and not yet written

// Shared between the tool and its host child, in a page mapped into both.
struct SharedState {
  std::atomic<bool> filling{false};   // the host's long pauses are skipped
  std::atomic<bool> stop{false};      // the host is to close its window
  std::atomic<int64_t> cpuMicros{0};  // the host thread's processor time at its latest pass
  std::atomic<int64_t> passes{0};
  std::atomic<int> port{0};  // the server's port, once it is open
  // Network steps that handled an event: while lines flow, each relayed one line.
  std::atomic<int64_t> eventSteps{0};
  std::atomic<int64_t> eventMicros{0};
  std::atomic<int64_t> longestStepMicros{0};
  std::atomic<int> clients{0};  // participants in the host's list at its latest pass
  // The operator's lines: sequence numbers of numbered lines, asked for in order; the host
  // types and sends one a pass while its input field is empty.
  std::atomic<int64_t> operatorAsked{0};
  std::atomic<int> operatorLines[kOperatorRing] = {};
};
static_assert(std::atomic<int64_t>::is_always_lock_free, "shared across processes");

int64_t Micros(const timeval& t) { return int64_t{t.tv_sec} * 1000000 + t.tv_usec; }

// The child: the host's whole program, its server opened on a port the system picks.
// With `descriptorLimit`, the child can never have more descriptors open than that.
[[noreturn]] void RunHostChild(SharedState& shared, const testing::CpuSplit& cpus,
                               rlim_t descriptorLimit) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (cpus.split) testing::BindTo(cpus.host);
  testing::RaiseDescriptorLimit();
  if (descriptorLimit > 0) {
    const rlimit tight{descriptorLimit, descriptorLimit};
    setrlimit(RLIMIT_NOFILE, &tight);
  }
  HeadlessWindow window;
  FakeNetStack net;
  net.computerName = "loadhost";
  HostState state(window, Platform{RealClock(), net.AsNetStack()});
  testing::FillFastWhile(state, shared.filling);
  Program program = MakeHostProgram(state);
  bool closeAsked = false;
  int64_t operatorTaken = 0;
  program.networkStep = [&, step = program.networkStep](std::span<const SocketInterest> answer) {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    shared.cpuMicros = Micros(usage.ru_utime) + Micros(usage.ru_stime);
    ++shared.passes;
    if (shared.port == 0 && state.serverOpen) {
      shared.port = testing::BoundPort(state.server.listener);
    }
    if (shared.stop && !closeAsked) {
      closeAsked = true;
      window.RequestClose();
    }
    shared.clients = static_cast<int>(state.clients.size());
    if (operatorTaken < shared.operatorAsked && window.Text(kInputField).empty()) {
      const int seq = shared.operatorLines[operatorTaken++ % kOperatorRing];
      window.SetText(kInputField, testing::NumberedText(seq));
      window.PressReturn();
    }
    const auto start = steady_clock::now();
    step(answer);
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(steady_clock::now() - start).count();
    if (EventConnection(state.server) != 0) {
      ++shared.eventSteps;
      shared.eventMicros += micros;
      if (micros > shared.longestStepMicros) shared.longestStepMicros = micros;
    }
  };
  if (StartUp(state.frame, program)) {
    window.SetText(kPortField, "0");
    window.Click(kServerButton);
    while (RunPass(state.frame, program)) {
    }
  }
  ShutDown(state.frame, program);
  _exit(0);
}

class HostProcess {
 public:
  explicit HostProcess(const testing::CpuSplit& cpus, rlim_t descriptorLimit = 0) {
    void* page = mmap(nullptr, sizeof(SharedState), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return;
    shared_ = new (page) SharedState;
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) RunHostChild(*shared_, cpus, descriptorLimit);
  }
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;
  ~HostProcess() {
    Stop();
    if (shared_ != nullptr) munmap(shared_, sizeof(SharedState));
  }

  // The server's port once it is open; 0 when the host did not open it in time.
  uint16_t WaitForPort() {
    if (pid_ <= 0) return 0;
    testing::WaitUntil([&] { return shared_->port != 0; }, seconds(10));
    return static_cast<uint16_t>(shared_->port.load());
  }
  void SetFilling(bool filling) { shared_->filling = filling; }
  // The operator types numbered line `seq` and presses Return at the host's next free pass.
  void OperatorWrites(int seq) {
    const int64_t asked = shared_->operatorAsked;
    shared_->operatorLines[asked % kOperatorRing] = seq;
    shared_->operatorAsked = asked + 1;
  }
  int Clients() const { return shared_->clients; }
  void ClearStepTimes() {
    shared_->eventSteps = 0;
    shared_->eventMicros = 0;
    shared_->longestStepMicros = 0;
  }
  // The mean and the longest of the steps that handled an event since ClearStepTimes.
  void StepTimes(double& meanMs, double& longestMs) const {
    const int64_t steps = shared_->eventSteps;
    meanMs = steps == 0 ? 0 : static_cast<double>(shared_->eventMicros) / 1000.0 / steps;
    longestMs = static_cast<double>(shared_->longestStepMicros) / 1000.0;
  }
  // The host thread's processor time, read after a pass that began after this call.
  int64_t CpuMicros() {
    const int64_t passes = shared_->passes;
    testing::WaitUntil([&] { return shared_->passes > passes + 1; }, seconds(5));
    return shared_->cpuMicros;
  }
  int64_t ResidentKb() const { return StatusKb("VmRSS:"); }
  // The most the host has held resident since it started.
  int64_t PeakResidentKb() const { return StatusKb("VmHWM:"); }
  // Closes the host's window (its goodbye goes to everybody) and waits for it to end.
  void Stop() {
    if (pid_ <= 0) return;
    shared_->stop = true;
    int status = 0;
    const bool ended =
        testing::WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, seconds(10));
    if (!ended) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }

 private:
  int64_t StatusKb(std::string_view field) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.starts_with(field)) return std::strtoll(line.c_str() + field.size(), nullptr, 10);
    }
    return -1;
  }

  SharedState* shared_ = nullptr;
  pid_t pid_ = -1;
};

}  // namespace chat::bench
