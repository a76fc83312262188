// The ready set's Linux half: an epoll set, whose answer names the ready members.
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/ready_set.h"

namespace chat {

struct ReadySet::Kernel {
  int epoll = -1;
  std::vector<epoll_event> events;  // room for every member's answer
};

// Runs only for a non-null kernel, after ~ReadySet has unregistered the members, so the descriptor
// is still open for those calls.
void ReadySet::KernelDeleter::operator()(Kernel* kernel) const {
  close(kernel->epoll);
  delete kernel;
}

ReadySet::Kernel* ReadySet::OpenKernel() {
  const int epoll = epoll_create1(EPOLL_CLOEXEC);
  return epoll < 0 ? nullptr : new Kernel{epoll, {}};
}

std::intptr_t ReadySet::handle() const { return usable() ? kernel_->epoll : -1; }

void ReadySet::Register(SocketId socket, const Entry& entry) {
  epoll_event e{};
  // Level-triggered, without EPOLLET: a member still ready is told again, which lets HearSinceWake
  // find what ended a wait elsewhere.
  e.events = (entry.read ? uint32_t{EPOLLIN | EPOLLRDHUP} : 0u) | (entry.write ? EPOLLOUT : 0u);
  e.data.u64 = static_cast<uint64_t>(socket);
  const int fd = static_cast<int>(socket);
  // Serves new and changed members alike. A number reused after a close is in members_ but no
  // longer in the epoll set, so MOD gives ENOENT and ADD follows.
  if (epoll_ctl(kernel_->epoll, EPOLL_CTL_MOD, fd, &e) != 0 && errno == ENOENT) {
    epoll_ctl(kernel_->epoll, EPOLL_CTL_ADD, fd, &e);
  }
}

void ReadySet::Unregister(SocketId socket) {
  epoll_ctl(kernel_->epoll, EPOLL_CTL_DEL, static_cast<int>(socket), nullptr);
}

void ReadySet::Hear(int timeoutMs) {
  std::vector<epoll_event>& events = kernel_->events;
  // epoll_wait refuses room for 0 events, so an empty set still gets one.
  events.resize(std::max<std::size_t>(members_.size(), 1));
  int ready;
  do {
    // A signal restarts only a look; a timed wait would begin its whole timeout again, so it ends
    // with -1 and nothing heard.
    ready = epoll_wait(kernel_->epoll, events.data(), static_cast<int>(events.size()), timeoutMs);
  } while (ready < 0 && errno == EINTR && timeoutMs == 0);
  for (int i = 0; i < ready; ++i) {
    const uint32_t e = events[static_cast<std::size_t>(i)].events;
    heard_.push_back({static_cast<SocketId>(events[static_cast<std::size_t>(i)].data.u64),
                      (e & (EPOLLIN | EPOLLRDHUP)) != 0, (e & EPOLLOUT) != 0,
                      (e & (EPOLLERR | EPOLLHUP)) != 0});
  }
}

// The descriptor only said that something is ready: the set tells what, without waiting.
void ReadySet::HearSinceWake() { Hear(0); }

}  // namespace chat
