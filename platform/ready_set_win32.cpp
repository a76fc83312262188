// The ready set's Windows half: every member tied to one event with WSAEventSelect, which
// Winsock sets when something happens on a member. A look with WSAPoll tells what is there
// already; after the event, each member's recorded network events tell what came.
#include <winsock2.h>

#include <vector>

#include "platform/net.h"
#include "platform/ready_set.h"

namespace chat {
namespace {

long EventsOf(bool read, bool write) {
  return (read ? FD_READ | FD_ACCEPT | FD_CLOSE : 0) |
         (write ? FD_WRITE | FD_CONNECT | FD_CLOSE : 0);
}

SOCKET AsSocket(SocketId id) { return static_cast<SOCKET>(id); }

}  // namespace

struct ReadySet::Kernel {
  WSAEVENT event = nullptr;
  std::vector<SocketInterest> look;  // the members, as the look asks them
};

void ReadySet::KernelDeleter::operator()(Kernel* kernel) const {
  WSACloseEvent(kernel->event);
  delete kernel;
}

ReadySet::Kernel* ReadySet::OpenKernel() {
  const WSAEVENT event = WSACreateEvent();
  return event == WSA_INVALID_EVENT ? nullptr : new Kernel{event, {}};
}

std::intptr_t ReadySet::handle() const {
  return usable() ? reinterpret_cast<std::intptr_t>(kernel_->event) : -1;
}

void ReadySet::Register(SocketId socket, const Entry& entry) {
  WSAEventSelect(AsSocket(socket), kernel_->event, EventsOf(entry.read, entry.write));
}

void ReadySet::Unregister(SocketId socket) { WSAEventSelect(AsSocket(socket), nullptr, 0); }

void ReadySet::Hear(int timeoutMs) {
  // Reset before the look, so that whatever comes after it sets the event; the look sees what
  // is there already, which the event may not tell again.
  WSAResetEvent(kernel_->event);
  std::vector<SocketInterest>& look = kernel_->look;
  look.clear();
  for (const auto& [socket, entry] : members_) look.push_back({socket, entry.read, entry.write});
  if (NetWaitReady(look, 0) > 0) {
    for (const SocketInterest& s : look) {
      if (s.readable || s.writable) heard_.push_back({s.socket, s.readable, s.writable, false});
    }
    return;
  }
  if (timeoutMs <= 0) return;
  if (WaitForSingleObject(kernel_->event, static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0) {
    HearSinceWake();
  }
}

void ReadySet::HearSinceWake() {
  for (const auto& [socket, entry] : members_) {
    WSANETWORKEVENTS came{};
    if (WSAEnumNetworkEvents(AsSocket(socket), nullptr, &came) != 0) continue;
    const long e = came.lNetworkEvents;
    if (e == 0) continue;
    const bool reset = (e & FD_CLOSE) != 0 && came.iErrorCode[FD_CLOSE_BIT] != 0;
    const bool refused = (e & FD_CONNECT) != 0 && came.iErrorCode[FD_CONNECT_BIT] != 0;
    heard_.push_back({socket, (e & (FD_READ | FD_ACCEPT | FD_CLOSE)) != 0,
                      (e & (FD_WRITE | FD_CONNECT)) != 0 && !refused, reset || refused});
  }
}

}  // namespace chat
