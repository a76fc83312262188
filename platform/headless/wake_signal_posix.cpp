// The wake signal on Linux: an eventfd, which a wait watches like a socket.
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "platform/headless/wake_signal.h"

namespace chat {

WakeSignal::WakeSignal() {
  const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd > 0) watched_ = raising_ = fd;
}

WakeSignal::~WakeSignal() {
  if (watched_ != 0) close(static_cast<int>(watched_));
}

bool WakeSignal::Raise() {
  const uint64_t one = 1;
  return raising_ != 0 && write(static_cast<int>(raising_), &one, sizeof one) > 0;
}

void WakeSignal::Clear() {
  uint64_t count = 0;
  if (watched_ != 0) (void)!read(static_cast<int>(watched_), &count, sizeof count);
}

}  // namespace chat
