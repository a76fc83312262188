// Keeps the host and its participants on different processors: a reader woken by the
// host's sends would otherwise be pulled onto the host's processor and wait there until the
// host's pass ends, and the figures would measure the scheduler rather than the host.
#pragma once

#include <sched.h>

namespace chat::testing {

struct CpuSplit {
  bool split = false;  // false when this process may run on one processor only
  cpu_set_t host{};    // the first processor this process may use
  cpu_set_t others{};  // every other one
};

// Divides the processors this process may use.
inline CpuSplit SplitCpus() {
  CpuSplit s;
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  CPU_ZERO(&s.host);
  CPU_ZERO(&s.others);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2) return s;
  bool first = true;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    CPU_SET(cpu, first ? &s.host : &s.others);
    first = false;
  }
  s.split = true;
  return s;
}

// Binds the calling thread (and the threads it starts afterwards) to `cpus`.
inline bool BindTo(const cpu_set_t& cpus) { return sched_setaffinity(0, sizeof cpus, &cpus) == 0; }

// What a load tool does first: the processors divided, the calling thread (the
// participants') bound to every one but the host's.
inline CpuSplit SplitCpusForParticipants() {
  const CpuSplit cpus = SplitCpus();
  if (cpus.split) BindTo(cpus.others);
  return cpus;
}

}  // namespace chat::testing
