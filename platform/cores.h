// How many processors the program may spread work over.
#pragma once

namespace chat {

// The processors this process may run on (its affinity on Linux). Windows gives 1: its
// sends stay in the program's one loop.
int CoresForSendingThreads();

}  // namespace chat
