// Winsock's sends are left to the one loop: no sending threads on Windows.
#include "platform/cores.h"

namespace chat {

int CoresForSendingThreads() { return 1; }

}  // namespace chat
