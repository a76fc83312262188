// The process's affinity set: a host bound to one processor has no core to spread sends on.
#include <sched.h>

#include <thread>

#include "platform/cores.h"

namespace chat {

int CoresForSendingThreads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  return static_cast<int>(std::thread::hardware_concurrency());
}

}  // namespace chat
